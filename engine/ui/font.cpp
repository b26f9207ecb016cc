/*
 * Loads TrueType fonts, answers layout questions from their metrics and bakes glyph atlases for
 * drawing. Get looks in a per-runtime cache, then asks Find to turn the family into a file path,
 * which FromFile reads and parses. FromFile stores vertical metrics and advances in font units, so
 * the metric methods just rescale them to the requested size without touching an atlas. Atlas
 * rasterises the same character range on demand and keeps one result per pixel size.
 */
#include "engine/ui/font.h"

#include <fontconfig/fontconfig.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {
constexpr size_t kMaxFontBytes = 64u * 1024u * 1024u;
// Both ends are included: 255 - 32 + 1 = 224 entries, indexed by codepoint minus kFirst.
constexpr int kGlyphCount = int(Font::kLast - Font::kFirst + 1);
}  // namespace

// The pointer refers into `glyphs`, so it lasts only as long as that vector is left alone. An
// atlas not yet filled gives nullptr.
const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
  if (cp < Font::kFirst || cp > Font::kLast || glyphs.empty()) return nullptr;
  return &glyphs[cp - Font::kFirst];
}

// stb_truetype keeps a pointer into the bytes it was given, so `data` must stay alive and must not
// be resized once `info` is initialised.
struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float unitsPerEm = 1;
  int ascent = 0, descent = 0, lineGap = 0;
  float advance[kGlyphCount] = {};  // font units
  bool present[kGlyphCount] = {};
};

// Defined here, where Impl is complete, because unique_ptr needs the full type to destroy it.
Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string& error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "font '" + path + "': " + ec.message();
    return nullptr;
  }
  // Checked before the buffer is allocated, so an empty or huge file costs no memory.
  if (size == 0 || size > kMaxFontBytes) {
    error = "font '" + path + "': unexpected size " + std::to_string(size);
    return nullptr;
  }
  // The constructor is private, which make_shared could not reach.
  std::shared_ptr<Font> font(new Font());
  Impl& I = *font->impl_;
  I.data.resize(size_t(size));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(I.data.data()), std::streamsize(size))) {
    error = "font '" + path + "': could not be read";
    return nullptr;
  }
  // Index 0 is the first face of a collection, or the font itself in a plain file. A negative
  // offset means the data is not recognised as a font.
  int offset = stbtt_GetFontOffsetForIndex(I.data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&I.info, I.data.data(), offset)) {
    error = "font '" + path + "': not a TrueType font";
    return nullptr;
  }
  font->file_ = path;
  // Scale for a 1-unit em, so metrics multiply by the size directly.
  I.unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&I.info, 1.0f);
  stbtt_GetFontVMetrics(&I.info, &I.ascent, &I.descent, &I.lineGap);
  for (int i = 0; i < kGlyphCount; ++i) {
    int cp = int(kFirst) + i;
    int adv = 0, lsb = 0;
    I.present[i] = stbtt_FindGlyphIndex(&I.info, cp) != 0;
    // A character the font lacks takes the advance of '?', matching the glyph Atlas puts in its
    // place.
    stbtt_GetCodepointHMetrics(&I.info, I.present[i] ? cp : '?', &adv, &lsb);
    I.advance[i] = float(adv);
  }
  return font;
}

std::shared_ptr<Font> Font::Find(const std::string& family, std::string& error) {
  if (!FcInit()) {
    error = "fontconfig could not be initialised";
    return nullptr;
  }
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) {
    error = "fontconfig: bad font name '" + family + "'";
    return nullptr;
  }
  // Both substitutions must come before FcFontMatch, which expects a pattern already completed
  // with configured and default values.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    // The string belongs to `match`, so it is copied into `file` before the pattern is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  if (file.empty()) {
    error = "fontconfig found no font for '" + family + "'";
    return nullptr;
  }
  return FromFile(file, error);
}

namespace {
struct FontCache {
  std::map<std::string, FontPtr> byFamily;
  std::set<std::string> failed;  // logged once
};
}  // namespace

