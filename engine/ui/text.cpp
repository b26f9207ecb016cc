/*
 * Caches a text layout and turns it into one textured quad per glyph. The layout is in canvas
 * units, while the atlas is chosen for the on-screen pixel size, so PopulateMesh scales glyph
 * boxes back. It also stores the atlas texture that mainTexture returns; until a mesh has been
 * built, mainTexture falls back to the atlas for the unscaled fontSize.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {
// A layout setting left out of this comparison would not trigger a new layout when it changes.
bool SameSettings(const TextSettings& a, const TextSettings& b) {
  return a.fontSize == b.fontSize && a.lineSpacing == b.lineSpacing && a.alignment == b.alignment &&
         a.horizontalOverflow == b.horizontalOverflow && a.verticalOverflow == b.verticalOverflow &&
         a.bestFit == b.bestFit && a.minSize == b.minSize && a.maxSize == b.maxSize;
}
}  // namespace

Text::Text() = default;

TextSettings Text::Settings() const {
  TextSettings s;
  s.fontSize = float(fontSize > 0 ? fontSize : 1);
  s.lineSpacing = lineSpacing;
  s.alignment = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.bestFit = resizeTextForBestFit;
  s.minSize = resizeTextMinSize;
  s.maxSize = resizeTextMaxSize;
  return s;
}

FontPtr Text::fontData() const { return Font::Get(font.empty() ? "DejaVu Sans" : font); }

const TextLayout& Text::layout() const {
  TextSettings s = Settings();
  Rect r = rectTransform().rect();
  // The fields are public and can change without notice, so they are compared by value on each
  // call.
  if (cacheValid_ && cachedText_ == text && cachedFont_ == font && cachedRect_ == r &&
      SameSettings(s, cachedSettings_))
    return layout_;
  FontPtr f = fontData();
  // A missing font gives an empty layout, which is cached like any other until an input changes.
  layout_ = f ? LayoutText(*f, text, s, r) : TextLayout{};
  cachedText_ = text;
  cachedFont_ = font;
  cachedRect_ = r;
  cachedSettings_ = s;
  cacheValid_ = true;
  return layout_;
}

float Text::preferredWidth() const {
  FontPtr f = fontData();
  return f ? PreferredTextWidth(*f, text, Settings()) : 0;
}

float Text::preferredHeight() const {
  FontPtr f = fontData();
  // Measured at the rect's current width, so with wrapping the result changes when the rect is
  // resized.
  return f ? PreferredTextHeight(*f, text, Settings(), rectTransform().rect().width) : 0;
}

UITexturePtr Text::mainTexture() const {
  if (atlasTexture_) return atlasTexture_;
  FontPtr f = fontData();
  return f ? f->Atlas(fontSize).texture : nullptr;
}

void Text::PopulateMesh(VertexHelper& vh, const MeshContext& ctx) const {
  const TextLayout& l = layout();
  FontPtr f = fontData();
  if (!f || l.glyphs.empty()) return;
  const float size = l.fontSize;
  // Uses the laid-out size, which best fit may have changed. Size 14 at 1.5 pixels per unit asks
  // for a 21-pixel atlas.
  const int pixelSize = std::max(1, int(std::lround(size * std::max(ctx.pixelsPerUnit, 1e-3f))));
  const FontAtlas& atlas = f->Atlas(pixelSize);
  atlasTexture_ = atlas.texture;
  // Atlas pixels to canvas units.
  const float k = size / float(atlas.pixelSize);
  const Color col = drawColor();
  for (const TextGlyph& g : l.glyphs) {
    const FontAtlas::Glyph* ag = atlas.Find(g.codepoint);
    // Glyphs with no atlas entry or no width are skipped; pen positions come from the layout, so
    // their neighbours stay in place.
    if (!ag || ag->max.x <= ag->min.x) continue;
    vh.AddQuad(g.pen + ag->min * k, g.pen + ag->max * k, ag->uvMin, ag->uvMax, col);
  }
}

ENGINE_REGISTER_COMPONENT(Text) {
  t.Base<Graphic>();
  t.Field("text", &Text::text);
  t.Field("font", &Text::font);
  t.Field("fontSize", &Text::fontSize);
  t.Field("lineSpacing", &Text::lineSpacing);
  t.Field("alignment", &Text::alignment);
  t.Field("horizontalOverflow", &Text::horizontalOverflow);
  t.Field("verticalOverflow", &Text::verticalOverflow);
  t.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
  t.Field("resizeTextMinSize", &Text::resizeTextMinSize);
  t.Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
}

}  // namespace engine
