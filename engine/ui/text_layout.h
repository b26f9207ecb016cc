#pragma once
// Text layout: where each character of a text goes in a rect, for a font, a size, an
// alignment and the wrap and overflow rules. Pure maths on the font's metrics: the same
// text gives the same layout headless and on every screen.
//
// Rules: lines break at '\n'; with wrapping on, a line also breaks after the last space
// that keeps it inside the width, and a word longer than the whole width is cut where it
// overflows. Trailing spaces do not count toward a line's width (so centred text stays
// centred). With vertical truncation, only the lines that fit the rect's height are kept
// and they are aligned as a block. Best fit picks the largest whole size in
// [minSize, maxSize] at which everything fits without cutting a word.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace engine {

class Font;

enum class TextAnchor : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<TextAnchor> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<HorizontalWrapMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<VerticalWrapMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

struct TextSettings {
  float fontSize = 14;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
};

struct TextGlyph {
  uint32_t codepoint;  // '?' for characters the font atlas lacks
  Vector2 pen;         // baseline origin, in the rect's space
  float advance;
  int line;
};

struct TextLine {
  int firstGlyph = 0;
  int glyphCount = 0;
  float width = 0;     // without trailing spaces
  float baseline = 0;  // y in the rect's space
};

struct TextLayout {
  std::vector<TextGlyph> glyphs;  // visible characters only (no spaces, no line breaks)
  std::vector<TextLine> lines;    // the kept lines
  float fontSize = 0;             // the size used (best fit may change it)
  int totalLines = 0;             // before truncation
  bool fits = true;               // every line kept and no word cut
  float textHeight = 0;           // of the kept lines
};

// UTF-8 to codepoints; malformed bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

TextLayout LayoutText(const Font& font, std::string_view text, const TextSettings& settings,
                      const Rect& rect);
// Width of the widest line without wrapping, and height of the text wrapped at `width`.
float PreferredTextWidth(const Font& font, std::string_view text, const TextSettings& settings);
float PreferredTextHeight(const Font& font, std::string_view text, const TextSettings& settings,
                          float width);

}  // namespace engine
