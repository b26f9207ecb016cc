/*
 * Gathers the world-space triangles that a navigation mesh is built from. CollectNavGeometry walks
 * the loaded scenes and turns each accepted source or collider into vertices and indices, and
 * AppendShape checks them and adds them to the shared soup. Bad triangles are dropped and counted
 * one by one, whereas a shape that reaches too far out is refused whole and reported by object.
 * Sources have their winding corrected on the way in; colliders are taken as they come.
 */
#include "engine/nav/internal/nav_geometry.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/collider.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"

namespace engine {

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Layers outside 0 to 31 match nothing, since shifting by such an amount is undefined. The
// unsigned cast keeps bit 31 usable. Mask 8 accepts layer 3: 8 >> 3 is 1.
bool LayerInMask(int layer, int32_t mask) {
  return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u) != 0;
}

// Finite coordinates beyond the bound (non-finite ones are dropped triangle by triangle).
bool OutOfBounds(Vector3 v) {
  // An infinite coordinate would count as out of bounds here and NaN would not, so callers test
  // Finite first.
  return std::fabs(v.x) > kMaxNavCoordinate || std::fabs(v.y) > kMaxNavCoordinate ||
         std::fabs(v.z) > kMaxNavCoordinate;
}

std::string Where(Vector3 p) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(p.x), double(p.y), double(p.z));
  return buf;
}

std::string Where(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

}  // namespace

bool NavGeometry::AppendShape(const std::vector<Vector3>& vertices,
                              const std::vector<int32_t>& indices, bool fixWinding) {
  // Runs before anything is changed, so a refused shape leaves the soup and the skip count as they
  // were. Vertices that no triangle uses count too.
  for (const Vector3& p : vertices)
    if (Finite(p) && OutOfBounds(p)) return false;
  const int32_t nv = int32_t(vertices.size());
  // Keep the good triangles only.
  std::vector<int32_t> good;
  good.reserve(indices.size());
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    int32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv || !Finite(vertices[a]) ||
        !Finite(vertices[b]) || !Finite(vertices[c])) {
      ++skippedTriangles;
      continue;
    }
    good.insert(good.end(), {a, b, c});
  }
  // Left-over indices count as one bad triangle: 7 indices give two triangles and one skip.
  if (indices.size() % 3 != 0) ++skippedTriangles;
  // Having nothing usable is not a refusal, so the caller does not report the object as out of
  // range.
  if (good.empty()) return true;

  // Signed volume about the centroid decides whether this is a closed shape and which
  // way its faces point; a flat or open one has next to no volume for its size.
  if (!fixWinding) {
    // Indices are local to the shape and are shifted past the vertices already there: with 8 in
    // place, index 2 becomes 10.
    const int32_t base = vertexCount();
    for (const Vector3& p : vertices) verts.insert(verts.end(), {p.x, p.y, p.z});
    for (int32_t i : good) tris.push_back(base + i);
    return true;
  }
  Vector3 centroid, lo = vertices[good[0]], hi = vertices[good[0]];
  for (int32_t i : good) {
    const Vector3& p = vertices[i];
    centroid += p;
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  centroid = centroid / float(good.size());
  // The sums are six times the signed volume and twice the area. A unit cube gives 6 and 12 with a
  // diagonal of 1.73, so 6 is far above the limit of about 0.002 and it counts as closed. A flat
  // quad gives about 0 and counts as open. Scaling by area and diagonal makes the test independent
  // of the shape's size.
  double volume6 = 0, area2 = 0;
  for (size_t t = 0; t < good.size(); t += 3) {
    Vector3 a = vertices[good[t]] - centroid, b = vertices[good[t + 1]] - centroid,
            c = vertices[good[t + 2]] - centroid;
    volume6 += double(Vector3::Dot(a, Vector3::Cross(b, c)));
    area2 += double(Vector3::Cross(b - a, c - a).magnitude());
  }
  const double size = double((hi - lo).magnitude());
  const bool closed = std::fabs(volume6) > 1e-4 * area2 * size;
  const bool flipAll = fixWinding && closed && volume6 < 0;

  const int32_t base = vertexCount();
  verts.reserve(verts.size() + vertices.size() * 3);
  for (const Vector3& p : vertices) verts.insert(verts.end(), {p.x, p.y, p.z});
  tris.reserve(tris.size() + good.size());
  for (size_t t = 0; t < good.size(); t += 3) {
    int32_t a = good[t], b = good[t + 1], c = good[t + 2];
    bool flip = flipAll;
    // In an open shape each triangle is judged alone by the vertical part of its normal. An
    // upright one has 0 there and keeps its order.
    if (fixWinding && !closed)
      flip = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]).y < 0;
    if (flip) std::swap(b, c);
    tris.insert(tris.end(), {base + a, base + b, base + c});
  }
  return true;
}

