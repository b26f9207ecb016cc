#pragma once
// VertexHelper: the triangles a graphic draws, in the graphic's local space (its
// RectTransform's coordinates), with colours and texture coordinates. Graphics fill one
// in PopulateMesh; the UI renderer moves the vertices to world space and batches them.
// It needs no GL, so geometry (fills, slices, text) is testable headless.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct UIVertex {
  Vector3 position;
  Color color;
  Vector2 uv;
};

class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int AddVert(Vector3 position, Color color, Vector2 uv) {
    vertices_.push_back({position, color, uv});
    return int(vertices_.size()) - 1;
  }
  void AddTriangle(int a, int b, int c) {
    indices_.push_back(uint32_t(a));
    indices_.push_back(uint32_t(b));
    indices_.push_back(uint32_t(c));
  }
  // Corners lower-left, upper-left, upper-right, lower-right.
  void AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color color) {
    int a = AddVert({min.x, min.y, 0}, color, uvMin);
    int b = AddVert({min.x, max.y, 0}, color, {uvMin.x, uvMax.y});
    int c = AddVert({max.x, max.y, 0}, color, uvMax);
    int d = AddVert({max.x, min.y, 0}, color, {uvMax.x, uvMin.y});
    AddTriangle(a, b, c);
    AddTriangle(c, d, a);
  }

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  int currentVertCount() const { return int(vertices_.size()); }
  int currentIndexCount() const { return int(indices_.size()); }
  // Area covered by the triangles (for tests and bounds checks).
  float Area() const;
  // Bounds of the vertices in x and y.
  bool Bounds(Vector2& min, Vector2& max) const;

 private:
  std::vector<UIVertex> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace engine
