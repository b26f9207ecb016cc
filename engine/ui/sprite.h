#pragma once
// Sprite: a picture for UI images, a rectangle of a UITexture with optional 9-slice
// borders. Sprites are content, loaded by resource path ("Sprites/Circle"):
//   content/Sprites/NAME.json  shapes drawn at load (rounded rectangle, circle, ring, line,
//                              polygon) or {"image": "NAME.png"} with borders
//   content/Sprites/NAME.png   a PNG on its own
// See docs/ui.md for the format. The same path gives the same sprite for the whole run.
// A sprite that cannot be loaded logs an error naming the file and what was wrong; the
// image then draws as a plain rectangle.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_texture.h"

namespace engine {

template <class T>
struct AssetTraits;

struct Sprite {
  std::string path;  // resource path, empty for sprites made in code
  UITexturePtr texture;
  Rect rect;         // pixel rectangle within the texture
  Vector4 border{};  // 9-slice borders in pixels: left, bottom, right, top
  float pixelsPerUnit = 100;

  // Texture coordinates of the sprite's rectangle.
  Vector2 uvMin() const;
  Vector2 uvMax() const;
  // Alpha at a point given in sprite pixels from its lower-left corner.
  float AlphaAtPixel(Vector2 p) const;
};

using SpritePtr = std::shared_ptr<const Sprite>;

class Sprites {
 public:
  // Largest texture side a sprite may have (PNG files are checked before decoding).
  static constexpr int kMaxSide = 4096;

  // By resource path, cached for the run; nullptr (logged) when missing or broken.
  static SpritePtr Load(const std::string& path);
  // A whole texture as a sprite.
  static SpritePtr Create(UITexturePtr texture, Vector4 border = {}, float pixelsPerUnit = 100);

  // The loaders behind Load, for tools and tests. `name` is used in error texts.
  static SpritePtr FromJsonText(const std::string& text, const std::string& name,
                                const std::string& folder, std::string& error);
  static UITexturePtr DecodePng(const std::vector<uint8_t>& bytes, const std::string& name,
                                std::string& error);
};

template <>
struct AssetTraits<SpritePtr> {
  static bool Load(const std::string& path, SpritePtr& out, std::string& error);
  static std::string Path(const SpritePtr& s) { return s ? s->path : std::string(); }
};

}  // namespace engine