// The corners are transformed before the winding is settled, so a mirroring matrix, which turns
// the faces inward, is put right by AppendShape.
bool NavGeometry::AppendBox(const Matrix4x4& localToWorld, Vector3 center, Vector3 size) {
  const Vector3 h = size * 0.5f;
  std::vector<Vector3> v;
  v.reserve(8);
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, so it lies at +x, -y, +z.
    Vector3 local{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                  center.z + ((i & 4) ? h.z : -h.z)};
    v.push_back(localToWorld.MultiplyPoint(local));
  }
  // Corner i has bit 0 = +x, bit 1 = +y, bit 2 = +z. Each face's corners go round with
  // its normal pointing out (cross(b - a, c - a) along the face's outward axis).
  static constexpr int32_t kFaces[6][4] = {
      {0, 4, 6, 2}, {1, 3, 7, 5},  // -x, +x
      {0, 1, 5, 4}, {2, 6, 7, 3},  // -y, +y
      {0, 2, 3, 1}, {4, 5, 7, 6},  // -z, +z
  };
  std::vector<int32_t> idx;
  idx.reserve(36);
  // Splits each quad along its first diagonal: {0, 4, 6, 2} gives 0, 4, 6 and 0, 6, 2. Six faces
  // make 36 indices.
  for (const auto& f : kFaces) idx.insert(idx.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  return AppendShape(v, idx, true);
}

// Adds to `out` without clearing it, so a fresh NavGeometry is needed for a fresh result.
void CollectNavGeometry(int32_t layerMask, NavGeometry& out) {
  std::vector<Vector3> v;
  std::vector<int32_t> idx;
  // The position reported is the object's origin in the world, not the vertex that lies too far
  // out.
  auto reject = [&out](const GameObject& go, const char* what, const Matrix4x4& m) {
    out.rejected.push_back("object '" + go.HierarchyPath() + "' in scene '" +
                           (go.scene() ? go.scene()->name() : std::string()) + "': its " + what +
                           " at " + Where(m.MultiplyPoint(Vector3{})) + " reaches further than " +
                           Where(kMaxNavCoordinate) +
                           " m from the origin along an axis, beyond what a navigation mesh "
                           "covers; it is left out of the navigation mesh");
  };
  for (Scene* scene : Runtime::Current().scenes().LoadedScenes()) {
    for (GameObject* root : scene->GetRootGameObjects()) {
      root->VisitSubtree(false, [&](const GameObject& go) {
        // The visitor returns the same value here as at its end, so an object on another layer is
        // passed over without changing how the walk goes on.
        if (!LayerInMask(go.layer(), layerMask)) return false;
        for (const auto& c : go.components()) {
          if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
          if (const auto* src = dynamic_cast<const NavMeshSource*>(c.get())) {
            const MeshFilter* filter = go.GetComponent<MeshFilter>();
            // A source uses the mesh of the object's MeshFilter when that has indices, and
            // otherwise falls back to its own box.
            if (filter && filter->mesh && !filter->mesh->indices.empty()) {
              const Matrix4x4& m = go.transform().localToWorldMatrix();
              v.clear();
              idx.clear();
              for (const Vector3& p : filter->mesh->vertices) v.push_back(m.MultiplyPoint(p));
              // An index too big for int32_t turns negative and is then dropped by AppendShape's
              // range check.
              for (uint32_t i : filter->mesh->indices) idx.push_back(int32_t(i));
              if (!out.AppendShape(v, idx, true)) reject(go, "navigation source mesh", m);
            } else if (!out.AppendBox(go.transform().localToWorldMatrix(), src->center,
                                      src->size)) {
              reject(go, "navigation source box", go.transform().localToWorldMatrix());
            }
            continue;
          }
          if (const auto* col = dynamic_cast<const Collider*>(c.get())) {
            // Triggers block nothing, and a collider attached to a rigidbody can move, so neither
            // belongs in a static mesh.
            if (col->isTrigger() || col->attachedRigidbody() != nullptr) continue;
            // An agent's own collider would otherwise be built into the mesh as an obstacle where
            // the agent happens to stand.
            if (go.GetComponent<NavMeshAgent>() != nullptr) continue;
            // The buffers are shared by all components of the walk, so the previous shape has to
            // be emptied out first.
            v.clear();
            idx.clear();
            col->AppendWorldTriangles(v, idx);
            if (!out.AppendShape(v, idx, false))
              reject(go, "collider", go.transform().localToWorldMatrix());
          }
        }
        return false;
      });
    }
  }
}

}  // namespace engine