std::shared_ptr<Font> Font::Get(const std::string& family) {
  auto& cache = Runtime::Current().Global<FontCache>();
  if (auto it = cache.byFamily.find(family); it != cache.byFamily.end()) return it->second;
  // A family that failed once is not searched for again in this runtime, which also keeps the
  // error from being logged on each call.
  if (cache.failed.count(family)) return nullptr;
  std::string error;
  FontPtr font = Find(family, error);
  if (!font) {
    cache.failed.insert(family);
    Log::Error("Text: " + error + "; text in this font is not drawn");
    return nullptr;
  }
  cache.byFamily[family] = font;
  return font;
}

float Font::Ascent(float size) const { return float(impl_->ascent) / impl_->unitsPerEm * size; }
float Font::Descent(float size) const { return float(impl_->descent) / impl_->unitsPerEm * size; }
// The descent is negative, so subtracting it adds its depth. With a 1000 unit em, ascent 800,
// descent -200 and gap 100, size 20 gives 1100 / 1000 * 20 = 22.
float Font::LineHeight(float size) const {
  return float(impl_->ascent - impl_->descent + impl_->lineGap) / impl_->unitsPerEm * size;
}

float Font::Advance(uint32_t cp, float size) const {
  // Codepoints outside the range would index past the table, so they are measured as '?'.
  if (!Supported(cp)) cp = '?';
  return impl_->advance[cp - kFirst] / impl_->unitsPerEm * size;
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
  if (!Supported(left) || !Supported(right)) return 0;
  int k = stbtt_GetCodepointKernAdvance(&impl_->info, int(left), int(right));
  return float(k) / impl_->unitsPerEm * size;
}

// The reference stays valid while the font lives, as a std::map does not move its elements when
// others are added.
const FontAtlas& Font::Atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxAtlasPixelSize);
  if (auto it = atlases_.find(pixelSize); it != atlases_.end()) return it->second;
  FontAtlas atlas;
  atlas.pixelSize = pixelSize;
  std::vector<stbtt_packedchar> chars(kGlyphCount);
  std::vector<unsigned char> alpha;
  int side = 128;
  bool packed = false;
  while (!packed && side <= 4096) {
    // Cleared for each attempt, since a smaller one that failed may have drawn some glyphs
    // already.
    alpha.assign(size_t(side) * size_t(side), 0);
    stbtt_pack_context pc;
    if (stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) {
      stbtt_PackSetOversampling(&pc, 1, 1);
      // STBTT_POINT_SIZE scales by the em, as the metric methods do, so baked glyphs agree with
      // the advances. Without it the size would mean ascent to descent.
      packed = stbtt_PackFontRange(&pc, impl_->data.data(), 0, STBTT_POINT_SIZE(float(pixelSize)),
                                   int(kFirst), kGlyphCount, chars.data()) != 0;
      stbtt_PackEnd(&pc);
    }
    if (!packed) side *= 2;
  }
  atlas.texture = std::make_shared<UITexture>(side, side);
  // The packer writes rows top first; textures keep the bottom row first. White with the
  // coverage as alpha, so the text colour tints it.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t* px = atlas.texture->PixelAt(x, side - 1 - y);
      px[0] = px[1] = px[2] = 255;
      px[3] = alpha[size_t(y) * size_t(side) + size_t(x)];
    }
  atlas.glyphs.resize(size_t(kGlyphCount));
  const float inv = 1.0f / float(side);
  for (int i = 0; i < kGlyphCount; ++i) {
    const stbtt_packedchar& c = impl_->present[i] ? chars[size_t(i)] : chars[size_t('?' - kFirst)];
    FontAtlas::Glyph& g = atlas.glyphs[size_t(i)];
    // The packer's offsets grow downwards, so y is negated and the two ends swap: yoff -12 and
    // yoff2 3 become min.y -3 and max.y 12.
    g.min = {c.xoff, -c.yoff2};
    g.max = {c.xoff2, -c.yoff};
    // v is flipped to match the reversed rows. In a 128 atlas, a glyph on packer rows 0 to 16 gets
    // v from 0.875 to 1.
    g.uvMin = {float(c.x0) * inv, 1.0f - float(c.y1) * inv};
    g.uvMax = {float(c.x1) * inv, 1.0f - float(c.y0) * inv};
  }
  if (!packed)
    Log::Error("Text: glyphs of size " + std::to_string(pixelSize) + " do not fit a 4096 atlas");
  atlas.texture->MarkChanged();
  return atlases_.emplace(pixelSize, std::move(atlas)).first->second;
}

}  // namespace engine
