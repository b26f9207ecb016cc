/*
 * Turns a shape description and a scale into a Bullet collision shape, and separately writes
 * boxes, spheres, capsules and hulls as plain triangles. The scale is baked into the sizes or
 * points of a Bullet shape, which is returned with the offset of its centre where it has one. The
 * triangle functions append to the caller's lists and number their indices from the vertices
 * already there, so several solids can share one pair of lists. Their triangles are wound so that
 * the cross product of the edges points outward.
 */
#include "engine/physics/internal/shape_builder.h"

#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

// Defaulted here, where Bullet's types are complete, because destroying a unique_ptr needs the
// full type.
MeshStore::MeshStore() = default;
MeshStore::~MeshStore() = default;
BuiltShape::BuiltShape() = default;
BuiltShape::~BuiltShape() = default;
// A move hands over pointers, so the mesh store stays at its address and the shape built on it
// remains valid.
BuiltShape::BuiltShape(BuiltShape&&) noexcept = default;
BuiltShape& BuiltShape::operator=(BuiltShape&&) noexcept = default;

namespace {

// Bullet keeps a collision margin inside boxes; thin boxes need a thinner one.
constexpr float kBoxMargin = 0.04f;
// Hull margins lie outside the points: keep them small so hits land on the surface.
constexpr float kHullMargin = 0.01f;
// Floor for half extents and radii, so a flat or zero-sized collider still gives a solid with some
// thickness.
constexpr float kMinExtent = 1e-4f;

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vector3>& verts, Vector3 scale) {
  if (verts.empty()) return nullptr;
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vector3& v : verts)
    hull->addPoint(btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), false);
  // The points were added without updating the bounds, so they are computed once here; skipping
  // this would leave the hull with stale bounds.
  hull->recalcLocalAabb();
  hull->setMargin(kHullMargin);
  return hull;
}

}  // namespace

