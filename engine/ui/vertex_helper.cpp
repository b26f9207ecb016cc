/*
 * Measures a finished triangle list: its total area and its bounds.
 */
#include "engine/ui/vertex_helper.h"

#include <algorithm>
#include <cmath>

namespace engine {

float VertexHelper::Area() const {
  float area = 0;
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    Vector3 a = vertices_[indices_[i]].position, b = vertices_[indices_[i + 1]].position,
            c = vertices_[indices_[i + 2]].position;
    // Half the absolute cross product, so winding does not matter and overlaps count twice. A 4 by
    // 3 quad adds 6 + 6 = 12.
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

bool VertexHelper::Bounds(Vector2& min, Vector2& max) const {
  // With no vertices, `min` and `max` stay untouched.
  if (vertices_.empty()) return false;
  min = max = {vertices_[0].position.x, vertices_[0].position.y};
  for (auto& v : vertices_) {
    min.x = std::min(min.x, v.position.x);
    min.y = std::min(min.y, v.position.y);
    max.x = std::max(max.x, v.position.x);
    max.y = std::max(max.y, v.position.y);
  }
  return true;
}

}  // namespace engine
