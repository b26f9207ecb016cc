/*
 * Renders a level map seen from above into an RGBA buffer and saves it as a PNG. WriteMapShot
 * starts an engine runtime, loads and instantiates the map, hands its root to DrawMap and writes
 * out the pixels that come back. DrawMap goes over the objects twice: first it gathers the
 * footprints of the visible meshes, whose bounds fix the picture's size, and paints them from
 * lowest to highest; then it draws markers and labels on top. All drawing ends in Canvas::Put,
 * which clips and blends. World x runs to the right and world z runs up the picture, so z is
 * flipped on its way to pixel rows.
 */
#include "tools/mapshot/map_shot.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/window.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"
#include "game/core/spawn_level_manager.h"

namespace mapshot {

namespace {

// Channels run from 0 to 1. The alpha is a blending weight for Canvas::Put and is not stored in
// the picture.
struct Rgba {
  float r, g, b, a;
};

constexpr Rgba kBackground{0.12f, 0.13f, 0.19f, 1};
constexpr Rgba kStart{0.13f, 0.77f, 0.37f, 1};
constexpr Rgba kWin{0.98f, 0.80f, 0.08f, 1};
constexpr Rgba kEnd{0.38f, 0.65f, 0.98f, 1};
constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kInk{0.07f, 0.08f, 0.1f, 1};
constexpr Rgba kSweep{0.99f, 0.88f, 0.28f, 0.9f};
constexpr Rgba kTurn{0.85f, 0.33f, 0.93f, 1};

// 3 x 5 capitals and digits for the labels.
const char* Glyph(char c) {
  // Each glyph is 15 characters, five rows of three from the top down; Canvas::Text reads the dot
  // at row gy, column gx from index gy * 3 + gx, so every entry must keep that length.
  static const char* letters[26] = {
      "010101111101101", "110101110101110", "011100100100011", "110101101101110", "111100110100111",
      "111100110100100", "011100101101011", "101101111101101", "111010010010111", "001001001101010",
      "101101110101101", "100100100100111", "101111111101101", "110101101101101", "010101101101010",
      "110101110100100", "010101101111011", "110101110101101", "011100010001110", "111010010010010",
      "101101101101111", "101101101101010", "101101111111101", "101101010101101", "101101010010010",
      "111001010100111"};
  static const char* digits[10] = {"111101101101111", "010110010010111", "110001010100111",
                                   "110001010001110", "101101111001001", "111100110001110",
                                   "011100111101111", "111001010010010", "111101111101111",
                                   "111101111001110"};
  if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
  if (c >= '0' && c <= '9') return digits[c - '0'];
  // Lower-case letters, spaces and punctuation have no glyph; Text leaves their cell blank but
  // still advances past it.
  return nullptr;
}

class Canvas {
 public:
  // The caller must already have counted kMargin on both sides in w and h, because PxX and PxY add
  // it to every position.
  Canvas(float minX, float maxZ, float scale, int w, int h)
      : minX_(minX), maxZ_(maxZ), scale_(scale) {
    img_.width = w;
    img_.height = h;
    img_.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Put(x, y, kBackground);
  }

  float PxX(float x) const { return (x - minX_) * scale_ + kMargin; }
  // The largest z lands on row kMargin and smaller z further down, since picture rows count from
  // the top.
  float PxY(float z) const { return (maxZ_ - z) * scale_ + kMargin; }
  float scale() const { return scale_; }

  void Put(int x, int y, Rgba c) {
    // Shapes and markers may reach past the picture, so the clipping here is what keeps every
    // drawing method inside the buffer.
    if (x < 0 || y < 0 || x >= img_.width || y >= img_.height) return;
    uint8_t* p = &img_.rgba[(size_t(y) * size_t(img_.width) + size_t(x)) * 4];
    auto mix = [&](uint8_t dst, float src) {
      // Moves the old value towards the new one by the alpha, then rounds: 31 under white at alpha
      // 0.8 gives 31 + 224 * 0.8 = 210.2, stored as 210. The clamp comes before the added half, so
      // the most that can be cut down to a byte is 255.5.
      return uint8_t(std::clamp(float(dst) + (src * 255.0f - float(dst)) * c.a, 0.0f, 255.0f) +
                     0.5f);
    };
    p[0] = mix(p[0], c.r);
    p[1] = mix(p[1], c.g);
    p[2] = mix(p[2], c.b);
    p[3] = 255;
  }