// The returned shape is null when a mesh has no vertices, or a triangle mesh has fewer than three
// indices, so callers must check it. Mesh shapes leave the offset alone, as their points already
// hold their place.
BuiltShape BuildBulletShape(const ShapeDesc& d, Vector3 scale, bool forDynamicBody) {
  BuiltShape out;
  const Vector3 as = Abs(scale);
  switch (d.kind) {
    case ShapeKind::Box: {
      // Half extents, with the sign of a mirrored scale dropped: size (2, 1, 0) at scale (1, -2,
      // 1) gives (1, 1, 0), and the floor then lifts z to 0.0001.
      Vector3 h = Abs(Vector3::Scale(d.size, scale)) * 0.5f;
      h = {std::max(h.x, kMinExtent), std::max(h.y, kMinExtent), std::max(h.z, kMinExtent)};
      auto box = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
      float smallest = std::min({h.x, h.y, h.z});
      // The margin must stay below the half extent or the inner box would vanish: a smallest half
      // extent of 0.05 is under 0.08, so the margin becomes 0.025. The outer size does not change.
      if (smallest < kBoxMargin * 2) box->setMargin(smallest * 0.5f);
      out.shape = std::move(box);
      out.offset = Vector3::Scale(d.center, scale);
      break;
    }
    case ShapeKind::Sphere: {
      float r = std::fabs(d.radius) * std::max({as.x, as.y, as.z});
      out.shape = std::make_unique<btSphereShape>(std::max(r, kMinExtent));
      out.offset = Vector3::Scale(d.center, scale);
      break;
    }
    case ShapeKind::Capsule: {
      int axis = std::clamp(d.direction, 0, 2);
      float along = as[axis];
      // The other two axes, found by cycling; the larger sets the radius. Direction 1, radius 0.5,
      // height 2 and scale (1, 2, 3) give a radius of 1.5 and a total height of 4.
      float across = std::max(as[(axis + 1) % 3], as[(axis + 2) % 3]);
      float r = std::max(std::fabs(d.radius) * across, kMinExtent);
      float total = std::fabs(d.height) * along;
      // Bullet's capsule height leaves out the caps: 4 - 2 * 1.5 = 1. A height below the diameter
      // gives 0, which is a sphere.
      float cylinder = std::max(total - 2 * r, 0.0f);
      if (axis == 0)
        out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 2)
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else
        out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      out.offset = Vector3::Scale(d.center, scale);
      break;
    }
    case ShapeKind::ConvexMesh:
      if (d.vertices) out.shape = MakeHull(*d.vertices, scale);
      break;
    case ShapeKind::TriangleMesh: {
      if (!d.vertices || !d.triangles || d.triangles->size() < 3) break;
      // Bullet's BVH triangle mesh is meant for geometry that does not move, so a dynamic body
      // gets the convex hull, which fills in hollows. usedHull tells the caller about the swap.
      if (forDynamicBody) {
        out.shape = MakeHull(*d.vertices, scale);
        out.usedHull = out.shape != nullptr;
        break;
      }
      // Bullet refers to these arrays without copying them, so the store has to live as long as
      // the shape.
      auto store = std::make_unique<MeshStore>();
      store->vertices.reserve(d.vertices->size() * 3);
      for (const Vector3& v : *d.vertices) {
        store->vertices.push_back(v.x * scale.x);
        store->vertices.push_back(v.y * scale.y);
        store->vertices.push_back(v.z * scale.z);
      }
      // Drops a trailing partial triangle: 8 indices become 8 / 3 * 3 = 6, which is two triangles.
      store->indices.assign(d.triangles->begin(),
                            d.triangles->begin() + std::ptrdiff_t(d.triangles->size() / 3 * 3));
      // Filled in after both vectors are complete, since growing them later would leave the raw
      // pointers dangling.
      btIndexedMesh part;
      part.m_numTriangles = int(store->indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(store->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(int32_t);
      part.m_numVertices = int(d.vertices->size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(store->vertices.data());
      part.m_vertexStride = 3 * sizeof(float);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      store->array = std::make_unique<btTriangleIndexVertexArray>();
      store->array->addIndexedMesh(part, PHY_INTEGER);
      // The constructor walks the triangles to build its tree, so the array must already hold the
      // mesh.
      out.shape = std::make_unique<btBvhTriangleMeshShape>(store->array.get(), true);
      out.mesh = std::move(store);
      out.concave = true;
      break;
    }
  }
  return out;
}

// ---- solids for the navigation build ------------------------------------------------------

void BoxTriangles(Vector3 c, Vector3 size, std::vector<Vector3>& v, std::vector<int32_t>& idx) {
  const Vector3 h = size * 0.5f;
  // Read before the corners are pushed: with 10 vertices already in the list, corner 6 gets index
  // 16.
  const int32_t base = int32_t(v.size());
  for (int k = 0; k < 8; ++k)
    v.push_back(
        {c.x + ((k & 1) ? h.x : -h.x), c.y + ((k & 2) ? h.y : -h.y), c.z + ((k & 4) ? h.z : -h.z)});
  // Corner k has x from bit 0, y from bit 1, z from bit 2. Each face: two triangles whose
  // Cross(b - a, c - a) points out of the box.
  static const int32_t faces[12][3] = {
      {0, 4, 6}, {0, 6, 2},  // -x
      {1, 3, 7}, {1, 7, 5},  // +x
      {0, 1, 5}, {0, 5, 4},  // -y
      {2, 6, 7}, {2, 7, 3},  // +y
      {0, 2, 3}, {0, 3, 1},  // -z
      {4, 5, 7}, {4, 7, 6},  // +z
  };
  for (auto& f : faces)
    for (int32_t k : f) idx.push_back(base + k);
}

namespace {

// A capsule along y (a sphere when the cylinder part is empty), coarse: 8 around, three
// rings per cap.
void CapsuleAlongY(Vector3 c, float r, float halfCylinder, std::vector<Vector3>& v,
                   std::vector<int32_t>& idx, int axis) {
  constexpr int kAround = 8;
  constexpr int kCapRings = 3;
  // Cycling is a rotation, not a mirror image, so the winding stays outward on each axis; swapping
  // two coordinates would turn the faces inside out.
  auto place = [&](float x, float y, float z) {
    // Rotate the y-axis capsule onto the wanted axis by cycling coordinates.
    Vector3 p = axis == 1 ? Vector3{x, y, z} : (axis == 0 ? Vector3{y, z, x} : Vector3{z, x, y});
    v.push_back(c + p);
  };
  struct Ring {
    float y, rho;
  };
  std::vector<Ring> rings;
  // Rings at 30, 60 and 90 degrees from the top pole; the last is the cap's rim, at full radius.
  for (int k = 1; k <= kCapRings; ++k) {
    float phi = float(k) / kCapRings * (Mathf::PI / 2);
    rings.push_back({halfCylinder + r * std::cos(phi), r * std::sin(phi)});
  }
  // With a cylinder part, k = 0 adds the lower rim, making 6 rings. Without one it would repeat
  // the upper rim and create empty triangles, so a sphere has 5.
  for (int k = (halfCylinder > 0 ? 0 : 1); k < kCapRings; ++k) {
    float phi = float(k) / kCapRings * (Mathf::PI / 2);
    rings.push_back({-halfCylinder - r * std::sin(phi), r * std::cos(phi)});
  }
  const int32_t top = int32_t(v.size());
  place(0, halfCylinder + r, 0);
  const int32_t first = int32_t(v.size());
  for (const Ring& ring : rings)
    for (int i = 0; i < kAround; ++i) {
      float th = float(i) / kAround * 2 * Mathf::PI;
      place(ring.rho * std::cos(th), ring.y, ring.rho * std::sin(th));
    }
  const int32_t bottom = int32_t(v.size());
  place(0, -halfCylinder - r, 0);
  // The remainder closes the seam: column 8 is column 0 again.
  auto at = [&](size_t ring, int i) { return first + int32_t(ring) * kAround + (i % kAround); };
  for (int i = 0; i < kAround; ++i) {
    idx.insert(idx.end(), {top, at(0, i + 1), at(0, i)});
    for (size_t k = 0; k + 1 < rings.size(); ++k)
      idx.insert(idx.end(), {at(k, i), at(k, i + 1), at(k + 1, i + 1), at(k, i), at(k + 1, i + 1),
                             at(k + 1, i)});
    idx.insert(idx.end(), {bottom, at(rings.size() - 1, i), at(rings.size() - 1, i + 1)});
  }
}

}  // namespace

void SphereTriangles(Vector3 center, float radius, std::vector<Vector3>& v,
                     std::vector<int32_t>& idx) {
  CapsuleAlongY(center, std::fabs(radius), 0, v, idx, 1);
}

void CapsuleTriangles(Vector3 center, float radius, float height, int axis, std::vector<Vector3>& v,
                      std::vector<int32_t>& idx) {
  float r = std::fabs(radius);
  // The height includes the caps: height 2 and radius 0.5 leave a half cylinder of 0.5, and a
  // height too short for the caps leaves 0.
  CapsuleAlongY(center, r, std::max(std::fabs(height) * 0.5f - r, 0.0f), v, idx,
                std::clamp(axis, 0, 2));
}

void HullTriangles(const std::vector<Vector3>& points, std::vector<Vector3>& v,
                   std::vector<int32_t>& idx) {
  // Fewer than four points cannot enclose a volume.
  if (points.size() < 4) return;
  btConvexHullComputer hull;
  // Reads x, y and z as consecutive floats, stepping by the size of a Vector3; the two zeros ask
  // for no shrinking.
  hull.compute(&points[0].x, int(sizeof(Vector3)), int(points.size()), 0, 0);
  // Duplicate or collinear points can end here. Nothing has been appended yet, so the lists stay
  // as they were.
  if (hull.vertices.size() < 4) return;
  const int32_t base = int32_t(v.size());
  Vector3 mid;
  for (int i = 0; i < hull.vertices.size(); ++i) {
    const btVector3& p = hull.vertices[i];
    v.push_back({float(p.x()), float(p.y()), float(p.z())});
    mid += v.back();
  }
  // The average of the hull's vertices lies inside the solid, which makes it the reference for
  // telling outward from inward.
  mid = mid / float(hull.vertices.size());
  for (int f = 0; f < hull.faces.size(); ++f) {
    // The first edge is skipped because it touches the fan's apex. For a face 0-1-2-3, edge 1-2
    // gives (0, 1, 2), edge 2-3 gives (0, 2, 3), and edge 3-0 ends the walk.
    const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = start->getNextEdgeOfFace();
    int32_t a = base + start->getSourceVertex();
    // Fan the face polygon from its first vertex, each triangle turned to face outward.
    while (e != start && e->getTargetVertex() != start->getSourceVertex()) {
      int32_t b = base + e->getSourceVertex();
      int32_t c = base + e->getTargetVertex();
      Vector3 pa = v[size_t(a)], pb = v[size_t(b)], pc = v[size_t(c)];
      Vector3 n = Vector3::Cross(pb - pa, pc - pa);
      if (Vector3::Dot(n, (pa + pb + pc) / 3.0f - mid) < 0) std::swap(b, c);
      idx.insert(idx.end(), {a, b, c});
      e = e->getNextEdgeOfFace();
    }
  }
}

}  // namespace engine::detail
