#pragma once
// Font: a TrueType font for UI text, found through fontconfig by family name ("DejaVu
// Sans") and read with stb_truetype. Metrics (advances, kerning, line height) come
// straight from the font at any size, so text layout needs no GL and gives the same
// result on every screen. For drawing, glyphs are baked into an atlas per pixel size on
// first use (Latin-1: U+0020..U+00FF; other characters show as '?').

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_texture.h"

namespace engine {

struct FontAtlas {
  struct Glyph {
    Vector2 min, max;      // quad around the pen at the baseline, pixels, y up
    Vector2 uvMin, uvMax;  // texture coordinates
  };
  int pixelSize = 0;
  UITexturePtr texture;
  std::vector<Glyph> glyphs;  // by codepoint - kFirst
  const Glyph* Find(uint32_t codepoint) const;
};

class Font {
 public:
  static constexpr uint32_t kFirst = 32;
  static constexpr uint32_t kLast = 255;
  // Atlases are baked up to this pixel size; larger text scales the largest atlas.
  static constexpr int kMaxAtlasPixelSize = 96;

  // The font fontconfig picks for `family` (it substitutes a near match when the family
  // is missing). nullptr with the reason in `error` when no font file can be read.
  static std::shared_ptr<Font> Find(const std::string& family, std::string& error);
  static std::shared_ptr<Font> FromFile(const std::string& path, std::string& error);
  // The current runtime's font for `family`, loaded once; nullptr (logged once) when none.
  static std::shared_ptr<Font> Get(const std::string& family = "DejaVu Sans");

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& file() const { return file_; }
  // Metrics at a font size (the em size, in the caller's units).
  float Ascent(float size) const;
  float Descent(float size) const;  // negative: below the baseline
  float LineHeight(float size) const;
  float Advance(uint32_t codepoint, float size) const;
  float Kerning(uint32_t left, uint32_t right, float size) const;
  // True for the characters the atlas holds.
  static bool Supported(uint32_t codepoint) { return codepoint >= kFirst && codepoint <= kLast; }

  // Baked glyphs at `pixelSize` (clamped to 1..kMaxAtlasPixelSize); cached.
  const FontAtlas& Atlas(int pixelSize);

 private:
  Font();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string file_;
  std::map<int, FontAtlas> atlases_;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace engine
