#pragma once
// Rect: an axis-aligned rectangle (position of its lower-left corner and its size), in
// whatever space the caller says: a RectTransform's rect is in its local space with the
// pivot at the origin; screen rectangles are in pixels with the origin at the bottom-left.

#include "engine/core/math.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static constexpr Rect MinMax(Vector2 min, Vector2 max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 position() const { return {x, y}; }
  // Edges count as inside, so a point on a shared border hits both neighbours.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= xMin() && p.x <= xMax() && p.y >= yMin() && p.y <= yMax();
  }
  // The point at normalised coordinates (0,0 lower-left, 1,1 upper-right).
  constexpr Vector2 PointAt(Vector2 normalized) const {
    return {x + width * normalized.x, y + height * normalized.y};
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
