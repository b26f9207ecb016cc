#pragma once
// Text: a label. Set `text` (and the other fields) freely; the layout is redone when
// anything it depends on changed. The font is found through fontconfig by family name
// (DejaVu Sans by default). Sizes are in canvas units; the glyphs are drawn from an atlas
// baked at the size they have on screen, so text stays sharp under any scale factor.

#include <cstdint>
#include <string>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Text : public Graphic {
 public:
  Text();

  std::string text;
  std::string font = "DejaVu Sans";
  int32_t fontSize = 14;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int32_t resizeTextMinSize = 10;
  int32_t resizeTextMaxSize = 40;

  // The layout for the current fields and rect (cached until something changes).
  const TextLayout& layout() const;
  // The size used after best fit.
  float cachedFontSize() const { return layout().fontSize; }
  float preferredWidth() const;
  float preferredHeight() const;
  FontPtr fontData() const;

  void PopulateMesh(VertexHelper& vh, const MeshContext& ctx) const override;
  UITexturePtr mainTexture() const override;

 private:
  TextSettings Settings() const;
  mutable TextLayout layout_;
  mutable std::string cachedText_;
  mutable TextSettings cachedSettings_;
  mutable Rect cachedRect_;
  mutable std::string cachedFont_;
  mutable bool cacheValid_ = false;
  // The atlas the last mesh used (the texture goes with the mesh).
  mutable UITexturePtr atlasTexture_;
};

}  // namespace engine
