/*
 * Keeps a mesh as vertex and index lists and offers it as a convex hull or as its own triangles.
 * Lists arrive through SetMesh or are filled directly by content, so validation runs both there
 * and on enabling, before the physics world is told of the shape. A version number marks each
 * replacement made through SetMesh.
 */
#include "engine/physics/mesh_collider.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/internal/shape_builder.h"
#include "engine/physics/internal/shape_desc.h"

namespace engine {

void MeshCollider::SetConvex(bool on) {
  if (convex_ == on) return;
  convex_ = on;
  GeometryChanged();
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles) {
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  // Forgets the last check; otherwise a new mesh with the same two counts would pass as already
  // validated.
  validatedVerts_ = validatedTris_ = size_t(-1);
  Validate();
  // Shape descriptions compare meshes by version and size, so without this a replacement of equal
  // size would look unchanged.
  ++meshVersion_;
  GeometryChanged();
}

void MeshCollider::SetMesh(const Mesh& mesh) {
  std::vector<int32_t> tris;
  tris.reserve(mesh.indices.size());
  // An index too large for int32_t becomes -1, which Validate then drops along with its triangle.
  for (uint32_t i : mesh.indices) tris.push_back(i > uint32_t(INT32_MAX) ? -1 : int32_t(i));
  SetMesh(mesh.vertices, std::move(tris));
}

void MeshCollider::OnEnable() {
  Validate();  // content fills the lists directly
  Collider::OnEnable();
}

void MeshCollider::Validate() {
  if (validatedVerts_ == vertices_.size() && validatedTris_ == triangles_.size()) return;
  const std::string who = "'" + gameObject().HierarchyPath() + "'";
  if (triangles_.size() % 3 != 0) {
    Log::Error("MeshCollider on " + who + ": " + std::to_string(triangles_.size()) +
               " triangle indices is not a multiple of three; the last " +
               std::to_string(triangles_.size() % 3) + " are dropped");
    // Integer division rounds down to whole triangles: 8 indices become 8 / 3 * 3 = 6. The loop
    // below relies on this when it reads three at a time.
    triangles_.resize(triangles_.size() / 3 * 3);
  }
  std::vector<int32_t> kept;
  kept.reserve(triangles_.size());
  size_t dropped = 0;
  int64_t firstBad = 0;
  for (size_t i = 0; i < triangles_.size(); i += 3) {
    bool ok = true;
    for (size_t k = 0; k < 3; ++k) {
      int32_t v = triangles_[i + k];
      if (v < 0 || size_t(v) >= vertices_.size()) {
        // Remembers just the first bad index of the whole mesh, for the single message logged
        // after the loop.
        if (ok && dropped == 0) firstBad = v;
        ok = false;
      }
    }
    if (ok)
      kept.insert(kept.end(), triangles_.begin() + std::ptrdiff_t(i),
                  triangles_.begin() + std::ptrdiff_t(i + 3));
    else
      ++dropped;
  }
  if (dropped > 0) {
    Log::Error("MeshCollider on " + who + ": triangle index " + std::to_string(firstBad) +
               " is out of range (" + std::to_string(vertices_.size()) + " vertices); " +
               std::to_string(dropped) + " triangle(s) dropped");
    triangles_ = std::move(kept);
  }
  // Counts are taken after trimming, so the next call with untouched lists returns early and logs
  // nothing again.
  validatedVerts_ = vertices_.size();
  validatedTris_ = triangles_.size();
}

void MeshCollider::DescribeShape(detail::ShapeDesc& out) const {
  out.kind = convex_ ? detail::ShapeKind::ConvexMesh : detail::ShapeKind::TriangleMesh;
  // Hands out pointers to the member lists, not copies, so they are valid only while this collider
  // lives.
  out.vertices = &vertices_;
  out.triangles = &triangles_;
  out.meshVersion = meshVersion_;
}

void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& verts,
                                        std::vector<int32_t>& indices) const {
  // A hull is computed only for a convex collider without triangles; a convex one that has them
  // outputs those as given.
  if (!convex_ || !triangles_.empty()) {
    AppendTransformed(vertices_, triangles_, verts, indices);
    return;
  }
  std::vector<Vector3> v;
  std::vector<int32_t> i;
  detail::HullTriangles(vertices_, v, i);
  AppendTransformed(v, i, verts, indices);
}

}  // namespace engine
