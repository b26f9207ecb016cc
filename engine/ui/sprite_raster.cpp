/*
 * Paints shapes into 8-bit RGBA by measuring the signed distance from pixel centres to each
 * outline. BoundsOf limits which pixels are visited, ShapeDistance gives the distance, and
 * RasterizeShapes turns it into coverage and blends. Both helpers switch on the shape type, so a
 * new type needs a case in each.
 */
#include "engine/ui/sprite_raster.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Projects p onto the segment and clamps to its ends, which is what makes line caps round. A
// zero-length segment measures the distance to a.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 pa = p - a, ba = b - a;
  float len2 = ba.sqrMagnitude();
  float h = len2 > 0 ? Mathf::Clamp01(Vector2::Dot(pa, ba) / len2) : 0.0f;
  return (pa - ba * h).magnitude();
}

struct Bounds {
  float x0, y0, x1, y1;
};

Bounds BoundsOf(const SpriteShape& s) {
  switch (s.type) {
    case SpriteShape::Type::Rect:
      return {s.x, s.y, s.x + s.width, s.y + s.height};
    case SpriteShape::Type::Circle:
    case SpriteShape::Type::Ring:
      return {s.center.x - s.radius, s.center.y - s.radius, s.center.x + s.radius,
              s.center.y + s.radius};
    case SpriteShape::Type::Line: {
      float h = s.lineWidth * 0.5f;
      return {std::min(s.from.x, s.to.x) - h, std::min(s.from.y, s.to.y) - h,
              std::max(s.from.x, s.to.x) + h, std::max(s.from.y, s.to.y) + h};
    }
    case SpriteShape::Type::Polygon: {
      if (s.points.empty()) return {0, 0, 0, 0};
      Bounds b{s.points[0].x, s.points[0].y, s.points[0].x, s.points[0].y};
      for (Vector2 p : s.points) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
      }
      return b;
    }
  }
  return {0, 0, 0, 0};
}

}  // namespace

float ShapeDistance(const SpriteShape& s, Vector2 p) {
  switch (s.type) {
    case SpriteShape::Type::Rect: {
      Vector2 half{s.width * 0.5f, s.height * 0.5f};
      Vector2 c{s.x + half.x, s.y + half.y};
      // The corner radius is capped at half the shorter side: a 10 by 4 rectangle with radius 9
      // uses 2.
      float r = std::clamp(s.radius, 0.0f, std::min(half.x, half.y));
      Vector2 q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
      Vector2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
      // For a 10 by 4 rectangle with radius 1, the centre gives q = (-4, -1), so the result is 0 -
      // 1 - 1 = -2, the distance to the nearer sides.
      return outside.magnitude() + std::min(std::max(q.x, q.y), 0.0f) - r;
    }
    case SpriteShape::Type::Circle:
      return (p - s.center).magnitude() - s.radius;
    case SpriteShape::Type::Ring: {
      float t = std::clamp(s.thickness, 0.0f, s.radius);
      // A ring is a band around its middle radius. Radius 10 and thickness 4 give middle 8 and
      // half-width 2, so a point 7 from the centre yields -1.
      return std::fabs((p - s.center).magnitude() - (s.radius - t * 0.5f)) - t * 0.5f;
    }
    case SpriteShape::Type::Line:
      return SegmentDistance(p, s.from, s.to) - s.lineWidth * 0.5f;
    case SpriteShape::Type::Polygon: {
      const auto& v = s.points;
      // Too few points enclose nothing; the huge distance makes coverage zero.
      if (v.size() < 3) return 1e9f;
      float d = 1e9f;
      bool inside = false;
      for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, SegmentDistance(p, v[j], v[i]));
        // Testing both ends with the same strict comparison skips horizontal edges, so the
        // division never has a zero divisor.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
          inside = !inside;
      }
      return inside ? -d : d;
    }
  }
  return 1e9f;
}

void RasterizeShapes(const std::vector<SpriteShape>& shapes, UITexture& tex) {
  const int w = tex.width(), h = tex.height();
  for (const SpriteShape& s : shapes) {
    Bounds b = BoundsOf(s);
    // The extra pixel on each side leaves room for the soft edge. A shape wholly off the texture
    // gives an empty range.
    int x0 = std::max(0, int(std::floor(b.x0)) - 1), y0 = std::max(0, int(std::floor(b.y0)) - 1);
    int x1 = std::min(w - 1, int(std::ceil(b.x1)) + 1),
        y1 = std::min(h - 1, int(std::ceil(b.y1)) + 1);
    const float sa = Mathf::Clamp01(s.color.a);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float d = ShapeDistance(s, {float(x) + 0.5f, float(y) + 0.5f});
        // One pixel of anti-aliasing across the outline.
        float coverage = Mathf::Clamp01(0.5f - d);
        uint8_t* px = tex.PixelAt(x, y);
        float da = float(px[3]) / 255.0f;
        float a = sa * coverage;
        // Colours are stored without alpha multiplied in, hence the division by outA below. Alpha
        // 0.5 over 0.5 gives 0.75.
        float outA = a + da * (1 - a);
        float rgb[3] = {s.color.r, s.color.g, s.color.b};
        for (int k = 0; k < 3; ++k) {
          float dst = float(px[k]) / 255.0f;
          // Fully clear pixels take the shape's colour, so filtering at the edges does not
          // pull in black.
          float out = outA > 0 ? (rgb[k] * a + dst * da * (1 - a)) / outA : (da > 0 ? dst : rgb[k]);
          px[k] = uint8_t(std::lround(Mathf::Clamp01(out) * 255.0f));
        }
        px[3] = uint8_t(std::lround(Mathf::Clamp01(outA) * 255.0f));
      }
  }
  tex.MarkChanged();
}

}  // namespace engine
