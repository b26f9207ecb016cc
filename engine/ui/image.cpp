/*
 * Turns a sprite and a rect into triangles, and answers pointer and mask tests against the same
 * picture. DrawnRect first settles the area in local units; PopulateMesh then emits a nine-slice
 * grid, a cut quad, a radial fan or one plain quad. The hit tests go the other way: InsideFill
 * repeats the fill cut for a point, and SpritePixelAt maps that point back to a sprite pixel whose
 * alpha can be read. A change to the fill geometry must therefore be made in both PopulateMesh and
 * InsideFill.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<ImageType>::Get() {
  return {{"Simple", 0}, {"Sliced", 1}, {"Filled", 2}};
}

std::vector<std::pair<std::string, int32_t>> EnumNames<FillMethod>::Get() {
  return {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}};
}

namespace {

// Each axis has its own factor, so one call maps a point in the rect to a point in the uv range.
Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

// Where a ray from the centre at `angle` (radians) leaves the rect.
Vector2 RayExit(const Rect& r, float angle) {
  // The nearer of the side and the top or bottom edge wins. For a 200 x 100 rect at 45 degrees,
  // the side is about 141 away and the top about 71, so the ray leaves 50 right of and 50 above
  // the centre.
  Vector2 c = r.center();
  float dx = std::cos(angle), dy = std::sin(angle);
  float hw = r.width * 0.5f, hh = r.height * 0.5f;
  // A ray almost parallel to an edge would divide by nearly zero; the huge distance leaves the
  // choice to the other axis.
  float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
  float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
  float t = std::min(tx, ty);
  return {c.x + dx * t, c.y + dy * t};
}

float OriginAngle(int origin) {
  // 0 bottom, 1 right, 2 top, 3 left.
  static const float kAngles[4] = {-Mathf::PI / 2, 0, Mathf::PI / 2, Mathf::PI};
  return kAngles[Mathf::Clamp(origin, 0, 3)];
}

}  // namespace

// Canvas units per sprite pixel. With a reference of 100, a sprite at 200 pixels per unit and a
// multiplier of 2, the scale is 100 / 200 / 2 = 0.25, so a 16 pixel border is drawn 4 units wide.
// Without a canvas or scaler the reference stays 100.
float Image::BorderScale() const {
  float refPpu = 100;
  if (Canvas* c = canvas())
    if (auto* scaler = c->rootCanvas()->gameObject().GetComponent<CanvasScaler>())
      refPpu = scaler->referencePixelsPerUnit;
  float spritePpu = sprite ? sprite->pixelsPerUnit : 100;
  float mult = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
  return refPpu / spritePpu / mult;
}

void Image::SetNativeSize() {
  if (!sprite) return;
  // Multiplying by pixelsPerUnitMultiplier undoes BorderScale's division, since the multiplier is
  // meant for borders and not for the native size.
  float s = BorderScale() * std::max(pixelsPerUnitMultiplier, 1e-6f);
  rectTransform().SetSizeDelta({sprite->rect.width * s, sprite->rect.height * s});
}

Rect Image::DrawnRect() const {
  Rect r = rectTransform().rect();
  // Zero heights are excluded here because both aspects divide by them.
  if (!preserveAspect || !sprite || type == ImageType::Sliced || sprite->rect.height <= 0 ||
      r.height <= 0)
    return r;
  float spriteAspect = sprite->rect.width / sprite->rect.height;
  float rectAspect = r.width / r.height;
  Vector2 pivot = rectTransform().pivot();
  // The spare space is shared out by the pivot. A square sprite in a 200 x 100 rect is drawn 100
  // wide, and a pivot of 0.5 moves it 50 units in from the left; pivot 0 keeps it at the left
  // edge.
  if (spriteAspect > rectAspect) {
    float h = r.width / spriteAspect;
    return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
  }
  float w = r.height * spriteAspect;
  return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

void Image::PopulateMesh(VertexHelper& vh, const MeshContext&) const {
  const Color col = drawColor();
  const Vector2 uv0 = sprite ? sprite->uvMin() : Vector2{0, 0};
  const Vector2 uv1 = sprite ? sprite->uvMax() : Vector2{1, 1};
  const Rect r = DrawnRect();
  // Positions are turned into uvs relative to the drawn rect, so a partial fill crops the sprite
  // instead of squeezing it.
  auto uvAt = [&](Vector2 p) {
    Vector2 t{r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0};
    return Lerp2(uv0, uv1, t);
  };

  // A sliced image whose sprite has no borders falls through to the single quad below.
  if (type == ImageType::Sliced && sprite && sprite->texture &&
      (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 ||
       sprite->border.w > 0)) {
    const float tw = float(sprite->texture->width()), th = float(sprite->texture->height());
    const float s = BorderScale();
    float bl = sprite->border.x * s, bb = sprite->border.y * s, br = sprite->border.z * s,
          bt = sprite->border.w * s;
    // Borders wider than the rect shrink together, as the slices cannot overlap.
    if (bl + br > r.width && bl + br > 0) {
      // Two 30 unit borders in a 40 unit rect get k = 40 / 60 and end up 20 wide each, leaving no
      // middle.
      float k = r.width / (bl + br);
      bl *= k, br *= k;
    }
    if (bb + bt > r.height && bb + bt > 0) {
      float k = r.height / (bb + bt);
      bb *= k, bt *= k;
    }
    // Four grid lines per axis bound three columns and three rows; xs and us share an index, as do
    // ys and vs.
    const float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
    const Rect& sr = sprite->rect;
    // The uvs use the unscaled border pixels, so shrunken borders still show their whole artwork.
    const float us[4] = {sr.xMin() / tw, (sr.xMin() + sprite->border.x) / tw,
                         (sr.xMax() - sprite->border.z) / tw, sr.xMax() / tw};
    const float vs[4] = {sr.yMin() / th, (sr.yMin() + sprite->border.y) / th,
                         (sr.yMax() - sprite->border.w) / th, sr.yMax() / th};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        if (x == 1 && y == 1 && !fillCenter) continue;
        // Skips cells with no area, such as the slices of a missing border or a squeezed-out
        // middle.
        if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
        vh.AddQuad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]},
                   col);
      }
    return;
  }

  // A full fill needs no cut, so it takes the plain quad whatever the method.
  if (type != ImageType::Filled || fillAmount >= 1) {
    vh.AddQuad(r.min(), r.max(), uv0, uv1, col);
    return;
  }
  const float fill = Mathf::Clamp01(fillAmount);
  if (fill <= 0) return;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      float w = r.width * fill;
      // From the right, a 200 unit rect filled to 0.25 covers x from 150 to 200.
      float x0 = fillOrigin == 1 ? r.xMax() - w : r.xMin();
      Vector2 a{x0, r.yMin()}, b{x0 + w, r.yMax()};
      vh.AddQuad(a, b, uvAt(a), uvAt(b), col);
      return;
    }
    case FillMethod::Vertical: {
      float h = r.height * fill;
      float y0 = fillOrigin == 1 ? r.yMax() - h : r.yMin();
      Vector2 a{r.xMin(), y0}, b{r.xMax(), y0 + h};
      vh.AddQuad(a, b, uvAt(a), uvAt(b), col);
      return;
    }
    case FillMethod::Radial360: {
      // A fan from the centre over the part of the boundary the sweep passes, corners
      // included, so the filled region is exactly the rect cut by the sweep.
      const float start = OriginAngle(fillOrigin);
      const float sweep = 2 * Mathf::PI * fill;
      const float dir = fillClockwise ? -1.0f : 1.0f;
      const Vector2 c = r.center();
      std::vector<std::pair<float, Vector2>> rim;  // progress along the sweep, point
      rim.push_back({0, RayExit(r, start)});
      const Vector2 corners[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
      for (Vector2 k : corners) {
        float a = std::atan2(k.y - c.y, k.x - c.x);
        // Measures how far along the sweep a corner lies, from 0 up to 2 pi. Adding 4 pi keeps
        // fmod's input positive. For a square filled clockwise from the bottom, the lower left
        // corner at -3/4 pi gives (-3/4 pi + pi/2) * -1 = pi/4.
        float progress = std::fmod((a - start) * dir + 4 * Mathf::PI, 2 * Mathf::PI);
        // Strict bounds leave out corners that coincide with the first or last rim point, which
        // are added separately.
        if (progress > 0 && progress < sweep) rim.push_back({progress, k});
      }
      rim.push_back({sweep, RayExit(r, start + dir * sweep)});
      // The corners were tested in a fixed order, but the fan joins neighbours, so the rim must
      // follow the sweep. A quarter fill of that square gives three rim points and two triangles.
      std::sort(rim.begin(), rim.end(), [](auto& x, auto& y) { return x.first < y.first; });
      int centre = vh.AddVert({c.x, c.y, 0}, col, uvAt(c));
      int prev = vh.AddVert({rim[0].second.x, rim[0].second.y, 0}, col, uvAt(rim[0].second));
      for (size_t i = 1; i < rim.size(); ++i) {
        Vector2 p = rim[i].second;
        int cur = vh.AddVert({p.x, p.y, 0}, col, uvAt(p));
        vh.AddTriangle(centre, prev, cur);
        prev = cur;
      }
      return;
    }
  }
}

// Here `r` must be the DrawnRect, or the cut would not line up with the mesh.
bool Image::InsideFill(Vector2 p, const Rect& r) const {
  if (type != ImageType::Filled || fillAmount >= 1) return true;
  const float fill = Mathf::Clamp01(fillAmount);
  if (fill <= 0) return false;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      return fillOrigin == 1 ? p.x >= r.xMax() - r.width * fill : p.x <= r.xMin() + r.width * fill;
    case FillMethod::Vertical:
      return fillOrigin == 1 ? p.y >= r.yMax() - r.height * fill
                             : p.y <= r.yMin() + r.height * fill;
    case FillMethod::Radial360: {
      Vector2 c = r.center();
      float a = std::atan2(p.y - c.y, p.x - c.x);
      float dir = fillClockwise ? -1.0f : 1.0f;
      float progress =
          std::fmod((a - OriginAngle(fillOrigin)) * dir + 4 * Mathf::PI, 2 * Mathf::PI);
      return progress <= 2 * Mathf::PI * fill;
    }
  }
  return true;
}

// The caller must check that `sprite` is set. The result is counted from the corner of the
// sprite's own rect, not of the texture.
Vector2 Image::SpritePixelAt(Vector2 p) const {
  const Rect r = DrawnRect();
  const Rect& sr = sprite->rect;
  auto axis = [](float v, float r0, float r1, float b0, float b1, float spriteSize, float p0,
                 float p1) {
    // r0..r1 the drawn span, b0/b1 its borders in units, p0/p1 the borders in pixels.
    if (v < r0 + b0 && b0 > 0) return (v - r0) / b0 * p0;
    if (v > r1 - b1 && b1 > 0) return spriteSize - (r1 - v) / b1 * p1;
    float mid = (r1 - b1) - (r0 + b0);
    // With no middle left there is nothing to divide by, so the centre of the sprite's middle is
    // used.
    float t = mid > 0 ? (v - (r0 + b0)) / mid : 0.5f;
    return p0 + t * (spriteSize - p0 - p1);
  };
  if (type == ImageType::Sliced) {
    const float s = BorderScale();
    return {axis(p.x, r.xMin(), r.xMax(), sprite->border.x * s, sprite->border.z * s, sr.width,
                 sprite->border.x, sprite->border.z),
            axis(p.y, r.yMin(), r.yMax(), sprite->border.y * s, sprite->border.w * s, sr.height,
                 sprite->border.y, sprite->border.w)};
  }
  return {r.width != 0 ? (p.x - r.x) / r.width * sr.width : 0,
          r.height != 0 ? (p.y - r.y) / r.height * sr.height : 0};
}

bool Image::IsRaycastLocationValid(Vector2 p) const {
  // With no alpha threshold, the empty part of a fill still catches the pointer, so a half-full
  // bar reacts over its whole rect. Setting a threshold limits hits to the filled part.
  if (!InsideFill(p, DrawnRect())) return alphaHitTestMinimumThreshold <= 0;
  if (alphaHitTestMinimumThreshold <= 0 || !sprite || !sprite->texture) return true;
  return sprite->AlphaAtPixel(SpritePixelAt(p)) >= alphaHitTestMinimumThreshold;
}

// Masks follow the visible shape: the empty part of a fill is outside, and sprite alpha counts
// from 0.5, independent of the pointer threshold.
bool Image::ShapeContains(Vector2 p) const {
  const Rect r = DrawnRect();
  if (!r.Contains(p) || !InsideFill(p, r)) return false;
  if (!sprite || !sprite->texture) return true;
  return sprite->AlphaAtPixel(SpritePixelAt(p)) >= 0.5f;
}

ENGINE_REGISTER_COMPONENT(Image) {
  t.Base<Graphic>();
  t.Field("sprite", &Image::sprite);
  t.Field("imageType", &Image::type);  // "type" names the component in content
  t.Field("preserveAspect", &Image::preserveAspect);
  t.Field("fillCenter", &Image::fillCenter);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("fillClockwise", &Image::fillClockwise);
  t.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
  t.Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold);
  t.Method("SetNativeSize", &Image::SetNativeSize);
}

}  // namespace engine