  // A convex polygon in world x/z.
  void FillPolygon(const std::vector<engine::Vector2>& world, Rgba c) {
    // The y of each input point holds world z; from here on the points are in pixels.
    std::vector<engine::Vector2> px;
    for (auto& w : world) px.push_back({PxX(w.x), PxY(w.y)});
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (auto& p : px)
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
      y1 = std::max(y1, p.y);
    for (int y = int(std::floor(y0)); y <= int(std::ceil(y1)); ++y)
      for (int x = int(std::floor(x0)); x <= int(std::ceil(x1)); ++x) {
        float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
        bool pos = false, neg = false;
        for (size_t i = 0; i < px.size(); ++i) {
          const auto& a = px[i];
          const auto& b = px[(i + 1) % px.size()];
          // The sign tells on which side of the edge the pixel centre lies. Inside a convex
          // polygon all edges agree, so a pixel is dropped only when both signs occur. This
          // accepts either winding, and centres exactly on an edge count as inside.
          float cross = (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
          pos = pos || cross > 0;
          neg = neg || cross < 0;
        }
        if (!(pos && neg)) Put(x, y, c);
      }
  }

  void Disc(float cx, float cy, float radius, Rgba c) {
    for (int y = int(std::floor(cy - radius)); y <= int(std::ceil(cy + radius)); ++y)
      for (int x = int(std::floor(cx - radius)); x <= int(std::ceil(cx + radius)); ++x) {
        float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        if (dx * dx + dy * dy <= radius * radius) Put(x, y, c);
      }
  }

  void Ring(float cx, float cy, float radius, float width, Rgba c) {
    for (int y = int(std::floor(cy - radius - width)); y <= int(std::ceil(cy + radius + width));
         ++y)
      for (int x = int(std::floor(cx - radius - width)); x <= int(std::ceil(cx + radius + width));
           ++x) {
        float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
        // The width is centred on the radius: radius 11 and width 2.5 paint distances from 9.75 to
        // 12.25.
        if (std::abs(d - radius) <= width / 2) Put(x, y, c);
      }
  }

  void Line(float ax, float ay, float bx, float by, float width, Rgba c, float dash = 0) {
    float len = std::hypot(bx - ax, by - ay);
    // Two steps per pixel of length leave no gaps; at least one step keeps the division below
    // valid for a line of no length.
    int steps = std::max(1, int(len * 2));
    for (int i = 0; i <= steps; ++i) {
      float t = float(i) / float(steps);
      // Distance along the line is cut into stretches of `dash` pixels and the odd ones are
      // skipped: with dash 5, pixels 0 to 5 are drawn, 5 to 10 left out. Zero gives a solid line.
      if (dash > 0 && int(t * len / dash) % 2 == 1) continue;
      float x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
      for (int yy = int(std::floor(y - width / 2)); yy <= int(std::floor(y + width / 2)); ++yy)
        for (int xx = int(std::floor(x - width / 2)); xx <= int(std::floor(x + width / 2)); ++xx)
          Put(xx, yy, c);
    }
  }

  // Centred text, `size` pixels per font dot, with a dark outline.
  void Text(float cx, float cy, std::string_view text, int size, Rgba c) {
    // A letter takes three dots plus one of spacing, and the last spacing is taken off so the text
    // centres properly: one letter at size 2 is 6 by 10 pixels.
    const int w = int(text.size()) * 4 * size - size, h = 5 * size;
    int x0 = int(std::lround(cx)) - w / 2, y0 = int(std::lround(cy)) - h / 2;
    // The outline of the whole text goes down before any letter is coloured, so no letter's
    // outline can cover its neighbour.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < text.size(); ++i) {
        const char* g = Glyph(text[i]);
        if (!g) continue;
        for (int gy = 0; gy < 5; ++gy)
          for (int gx = 0; gx < 3; ++gx) {
            if (g[gy * 3 + gx] != '1') continue;
            int px = x0 + int(i) * 4 * size + gx * size, py = y0 + gy * size;
            int grow = pass == 0 ? 1 : 0;
            for (int yy = py - grow; yy < py + size + grow; ++yy)
              for (int xx = px - grow; xx < px + size + grow; ++xx)
                Put(xx, yy, pass == 0 ? kInk : c);
          }
      }
  }

