// Text layout with the real UI font: line breaks, alignment, truncation and best fit.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Checks how text is broken into lines, placed in a rect and cut or resized to fit, using a real
// font. Because glyph widths depend on that font, tests seldom state sizes outright: they measure
// a string with Width, build a rect from the result and compare the lines or pen positions that
// LayoutText returns. The last test goes through the Text component to see that its layout keeps
// up with changes.
class TextLayoutTest : public UIFixture {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the tests can dereference font
    // without checking it.
    font = Font::Get("DejaVu Sans");
    if (!font) GTEST_SKIP() << "no font found through fontconfig";
  }
  // Width of a run of text on one line at `size`, as the layout measures it.
  float Width(const std::string& s, float size = 40) {
    TextSettings st;
    st.fontSize = size;
    return PreferredTextWidth(*font, s, st);
  }
  // The text of each laid-out line (spaces are not glyphs, so they are absent).
  std::vector<std::string> Lines(const TextLayout& l) {
    std::vector<std::string> out;
    for (const TextLine& line : l.lines) {
      std::string s;
      // firstGlyph indexes the glyph array shared by all lines, not one per line. The cast to char
      // limits this helper to ASCII text.
      for (int i = 0; i < line.glyphCount; ++i)
        s += char(l.glyphs[size_t(line.firstGlyph + i)].codepoint);
      out.push_back(s);
    }
    return out;
  }
  TextSettings Settings(float size = 40) {
    TextSettings st;
    st.fontSize = size;
    return st;
  }
  FontPtr font;
};

TEST_F(TextLayoutTest, Wrap_BreaksAfterTheLastSpaceThatFits) {
  // One unit of slack keeps rounding from breaking a line that just fits, yet leaves no room for
  // the next word.
  const float w = Width("aaa bbb") + 1;
  TextLayout l = LayoutText(*font, "aaa bbb ccc", Settings(), {0, 0, w, 1000});
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"aaabbb", "ccc"}));
  EXPECT_TRUE(l.fits);
  // Trailing spaces do not count toward the width.
  EXPECT_NEAR(l.lines[0].width, Width("aaa bbb"), 1e-3f);
}

TEST_F(TextLayoutTest, WordWiderThanTheRect_IsCutAndDoesNotFit) {
  const float w = Width("abcd") + 0.5f;
  TextLayout l = LayoutText(*font, "abcdabcdab", Settings(), {0, 0, w, 1000});
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"abcd", "abcd", "ab"}));
  // There is ample height, so the cut word alone makes the layout count as not fitting.
  EXPECT_FALSE(l.fits);
}

TEST_F(TextLayoutTest, NewLines_BreakEvenWithoutWrapping) {
  TextSettings st = Settings();
  st.horizontalOverflow = HorizontalWrapMode::Overflow;
  TextLayout l = LayoutText(*font, "one two\nthree\n\nfour", st, {0, 0, 10, 1000});
  // Two newlines in a row keep an empty line, which has an entry but no glyphs.
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"onetwo", "three", "", "four"}));
  EXPECT_FALSE(l.fits);  // wider than 10 units
}

TEST_F(TextLayoutTest, Alignment_OffsetsTheBlockAndEachLine) {
  const Rect r{100, 200, 600, 400};
  const float lineW = Width("Hi there");
  TextSettings base = Settings();
  // Descent is negative, being measured down from the baseline, so subtracting it adds to the
  // height.
  const float textH = font->Ascent(40) - font->Descent(40);
  struct Case {
    TextAnchor anchor;
    float x;         // first pen x
    float baseline;  // first line's baseline
  };
  // y grows upward, so the first baseline lies one ascent below the rect's top edge. Middle and
  // lower anchors move it down by half or all of the spare height; for the lower ones that ends at
  // yMin minus the descent.
  const float top = r.yMax() - font->Ascent(40);
  const Case cases[] = {
      {TextAnchor::UpperLeft, r.x, top},
      {TextAnchor::UpperCenter, r.x + (r.width - lineW) * 0.5f, top},
      {TextAnchor::UpperRight, r.x + r.width - lineW, top},
      {TextAnchor::MiddleLeft, r.x, top - (r.height - textH) * 0.5f},
      {TextAnchor::MiddleCenter, r.x + (r.width - lineW) * 0.5f, top - (r.height - textH) * 0.5f},
      {TextAnchor::LowerRight, r.x + r.width - lineW, top - (r.height - textH)},
      {TextAnchor::LowerLeft, r.x, r.yMin() - font->Descent(40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.anchor));
    TextSettings st = base;
    st.alignment = c.anchor;
    TextLayout l = LayoutText(*font, "Hi there", st, r);
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_NEAR(l.glyphs[0].pen.x, c.x, 1e-3f);
    EXPECT_NEAR(l.glyphs[0].pen.y, c.baseline, 1e-3f);
  }
}

