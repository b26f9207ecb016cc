/*
 * Breaks a closed mesh into closed pieces by repeated plane cuts. CutRandomly picks the planes and
 * hands each piece to SplitPart, which sorts triangles by side, cuts the crossing ones and
 * collects the cut points; Cap then builds the missing face of both halves from them. The cap is a
 * fan round the points' centre, so it suits convex outlines.
 */
#include "game/traps/mesh_cut.h"

#include <algorithm>
#include <cmath>

namespace traps {

using engine::Vector2;
using engine::Vector3;

namespace {

struct Corner {
  Vector3 p, n;
  Vector2 uv;
};

// Missing normals or texture coordinates read as zero, but `i` must be a valid vertex index.
Corner CornerOf(const MeshPart& part, uint32_t i) {
  Corner c;
  c.p = part.vertices[i];
  c.n = i < part.normals.size() ? part.normals[i] : Vector3::zero();
  c.uv = i < part.uv.size() ? part.uv[i] : Vector2();
  return c;
}

// Gives each triangle three vertices of its own, so a cap's flat normals never mix with those of
// the faces it meets.
void AddTriangle(MeshPart& part, const Corner& a, const Corner& b, const Corner& c) {
  for (const Corner* k : {&a, &b, &c}) {
    part.indices.push_back(uint32_t(part.vertices.size()));
    part.vertices.push_back(k->p);
    part.normals.push_back(k->n);
    part.uv.push_back(k->uv);
  }
}

// Where the edge from `below` (distance db < 0) to `above` (da >= 0) meets the plane.
// Always interpolated from the lower end, so the two triangles that share an edge compute
// the same point bit for bit and the pieces stay closed.
Corner Cut(const Corner& below, float db, const Corner& above, float da) {
  // The divisor cannot be zero, as db is negative and da is not; db = -1 and da = 3 give t = -1 /
  // -4 = 0.25.
  const float t = db / (db - da);
  Corner c;
  c.p = Vector3::LerpUnclamped(below.p, above.p, t);
  // Blending two different unit normals gives a shorter vector, hence the normalizing.
  c.n = Vector3::LerpUnclamped(below.n, above.n, t).normalized();
  c.uv = Vector2(below.uv.x + (above.uv.x - below.uv.x) * t,
                 below.uv.y + (above.uv.y - below.uv.y) * t);
  return c;
}

// Closes the hole a cut leaves: the cut points ordered round their centre, fanned from it.
// `outward` is the cap's outward direction; `winding` the sign of the mesh's own winding.
void Cap(MeshPart& part, std::vector<Vector3> points, Vector3 normal, Vector3 outward,
         float winding) {
  if (points.size() < 3) return;
  Vector3 centre = Vector3::zero();
  for (Vector3 p : points) centre = centre + p;
  centre = centre * (1.0f / float(points.size()));
  // The helper axis must not be nearly parallel to `normal`, or the cross product would vanish. As
  // u cross v points along `normal`, rising angles run counter-clockwise round it.
  Vector3 u = Vector3::Cross(normal, std::fabs(normal.x) < 0.9f ? Vector3::right() : Vector3::up())
                  .normalized();
  Vector3 v = Vector3::Cross(normal, u);
  auto angle = [&](Vector3 p) {
    Vector3 d = p - centre;
    return std::atan2(Vector3::Dot(d, v), Vector3::Dot(d, u));
  };
  std::sort(points.begin(), points.end(),
            [&](Vector3 a, Vector3 b) { return angle(a) < angle(b); });
  // An edge shared by two triangles delivers its cut point twice. Equal neighbours are dropped,
  // also across the seam between last and first, so that the fan gets no triangles without area.
  std::vector<Vector3> ring;
  for (Vector3 p : points)
    if (ring.empty() || !(p == ring.back())) ring.push_back(p);
  while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (ring.size() < 3) return;
  // Counter-clockwise round `normal` gives triangles whose cross product points along it.
  const bool flip = Vector3::Dot(normal, outward) * winding < 0;
  auto corner = [&](Vector3 p) {
    Vector3 d = p - centre;
    return Corner{p, outward, Vector2(Vector3::Dot(d, u), Vector3::Dot(d, v))};
  };
  const Corner c = corner(centre);
  // The modulo closes the fan: with 4 ring points the last triangle joins points 3 and 0.
  for (size_t i = 0; i < ring.size(); ++i) {
    Corner a = corner(ring[i]), b = corner(ring[(i + 1) % ring.size()]);
    if (flip)
      AddTriangle(part, c, b, a);
    else
      AddTriangle(part, c, a, b);
  }
}

}  // namespace

engine::Bounds MeshPart::bounds() const {
  if (vertices.empty()) return {};
  Vector3 lo = vertices[0], hi = vertices[0];
  for (Vector3 p : vertices) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

MeshPart MeshPart::FromMesh(const engine::Mesh& mesh) {
  MeshPart part;
  part.vertices = mesh.vertices;
  part.normals = mesh.normals;
  part.uv = mesh.uv;
  part.normals.resize(part.vertices.size());
  part.uv.resize(part.vertices.size());
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    // Later steps index the vertices unchecked, so a triangle with any index out of range is
    // dropped here.
    if (a >= part.vertices.size() || b >= part.vertices.size() || c >= part.vertices.size())
      continue;
    part.indices.insert(part.indices.end(), {a, b, c});
  }
  return part;
}

// Adds up the signed tetrahedra between the origin and each triangle; for a closed part the
// surplus outside it cancels. The sum is a double because large terms of opposite sign may meet.
float SignedVolume(const MeshPart& part) {
  double six = 0;
  for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    Vector3 a = part.vertices[part.indices[i]], b = part.vertices[part.indices[i + 1]],
            c = part.vertices[part.indices[i + 2]];
    six += double(Vector3::Dot(a, Vector3::Cross(b, c)));
  }
  return float(six / 6.0);
}

