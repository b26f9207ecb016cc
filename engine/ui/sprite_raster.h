#pragma once
// Draws vector shapes (rounded rectangles, circles, rings, lines, polygons) into an RGBA
// texture with anti-aliased edges, for sprites defined in content. Coordinates are
// texture pixels with the origin at the lower-left. Shapes are painted in order, each
// over the ones before.

#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_texture.h"

namespace engine {

struct SpriteShape {
  enum class Type { Rect, Circle, Ring, Line, Polygon };
  Type type = Type::Rect;
  Color color = Color::white();
  // Rect: the rectangle and its corner radius.
  float x = 0, y = 0, width = 0, height = 0, radius = 0;
  // Circle and Ring: centre and (outer) radius; Ring: thickness inward.
  Vector2 center;
  float thickness = 0;
  // Line: end points and width (round caps).
  Vector2 from, to;
  float lineWidth = 1;
  // Polygon: points in order (even-odd fill).
  std::vector<Vector2> points;
};

// Paints the shapes into `texture` (which starts fully transparent).
void RasterizeShapes(const std::vector<SpriteShape>& shapes, UITexture& texture);

// Signed distance from `p` to the shape's outline: negative inside, in pixels.
float ShapeDistance(const SpriteShape& shape, Vector2 p);

}  // namespace engine