TEST_F(TextLayoutTest, CentredLines_IgnoreTrailingSpaces) {
  TextSettings st = Settings();
  st.alignment = TextAnchor::MiddleCenter;
  TextLayout a = LayoutText(*font, "ab", st, {0, 0, 500, 100});
  TextLayout b = LayoutText(*font, "ab   ", st, {0, 0, 500, 100});
  // If the spaces counted, the second text would start further left by half their width.
  EXPECT_NEAR(a.glyphs[0].pen.x, b.glyphs[0].pen.x, 1e-4f);
}

TEST_F(TextLayoutTest, Truncate_KeepsOnlyTheLinesThatFit) {
  const float lineH = font->LineHeight(40);
  // The first line needs ascent minus descent, and each further line adds one line height; a third
  // would need another whole line height.
  const float twoLines = font->Ascent(40) - font->Descent(40) + lineH;
  TextSettings st = Settings();
  TextLayout l = LayoutText(*font, "a\nb\nc", st, {0, 0, 500, twoLines + 1});
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "b"}));
  // totalLines still counts the line that was dropped.
  EXPECT_EQ(l.totalLines, 3);
  EXPECT_FALSE(l.fits);
  st.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(LayoutText(*font, "a\nb\nc", st, {0, 0, 500, twoLines + 1}).lines.size(), 3u);
}

TEST_F(TextLayoutTest, BestFit_PicksTheLargestSizeThatFits) {
  TextSettings st = Settings();
  st.bestFit = true;
  st.minSize = 10;
  st.maxSize = 120;
  const Rect r{0, 0, 400, 100};
  TextLayout l = LayoutText(*font, "Shop now", st, r);
  const int chosen = int(l.fontSize);
  // Staying strictly between the limits shows that the rect, not minSize or maxSize, decided the
  // size.
  EXPECT_GT(chosen, 10);
  EXPECT_LT(chosen, 120);
  EXPECT_TRUE(l.fits);
  // The next whole size, laid out without best fit, must fail; otherwise the chosen one was not
  // the largest.
  TextSettings bigger = Settings(float(chosen + 1));
  EXPECT_FALSE(LayoutText(*font, "Shop now", bigger, r).fits);
}

TEST_F(TextLayoutTest, Utf8_DecodesLatinAndReplacesTheRest) {
  // Two bytes carry 5 + 6 bits: 0x03 << 6 | 0x29 = 0xE9.
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9"), (std::vector<uint32_t>{'a', 0xE9}));
  EXPECT_EQ(DecodeUtf8("\xE4\xB8\xAD"), (std::vector<uint32_t>{0x4E2D}));
  // A lead byte whose continuation is cut off gives one replacement character.
  EXPECT_EQ(DecodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
  // The literal is split because a hex escape would take the b as another digit. Decoding resumes
  // at the byte after the bad one.
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "b"),
            (std::vector<uint32_t>{0xFFFD, 'b'}));
  // Characters outside the atlas show as '?'.
  TextLayout l = LayoutText(*font,
                            "\xE4\xB8\xAD"
                            "\xC3\xA9",
                            Settings(), {0, 0, 500, 100});
  ASSERT_EQ(l.glyphs.size(), 2u);
  EXPECT_EQ(l.glyphs[0].codepoint, uint32_t('?'));
  EXPECT_EQ(l.glyphs[1].codepoint, 0xE9u);
}

TEST_F(TextLayoutTest, TextComponent_RelaysOutWhenItsTextOrRectChanges) {
  Canvas* c = MakeCanvas();
  RectTransform* box = MakeBox("Label", &c->gameObject(), {0, 0, Width("aaa bbb") + 1, 500});
  Text* text = box->gameObject().AddComponent<Text>();
  // This matches the default size in Width, on which the box and the expected width are based.
  text->fontSize = 40;
  text->text = "aaa";
  EXPECT_EQ(text->layout().lines.size(), 1u);
  text->text = "aaa bbb ccc";
  // No frame runs between the change and this call, so layout() itself must notice that the text
  // or the rect is out of date.
  EXPECT_EQ(text->layout().lines.size(), 2u);
  box->SetSizeDelta({2000, 500});
  EXPECT_EQ(text->layout().lines.size(), 1u);
  EXPECT_NEAR(text->preferredWidth(), Width("aaa bbb ccc"), 1e-3f);
}

}  // namespace
}  // namespace engine::uitest
