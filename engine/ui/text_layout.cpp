/*
 * Turns UTF-8 text into lines of positioned glyphs. Prepare decodes and cleans the text, Breaker
 * splits it into lines, and LayoutAtSize drops lines that do not fit, aligns the rest and reports
 * whether everything fitted. LayoutText runs that once, or repeatedly to search for the best size.
 * The preferred-size functions share Prepare and Breaker but measure at fontSize, ignoring best
 * fit. Y grows upward, so baselines step down from the top.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/font.h"

namespace engine {

// LayoutAtSize takes the column as value % 3 and the row as value / 3, so these numbers must keep
// their rows of three.
std::vector<std::pair<std::string, int32_t>> EnumNames<TextAnchor>::Get() {
  return {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
          {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
          {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
}
std::vector<std::pair<std::string, int32_t>> EnumNames<HorizontalWrapMode>::Get() {
  return {{"Wrap", 0}, {"Overflow", 1}};
}
std::vector<std::pair<std::string, int32_t>> EnumNames<VerticalWrapMode>::Get() {
  return {{"Truncate", 0}, {"Overflow", 1}};
}

// A bad or cut-off sequence gives U+FFFD and skips one byte only, so the bytes C3 41 decode to
// U+FFFD and then 'A'.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07u;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

namespace {

struct RawLine {
  size_t begin, end;  // [begin, end) of the codepoints, '\n' excluded
};

// Holds references, so the font and codepoints must outlive it.
struct Breaker {
  const Font& font;
  const std::vector<uint32_t>& cps;
  float size;

  // The first codepoint of a line gets no kerning, so its advance depends on where the line
  // starts.
  float Adv(size_t i, size_t lineBegin) const {
    float a = font.Advance(cps[i], size);
    if (i > lineBegin) a += font.Kerning(cps[i - 1], cps[i], size);
    return a;
  }
  // Trailing spaces are left out, so the space kept at a wrap does not shift centred or
  // right-aligned lines.
  float Width(const RawLine& l) const {
    size_t end = l.end;
    while (end > l.begin && cps[end - 1] == ' ') --end;
    float w = 0;
    for (size_t i = l.begin; i < end; ++i) w += Adv(i, l.begin);
    return w;
  }
  // Greedy breaking: with advances of 10, no kerning and width 35, "aa bb" overflows at the first
  // b and becomes "aa " and "bb". `cut` reports that a word had to be split. A width of zero or
  // less turns wrapping off.
  std::vector<RawLine> Break(bool wrap, float width, bool& cut) const {
    std::vector<RawLine> lines;
    cut = false;
    if (width <= 0) wrap = false;
    size_t s = 0;
    float x = 0;
    bool haveSpace = false;
    size_t lastSpace = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
      uint32_t c = cps[i];
      if (c == '\n') {
        lines.push_back({s, i});
        s = i + 1;
        x = 0;
        haveSpace = false;
        continue;
      }
      float adv = Adv(i, s);
      // Spaces may hang past the edge without causing a break. Requiring i > s keeps at least one
      // codepoint on each line, however narrow the width.
      if (wrap && c != ' ' && i > s && x + adv > width + 1e-3f) {
        if (haveSpace) {
          lines.push_back({s, lastSpace + 1});
          s = lastSpace + 1;
        } else {
          cut = true;
          lines.push_back({s, i});
          s = i;
        }
        haveSpace = false;
        x = 0;
        // Measures the part carried to the new line again, because its first codepoint has lost
        // its kerning.
        for (size_t k = s; k < i; ++k) x += Adv(k, s);
        adv = Adv(i, s);
      }
      if (c == ' ') {
        haveSpace = true;
        lastSpace = i;
      }
      x += adv;
    }
    // Also runs for empty text or after a final newline, so both give an empty last line that
    // counts towards the height.
    lines.push_back({s, cps.size()});
    return lines;
  }
};

// With ascent 11, descent -3, line height 16 and spacing 1, three lines take 14 + 32 = 46.
float BlockHeight(const Font& font, float size, float lineSpacing, int lines) {
  if (lines <= 0) return 0;
  return font.Ascent(size) - font.Descent(size) +
         float(lines - 1) * font.LineHeight(size) * lineSpacing;
}

std::vector<uint32_t> Prepare(std::string_view text) {
  std::vector<uint32_t> cps = DecodeUtf8(text);
  std::vector<uint32_t> out;
  out.reserve(cps.size());
  for (uint32_t c : cps) {
    // Dropping '\r' makes "\r\n" a single line break.
    if (c == '\r') continue;
    if (c == '\t') c = ' ';
    if (c != '\n' && !Font::Supported(c)) c = '?';
    out.push_back(c);
  }
  return out;
}

TextLayout LayoutAtSize(const Font& font, const std::vector<uint32_t>& cps, const TextSettings& st,
                        float size, const Rect& rect) {
  TextLayout out;
  out.fontSize = size;
  Breaker br{font, cps, size};
  bool cut = false;
  bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap;
  std::vector<RawLine> raw = br.Break(wrap, rect.width, cut);
  out.totalLines = int(raw.size());
  int kept = int(raw.size());
  if (st.verticalOverflow == VerticalWrapMode::Truncate)
    while (kept > 0 && BlockHeight(font, size, st.lineSpacing, kept) > rect.height + 1e-3f) --kept;
  float widest = 0;
  std::vector<float> widths(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    widths[i] = br.Width(raw[i]);
    widest = std::max(widest, widths[i]);
  }
  // Best fit relies on this: a split word, a dropped line or excess height fails, even when
  // vertical overflow is allowed.
  out.fits = kept == int(raw.size()) && !cut && (wrap || widest <= rect.width + 1e-3f) &&
             BlockHeight(font, size, st.lineSpacing, int(raw.size())) <= rect.height + 1e-3f;
  out.textHeight = BlockHeight(font, size, st.lineSpacing, kept);

  const int h = int(st.alignment) % 3, v = int(st.alignment) / 3;
  // Row 0 uses none of the spare height, row 1 half and row 2 all of it. A 40-high block in a
  // 100-high rect, centred, starts 30 below the top.
  const float top = rect.yMax() - (rect.height - out.textHeight) * (0.5f * float(v));
  const float ascent = font.Ascent(size);
  const float lineHeight = font.LineHeight(size) * st.lineSpacing;
  for (int li = 0; li < kept; ++li) {
    const RawLine& l = raw[size_t(li)];
    TextLine line;
    line.width = widths[size_t(li)];
    line.baseline = top - ascent - float(li) * lineHeight;
    line.firstGlyph = int(out.glyphs.size());
    float x = rect.x + (rect.width - line.width) * (0.5f * float(h));
    for (size_t i = l.begin; i < l.end; ++i) {
      // Must advance exactly as Breaker::Adv does, or glyphs would not match the measured line
      // width.
      if (i > l.begin) x += font.Kerning(cps[i - 1], cps[i], size);
      const float advance = font.Advance(cps[i], size);
      if (cps[i] != ' ') out.glyphs.push_back({cps[i], {x, line.baseline}, advance, li});
      x += advance;
    }
    line.glyphCount = int(out.glyphs.size()) - line.firstGlyph;
    out.lines.push_back(line);
  }
  return out;
}

}  // namespace

TextLayout LayoutText(const Font& font, std::string_view text, const TextSettings& st,
                      const Rect& rect) {
  std::vector<uint32_t> cps = Prepare(text);
  if (!st.bestFit) return LayoutAtSize(font, cps, st, st.fontSize, rect);
  // Accepts the limits in either order and never goes below size 1.
  int lo = std::max(1, std::min(st.minSize, st.maxSize)), hi = std::max(st.minSize, st.maxSize);
  int best = lo;
  // Binary search, assuming that if a size fits, smaller ones do too. From 10 to 40 with 20 the
  // largest that fits, it tries 25, 17, 21, 19, 20. If nothing fits, the lower limit is used.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (LayoutAtSize(font, cps, st, float(mid), rect).fits) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return LayoutAtSize(font, cps, st, float(best), rect);
}

float PreferredTextWidth(const Font& font, std::string_view text, const TextSettings& st) {
  std::vector<uint32_t> cps = Prepare(text);
  Breaker br{font, cps, st.fontSize};
  bool cut = false;
  float w = 0;
  // Wrapping is off, so only newlines split the text and the widest line decides.
  for (auto& l : br.Break(false, 0, cut)) w = std::max(w, br.Width(l));
  return w;
}

float PreferredTextHeight(const Font& font, std::string_view text, const TextSettings& st,
                          float width) {
  std::vector<uint32_t> cps = Prepare(text);
  Breaker br{font, cps, st.fontSize};
  bool cut = false;
  bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap;
  return BlockHeight(font, st.fontSize, st.lineSpacing, int(br.Break(wrap, width, cut).size()));
}

}  // namespace engine