void SplitPart(const MeshPart& part, Vector3 planePoint, Vector3 planeNormal, MeshPart& above,
               MeshPart& below) {
  // Both outputs are emptied before `part` is read, so neither may be the same object as `part`.
  above = {};
  below = {};
  const Vector3 n = planeNormal.normalized();
  const float winding = SignedVolume(part) < 0 ? -1.0f : 1.0f;
  std::vector<Vector3> cutPoints;
  for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    Corner k[3];
    float d[3];
    int up = 0;
    for (int j = 0; j < 3; ++j) {
      k[j] = CornerOf(part, part.indices[i + size_t(j)]);
      d[j] = Vector3::Dot(k[j].p - planePoint, n);
      // A corner exactly on the plane counts as above, which gives Cut the strictly negative lower
      // distance it needs.
      up += d[j] >= 0 ? 1 : 0;
    }
    if (up == 3) {
      AddTriangle(above, k[0], k[1], k[2]);
      continue;
    }
    if (up == 0) {
      AddTriangle(below, k[0], k[1], k[2]);
      continue;
    }
    // Rotate the corners (keeping the winding) so that k[0] is the one alone on its side.
    const bool lonelyAbove = up == 1;
    // Distances -1, 2 and 3 make `up` 2, so the lone corner is the one below: corner 0.
    int lone = 0;
    for (int j = 0; j < 3; ++j)
      if ((d[j] >= 0) == lonelyAbove) lone = j;
    const Corner a = k[lone], b = k[(lone + 1) % 3], c = k[(lone + 2) % 3];
    const float da = d[lone], db = d[(lone + 1) % 3], dc = d[(lone + 2) % 3];
    const Corner ab = lonelyAbove ? Cut(b, db, a, da) : Cut(a, da, b, db);
    const Corner ac = lonelyAbove ? Cut(c, dc, a, da) : Cut(a, da, c, dc);
    MeshPart& loneSide = lonelyAbove ? above : below;
    MeshPart& pairSide = lonelyAbove ? below : above;
    // The lone side keeps one triangle; the other side's quad ab, b, c, ac is split in two along
    // ab to c, in the same winding.
    AddTriangle(loneSide, a, ab, ac);
    AddTriangle(pairSide, ab, b, c);
    AddTriangle(pairSide, ab, c, ac);
    cutPoints.push_back(ab.p);
    cutPoints.push_back(ac.p);
  }
  // A crossing triangle feeds both sides, so an empty side means that nothing was cut and there is
  // no hole to close.
  if (above.empty() || below.empty()) return;
  // The upper piece lies on the normal's side, so its cut face looks the opposite way.
  Cap(above, cutPoints, n, n * -1.0f, winding);
  Cap(below, cutPoints, n, n, winding);
}

// A round at most doubles the pieces, so 3 cascades give up to 8; zero or fewer return the whole
// part uncut.
std::vector<MeshPart> CutRandomly(const MeshPart& whole, int cascades, engine::RandomSource& rng) {
  std::vector<MeshPart> parts{whole};
  for (int round = 0; round < cascades; ++round) {
    std::vector<MeshPart> next;
    for (const MeshPart& part : parts) {
      const engine::Bounds b = part.bounds();
      // A half size of 1 becomes 1.5, and even a flat part gets some range to pick from.
      const Vector3 grown = b.extents + Vector3(0.5f, 0.5f, 0.5f);
      const Vector3 point(b.center.x + rng.Range(-grown.x, grown.x),
                          b.center.y + rng.Range(-grown.y, grown.y),
                          b.center.z + rng.Range(-grown.z, grown.z));
      MeshPart above, below;
      SplitPart(part, point, rng.OnUnitSphere(), above, below);
      if (above.empty() || below.empty()) {
        next.push_back(part);  // the plane missed it
        continue;
      }
      next.push_back(std::move(above));
      next.push_back(std::move(below));
    }
    parts = std::move(next);
  }
  return parts;
}

}  // namespace traps
