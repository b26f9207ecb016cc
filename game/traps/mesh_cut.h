#pragma once
// Cutting a closed triangle mesh by planes, for breakable walls. A part is one piece of
// the mesh: its corners (position, normal, texture coordinate) and one triangle list.
// SplitPart cuts a part in two along a plane: triangles that cross the plane are cut at
// it, and the hole each side is left with is closed by a new face, so a closed convex part
// gives two closed convex parts whose volumes add up to the part's.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/mesh.h"

namespace traps {

struct MeshPart {
  std::vector<engine::Vector3> vertices;
  std::vector<engine::Vector3> normals;
  std::vector<engine::Vector2> uv;
  std::vector<uint32_t> indices;

  bool empty() const { return indices.empty(); }
  engine::Bounds bounds() const;
  static MeshPart FromMesh(const engine::Mesh& mesh);
};

// `above` gets what lies on the side the normal points to, `below` the rest; either may
// come out empty when the plane misses the part.
void SplitPart(const MeshPart& part, engine::Vector3 planePoint, engine::Vector3 planeNormal,
               MeshPart& above, MeshPart& below);

// `cascades` rounds of cuts: every part is split by a plane through a random point of its
// bounds grown by 0.5 on every side, with a random direction. Empty halves are dropped.
std::vector<MeshPart> CutRandomly(const MeshPart& whole, int cascades, engine::RandomSource& rng);

// The volume a closed part encloses, positive when its triangles wind as the mesh's do.
float SignedVolume(const MeshPart& part);

}  // namespace traps