  // Must be the last call on a canvas: the pixels are moved out while width and height stay, so a
  // later Put would index an empty buffer.
  Image Take() { return std::move(img_); }

  static constexpr int kMargin = 8;

 private:
  float minX_, maxZ_, scale_;
  Image img_;
};

Rgba ToRgba(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

// One mesh as seen from above, in world units. Either `corners` or `radius` is filled, depending
// on `round`; `centre.y` holds world z, and `top` decides the painting order.
struct Footprint {
  float top = 0;
  bool round = false;
  std::vector<engine::Vector2> corners;  // boxes
  engine::Vector2 centre;
  float radius = 0;  // round shapes
  Rgba colour{};
};

// `minExtent` keeps thin things (laser beams, glass, doors) visible at small scales.
bool FootprintOf(const engine::GameObject& go, float minExtent, Footprint& out) {
  auto* filter = go.GetComponent<engine::MeshFilter>();
  auto* renderer = go.GetComponent<engine::MeshRenderer>();
  // Objects without both components have nothing to draw; `out` is left untouched.
  if (!filter || !renderer) return false;
  const engine::Transform& t = go.transform();
  engine::Vector3 s = engine::Vector3::Scale(filter->size, t.lossyScale());
  engine::Vector3 p = t.position();
  out.colour = ToRgba(renderer->color);
  out.top = p.y + std::abs(s.y) / 2;
  out.centre = {p.x, p.z};
  const std::string& prim = filter->primitive;
  if (prim == "box" || prim == "plane" || prim.empty()) {
    // DrawMap passes 3 pixels' worth of world units: at scale 10 that is 0.3, so a beam 0.05 wide
    // is still drawn 3 pixels wide. The absolute value allows for mirrored scales.
    const float hx = std::max(std::abs(s.x), minExtent) / 2,
                hz = std::max(std::abs(s.z), minExtent) / 2;
    // The corners go round the rectangle in order, as FillPolygon joins each one to the next.
    for (auto [sx, sz] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
      engine::Vector3 w = t.rotation() * engine::Vector3{sx * hx, 0, sz * hz};
      out.corners.push_back({p.x + w.x, p.z + w.z});
    }
  } else {
    // Any other primitive becomes a circle whose diameter is the larger of its x and z sizes;
    // `minExtent` is not applied to it.
    out.round = true;
    out.radius = std::max(std::abs(s.x), std::abs(s.z)) / 2;
  }
  return true;
}

// Flattens the subtree into a list that DrawMap can loop over. The pointers are borrowed, so the
// tree must stay alive and unchanged while the list is in use.
std::vector<const engine::GameObject*> ActiveObjects(const engine::GameObject& root) {
  std::vector<const engine::GameObject*> out;
  root.VisitSubtree(false, [&](const engine::GameObject& go) {
    out.push_back(&go);
    return false;
  });
  return out;
}

}  // namespace

Image DrawMap(const engine::GameObject& mapRoot, float pixelsPerUnit) {
  std::vector<Footprint> shapes;
  // The bounds start inside out, so the first point sets all four.
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  auto grow = [&](float x, float z) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minZ = std::min(minZ, z),
    maxZ = std::max(maxZ, z);
  };
  // The clamp also keeps the division by `s` below away from zero.
  const float s = std::clamp(pixelsPerUnit, 1.0f, 64.0f);
  for (const engine::GameObject* go : ActiveObjects(mapRoot)) {
    Footprint f;
    if (!FootprintOf(*go, 3.0f / s, f)) continue;
    // Two opposite corners of the circle's bounding square are enough to cover it.
    if (f.round)
      grow(f.centre.x - f.radius, f.centre.y - f.radius),
          grow(f.centre.x + f.radius, f.centre.y + f.radius);
    for (auto& c : f.corners) grow(c.x, c.y);
    shapes.push_back(std::move(f));
  }
  // Without this the inside-out bounds would give a negative size; with it, a map with no meshes
  // becomes a 16 by 16 picture of plain background.
  if (shapes.empty()) minX = maxX = minZ = maxZ = 0;
  // Rounded up so a partly covered last pixel is kept: 20.25 units at scale 10 is 202.5, so 203
  // plus 16 of margin makes 219.
  const int w = int(std::ceil((maxX - minX) * s)) + 2 * Canvas::kMargin;
  const int h = int(std::ceil((maxZ - minZ) * s)) + 2 * Canvas::kMargin;
  Canvas canvas(minX, maxZ, s, w, h);

