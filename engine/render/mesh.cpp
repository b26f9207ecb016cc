/*
 * Builds triangle meshes in memory, with no graphics calls. Boxes and planes are put together from
 * quads, round shapes are lathed from a profile of (radius, y) points, and fans and rings are
 * written out directly. The builders pass through Finish, which names the mesh and bumps its
 * version, so a renderer can tell that its uploaded copy is old. Round shapes are lathed twice,
 * and the coarser result is attached to the finer one.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Sums the cross product of each triangle into its three corners, then normalizes. The cross
// product's length is twice the triangle's area, so large triangles weigh more. Vertices shared by
// index come out smooth; a hard edge needs duplicated vertices. The loop test drops an incomplete
// last triangle, and the indices must lie within `vertices`.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3{});
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vector3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) normals[indices[i + size_t(k)]] += n;
  }
  for (auto& n : normals) n = n.normalized();
}

// The extents are half sizes: x running from -1 to 3 gives centre 1 and extent 2. An empty mesh
// returns a default Bounds.
Bounds Mesh::bounds() const {
  if (vertices.empty()) return {};
  Vector3 lo = vertices[0], hi = vertices[0];
  for (auto& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

namespace MeshBuilder {

namespace {
// Adds a quad (a, b, c, d counter-clockwise seen from outside) with a flat normal.
void Quad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
  // Normals point away from the mesh centre (the origin); the shader faces them to the
  // viewer, so winding does not matter.
  Vector3 n = Vector3::Cross(b - a, c - a).normalized();
  if (Vector3::Dot(n, (a + c) * 0.5f) < 0) n = -n;
  // Four new vertices per quad, so neighbouring faces share none and keep their own flat normals;
  // a box ends with 24 vertices and 36 indices.
  uint32_t base = uint32_t(m.vertices.size());
  for (Vector3 v : {a, b, c, d}) {
    m.vertices.push_back(v);
    m.normals.push_back(n);
  }
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshPtr Finish(MeshPtr m, const char* name) {
  m->name = name;
  m->MarkChanged();
  return m;
}

// A surface of revolution around y from a profile of (radius, y) points.
MeshPtr Lathe(const std::vector<Vector2>& profile, int segments, const char* name) {
  // The profile needs at least two points and `segments` at least 1, as both are divisors below. A
  // row holds segments + 1 vertices: the last repeats the first one's place so that u can reach 1
  // there instead of jumping back to 0.
  auto m = std::make_shared<Mesh>();
  const int rows = int(profile.size());
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s <= segments; ++s) {
      float a = float(s) / float(segments) * 2.0f * Mathf::PI;
      m->vertices.push_back({std::sin(a) * profile[size_t(r)].x, profile[size_t(r)].y,
                             std::cos(a) * profile[size_t(r)].x});
      m->uv.push_back({float(s) / float(segments), float(r) / float(rows - 1)});
    }
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t i0 = uint32_t(r * (segments + 1) + s), i1 = i0 + 1;
      uint32_t j0 = uint32_t((r + 1) * (segments + 1) + s), j1 = j0 + 1;
      m->indices.insert(m->indices.end(), {i0, j0, i1, i1, j0, j1});
    }
  m->RecalculateNormals();
  // Smooth the seam: average normals of duplicated seam vertices.
  for (int r = 0; r < rows; ++r) {
    // The pole rows need this too: one of their two seam vertices touches only zero-area
    // triangles, and takes its normal from the other.
    size_t a = size_t(r * (segments + 1)), b = a + size_t(segments);
    Vector3 n = (m->normals[a] + m->normals[b]).normalized();
    m->normals[a] = m->normals[b] = n;
  }
  return Finish(m, name);
}

// The segments of a round shape's low-detail copy.
int LowDetailSegments(int segments) { return std::max(6, segments * 2 / 3); }

// Gives `full` its coarser copy (when it is coarser at all).
MeshPtr WithLowDetail(MeshPtr full, MeshPtr coarse) {
  // The version is read after Finish has bumped it, so the pair matches until the next
  // MarkChanged. With 6 segments a cylinder's copy is just as large as the original, and none is
  // attached.
  if (coarse->indices.size() < full->indices.size()) {
    full->lowDetail = std::move(coarse);
    full->lowDetailVersion = full->version();
  }
  return full;
}

// Runs from the bottom pole to the top: radius 0.5 with 8 rings starts at (0, -0.5) and passes
// (0.5, 0) at r = 4.
std::vector<Vector2> SphereProfile(float radius, int rings) {
  std::vector<Vector2> profile;
  for (int r = 0; r <= rings; ++r) {
    float a = Mathf::PI * float(r) / float(rings);
    profile.push_back({std::sin(a) * radius, -std::cos(a) * radius});
  }
  return profile;
}

// Two half spheres of `cap` rings each, joined by the straight part.
std::vector<Vector2> CapsuleProfile(float radius, float height, int cap) {
  std::vector<Vector2> profile;
  // Radius 0.5 and height 2 give half = 0.5, so y spans -1 to 1. When the height is below two
  // radii, the straight part shrinks to nothing and the shape is a sphere of the full radius,
  // taller than asked.
  float half = std::max(0.0f, height * 0.5f - radius);
  for (int r = 0; r <= cap; ++r) {
    float a = Mathf::PI * 0.5f * float(r) / float(cap);
    profile.push_back({std::sin(a) * radius, -half - std::cos(a) * radius});
  }
  for (int r = 0; r <= cap; ++r) {
    float a = Mathf::PI * 0.5f * float(r) / float(cap);
    profile.push_back({std::cos(a) * radius, half + std::sin(a) * radius});
  }
  return profile;
}

// A round shape from its profile, with its low-detail copy.
MeshPtr Round(const std::vector<Vector2>& profile, const std::vector<Vector2>& coarseProfile,
              int segments, const char* name) {
  return WithLowDetail(Lathe(profile, segments, name),
                       Lathe(coarseProfile, LowDetailSegments(segments), name));
}
}  // namespace

MeshPtr Box(Vector3 size) {
  auto m = std::make_shared<Mesh>();
  Vector3 h = size * 0.5f;
  Vector3 p[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                  {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  Quad(*m, p[0], p[3], p[2], p[1]);  // back (-z)
  Quad(*m, p[5], p[6], p[7], p[4]);  // front (+z)
  Quad(*m, p[4], p[7], p[3], p[0]);  // left (-x)
  Quad(*m, p[1], p[2], p[6], p[5]);  // right (+x)
  Quad(*m, p[3], p[7], p[6], p[2]);  // top (+y)
  Quad(*m, p[4], p[0], p[1], p[5]);  // bottom (-y)
  return Finish(m, "box");
}

MeshPtr Sphere(float radius, int segments, int rings) {
  return Round(SphereProfile(radius, rings), SphereProfile(radius, std::max(4, rings * 2 / 3)),
               segments, "sphere");
}

MeshPtr Capsule(float radius, float height, int segments) {
  return Round(CapsuleProfile(radius, height, 4), CapsuleProfile(radius, height, 3), segments,
               "capsule");
}

MeshPtr Cylinder(float radius, float height, int segments) {
  float h = height * 0.5f;
  // The rim points appear twice on purpose. The band between two equal points has no area and adds
  // nothing to the normals, so cap and side stay separately shaded with a sharp edge between them.
  std::vector<Vector2> profile{{0, -h},     {radius, -h}, {radius, -h},
                               {radius, h}, {radius, h},  {0, h}};
  return Round(profile, profile, segments, "cylinder");
}

MeshPtr Cone(float radius, float height, int segments) {
  std::vector<Vector2> profile{{0, 0}, {radius, 0}, {radius, 0}, {0, height}};
  return Round(profile, profile, segments, "cone");
}

MeshPtr Plane(float width, float depth) {
  auto m = std::make_shared<Mesh>();
  float w = width * 0.5f, d = depth * 0.5f;
  Quad(*m, {-w, 0, -d}, {-w, 0, d}, {w, 0, d}, {w, 0, -d});
  // The plane passes through the origin, where Quad's outward test has no side to choose, so up is
  // set explicitly.
  m->normals.assign(4, Vector3::up());
  return Finish(m, "plane");
}

MeshPtr Fan(float radius, float angleDegrees, int segments) {
  auto m = std::make_shared<Mesh>();
  segments = std::max(1, segments);
  m->vertices.push_back({0, 0, 0});
  m->uv.push_back({0.5f, 0});
  // The sector is centred on +z: 90 degrees sweeps from -45 to +45. Vertex 0 is the tip, and s
  // segments need s + 1 points on the arc.
  float half = angleDegrees * 0.5f * Mathf::Deg2Rad;
  for (int s = 0; s <= segments; ++s) {
    float a = -half + 2.0f * half * float(s) / float(segments);
    m->vertices.push_back({std::sin(a) * radius, 0, std::cos(a) * radius});
    m->uv.push_back({float(s) / float(segments), 1});
  }
  for (int s = 0; s < segments; ++s)
    m->indices.insert(m->indices.end(), {0u, uint32_t(s + 1), uint32_t(s + 2)});
  m->normals.assign(m->vertices.size(), Vector3::up());
  return Finish(m, "fan");
}

MeshPtr Ring(float innerRadius, float outerRadius, int segments) {
  auto m = std::make_shared<Mesh>();
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * Mathf::PI * float(s) / float(segments);
    Vector3 dir{std::sin(a), 0, std::cos(a)};
    m->vertices.push_back(dir * innerRadius);
    m->vertices.push_back(dir * outerRadius);
    m->uv.push_back({float(s) / float(segments), 0});
    m->uv.push_back({float(s) / float(segments), 1});
  }
  for (int s = 0; s < segments; ++s) {
    // Vertices come in inner, outer pairs, so segment s starts at index 2s and shares its far pair
    // with the next segment.
    uint32_t i = uint32_t(s * 2);
    m->indices.insert(m->indices.end(), {i, i + 1, i + 2, i + 2, i + 1, i + 3});
  }
  m->normals.assign(m->vertices.size(), Vector3::up());
  return Finish(m, "ring");
}

MeshPtr Primitive(const std::string& name) {
  if (name == "box" || name == "cube") return Box();
  if (name == "sphere") return Sphere();
  if (name == "capsule") return Capsule();
  if (name == "cylinder") return Cylinder();
  if (name == "cone") return Cone();
  if (name == "plane") return Plane();
  return nullptr;
}

}  // namespace MeshBuilder
}  // namespace engine