  // Lower things first, so walls cover the floor and bodies stand on their pads.
  std::stable_sort(shapes.begin(), shapes.end(),
                   [](const Footprint& a, const Footprint& b) { return a.top < b.top; });
  for (auto& f : shapes) {
    if (f.round)
      canvas.Disc(canvas.PxX(f.centre.x), canvas.PxY(f.centre.y), f.radius * s, f.colour);
    else
      canvas.FillPolygon(f.corners, f.colour);
  }

  // Scale 10 gives 2 pixels per font dot; anything below 10 gives 1.
  const int textSize = std::max(1, int(s / 5));
  auto at = [&](const engine::Transform& t) {
    engine::Vector3 p = t.position();
    return engine::Vector2{canvas.PxX(p.x), canvas.PxY(p.z)};
  };
  // Markers come after all shapes so no wall can hide them. They do not widen the bounds, so one
  // lying outside the meshes is clipped.
  for (const engine::GameObject* go : ActiveObjects(mapRoot)) {
    const std::string& name = go->name();
    const engine::Transform& t = go->transform();
    engine::Vector2 p = at(t);
    if (go->CompareTag("Enemy") || go->CompareTag("Boss")) {
      // Patrol: from the enemy through its points (and back to it for a loop).
      for (auto& child : go->children()) {
        if (child->name().rfind("Path ", 0) != 0) continue;
        engine::Vector2 prev = p;
        const bool loop = child->name() == "Path Loop";
        const bool facing = child->name() == "Path FacingOnly";
        Rgba c = kWhite;
        c.a = 0.8f;
        for (auto& point : child->children()) {
          engine::Vector2 q = at(point->transform());
          // A facing-only path draws a dashed ray from the enemy to each point; other paths join
          // each point to the one before.
          canvas.Line(facing ? p.x : prev.x, facing ? p.y : prev.y, q.x, q.y, std::max(1.0f, s / 6),
                      c, facing ? s / 2 : 0);
          canvas.Disc(q.x, q.y, std::max(2.0f, s / 4), c);
          prev = q;
        }
        if (loop && !child->children().empty())
          canvas.Line(prev.x, prev.y, p.x, p.y, std::max(1.0f, s / 6), c);
      }
      // A disc in the body's colour with the kind letter, and a tick for the facing.
      Rgba body = kWhite;
      if (engine::Transform* b = t.Find("Body"))
        if (auto* r = b->gameObject().GetComponent<engine::MeshRenderer>()) body = ToRgba(r->color);
      const float radius = s * (go->CompareTag("Boss") ? 1.3f : 0.85f);
      engine::Vector3 f = t.forward();
      // Forward z is subtracted because rows grow downwards. The tick is drawn before the discs,
      // which cover its inner end.
      canvas.Line(p.x + f.x * radius, p.y - f.z * radius, p.x + f.x * radius * 1.9f,
                  p.y - f.z * radius * 1.9f, std::max(2.0f, s / 4), kInk);
      // One pixel larger than the body disc, which leaves a dark rim around it.
      canvas.Disc(p.x, p.y, radius + 1, kInk);
      canvas.Disc(p.x, p.y, radius, body);
      // The kind letter is the last character of the object's name.
      canvas.Text(p.x, p.y, std::string_view(name).substr(name.size() - 1), textSize, kWhite);
    } else if (go->CompareTag("SecurityCamera")) {
      for (const char* end : {"StartPoint", "EndPoint"})
        if (engine::Transform* e = t.Find(end)) {
          engine::Vector2 q = at(*e);
          canvas.Line(p.x, p.y, q.x, q.y, std::max(1.0f, s / 6), kSweep, s / 2);
        }
      canvas.Text(p.x, p.y, "C", textSize, kSweep);
    } else if (go->CompareTag("CameraTurn")) {
      engine::Transform* a = t.Find("StartRotate");
      engine::Transform* b = t.Find("EndRotate");
      if (a && b) {
        engine::Vector2 pa = at(*a), pb = at(*b);
        canvas.Line(pa.x, pa.y, pb.x, pb.y, std::max(2.0f, s / 4), kTurn, s / 3);
        canvas.Ring(pa.x, pa.y, s * 0.5f, std::max(2.0f, s / 5), kTurn);
        canvas.Ring(pb.x, pb.y, s * 0.5f, std::max(2.0f, s / 5), kTurn);
      }
    } else if (go->CompareTag("Key")) {
      canvas.Disc(p.x, p.y, s * 0.6f, kWin);
      canvas.Text(p.x, p.y, "K", textSize, kWhite);
    } else if (go->parentObject() == &mapRoot && name == "PlayerStart") {
      // This and the next two markers require a direct child of the map root, so an object of the
      // same name deeper down is not marked.
      canvas.Disc(p.x, p.y, s * 0.8f, kStart);
      canvas.Text(p.x, p.y, "S", textSize, kWhite);
    } else if (go->parentObject() == &mapRoot && name == "WinPoint") {
      canvas.Ring(p.x, p.y, s * 1.1f, std::max(2.0f, s / 4), kWin);
      canvas.Text(p.x, p.y, "W", textSize, kWin);
    } else if (go->parentObject() == &mapRoot && name == "EndPoint") {
      canvas.Ring(p.x, p.y, s * 1.1f, std::max(2.0f, s / 4), kEnd);
      canvas.Text(p.x, p.y, "X", textSize, kEnd);
    }
  }
  return canvas.Take();
}

bool WriteMapShot(const ShotOptions& options, std::string& error) {
  engine::RuntimeOptions ro;
  ro.contentDir = options.contentDir;
  ro.generatedContentDirs = options.generatedContentDirs;
  ro.console = false;
  engine::Runtime rt(ro);
  std::string firstError;
  rt.logger().AddListener([&](engine::LogLevel level, const std::string& text) {
    // Only the first error is kept; if loading fails it is returned in place of the general
    // message.
    if (level == engine::LogLevel::Error && firstError.empty()) firstError = text;
  });
  engine::Scene& scene = rt.scenes().CreateScene("MapShot");
  rt.scenes().SetActiveScene(&scene);
  const std::string path = SpawnLevelManager::MapPath(options.level);
  engine::TemplatePtr map = rt.resources().LoadTemplate(path);
  if (!map) {
    error = firstError.empty() ? "no map '" + path + "'" : firstError;
    return false;
  }
  engine::GameObject* root = engine::Instantiate(*map, map->rootPosition(), map->rootRotation());
  if (!root) {
    error = "the map '" + path + "' could not be instantiated";
    return false;
  }
  // Drawing reads the live objects, so it must come before Shutdown. The image owns its pixels and
  // can be written afterwards.
  Image img = DrawMap(*root, options.pixelsPerUnit);
  rt.Shutdown();
  return engine::WritePng(options.outFile, img.rgba, img.width, img.height, error);
}

}  // namespace mapshot
