/*
 * Builds sprites from PNG files or from JSON descriptions that name an image or list shapes to
 * draw. AssetTraits::Load looks in the cache, resolves the path and hands the file's bytes to
 * FromJsonText or DecodePng; both routes end in Create. A description is read in two stages: the
 * record loader fills SpriteFile, then the checks here judge the values and supply defaults that
 * depend on the sprite's size. Failures travel upwards as a null or false result with a message in
 * the caller's error string, and Sprites::Load writes that message to the log.
 */
#include "engine/ui/sprite.h"

#include <stb/stb_image.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"
#include "engine/ui/sprite_raster.h"

namespace engine {

using nlohmann::json;

// The low corner of the sprite as a fraction of its texture: x 32 in a texture 128 wide gives
// 0.25. Without a usable texture, uvMin and uvMax together span the full 0..1 square.
Vector2 Sprite::uvMin() const {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0};
  return {rect.x / float(texture->width()), rect.y / float(texture->height())};
}

Vector2 Sprite::uvMax() const {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return {1, 1};
  return {rect.xMax() / float(texture->width()), rect.yMax() / float(texture->height())};
}

// Opacity from 0 to 1 at a pixel counted from the sprite's own corner. Without a texture the
// sprite counts as fully opaque.
float Sprite::AlphaAtPixel(Vector2 p) const {
  if (!texture) return 1;
  // The high edge is exclusive: in a sprite 64 wide that starts at 0, x = 64 reads column 63. The
  // second clamp holds the result inside the texture in case rect reaches beyond it.
  int x = Mathf::Clamp(int(rect.x + p.x), int(rect.x), int(rect.xMax()) - 1);
  int y = Mathf::Clamp(int(rect.y + p.y), int(rect.y), int(rect.yMax()) - 1);
  x = Mathf::Clamp(x, 0, texture->width() - 1);
  y = Mathf::Clamp(y, 0, texture->height() - 1);
  return float(texture->PixelAt(x, y)[3]) / 255.0f;
}

SpritePtr Sprites::Create(UITexturePtr texture, Vector4 border, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  // The size must be read before the move below, which leaves the parameter null.
  if (texture) s->rect = {0, 0, float(texture->width()), float(texture->height())};
  s->texture = std::move(texture);
  s->border = border;
  // A scale of zero or less falls back to 100.
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  return s;
}

UITexturePtr Sprites::DecodePng(const std::vector<uint8_t>& bytes, const std::string& name,
                                std::string& error) {
  static const uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // stb_image reads other formats as well, so the PNG signature is tested here to turn those away.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
    error = name + ": not a PNG file (bad signature)";
    return nullptr;
  }
  // stb_image takes the length as an int, and a larger size would not survive the cast.
  if (bytes.size() > size_t(INT32_MAX)) {
    error = name + ": file too large";
    return nullptr;
  }
  int w = 0, h = 0, comp = 0;
  // Reads only the header, so an oversized image is refused before memory for its pixels is
  // reserved.
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp)) {
    error = name + ": unreadable PNG header (" + std::string(stbi_failure_reason()) + ")";
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    error = name + ": image is " + std::to_string(w) + " x " + std::to_string(h) +
            ", larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
    return nullptr;
  }
  // The last argument asks for four channels whatever the file holds, which is why the row copy
  // below counts 4 bytes per pixel.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 4);
  if (!data) {
    error = name + ": PNG could not be decoded (" + std::string(stbi_failure_reason()) + ")";
    return nullptr;
  }
  auto tex = std::make_shared<UITexture>(w, h);
  // Decoded rows come top first; textures keep the bottom row first.
  for (int y = 0; y < h; ++y)
    std::memcpy(tex->PixelAt(0, h - 1 - y), data + size_t(y) * size_t(w) * 4, size_t(w) * 4);
  // The buffer belongs to stb_image and must be returned through its own function; the texture
  // holds a copy by now.
  stbi_image_free(data);
  return tex;
}

namespace {

constexpr size_t kMaxPngBytes = 32u * 1024u * 1024u;
constexpr size_t kMaxShapes = 256;
constexpr size_t kMaxPolygonPoints = 1024;

// Reads a whole file into out. The size is checked before the buffer is allocated, and an empty
// file succeeds with an empty result.
bool ReadFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
              std::string& error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "could not read '" + path + "': " + ec.message();
    return false;
  }
  if (size > maxBytes) {
    error = "'" + path + "' is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out.resize(size_t(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size))) {
    error = "could not read '" + path + "'";
    return false;
  }
  return true;
}

// Marks a number the file did not give, as 0 would be a valid entry. NaN is unequal even to
// itself, so it has to be tested with isnan.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

// Field readers that name the place of a fault.
struct Reader {
  std::string where;
  // Refers to the caller's string, so copies of a Reader all report to the same place.
  std::string& error;

  // Returns false in every case, so a caller can report and leave in one statement. With where
  // "a.json: shapes[2]" the message starts "a.json: shapes[2], field 'radius': ".
  bool Fail(const std::string& field, const std::string& what) {
    error = where + (field.empty() ? "" : ", field '" + field + "'") + ": " + what;
    return false;
  }
  // An absent number leaves out as it was, so callers put the default there first. Only a required
  // field fails when absent.
  bool Number(float v, const char* key, float& out, bool required = false) {
    if (std::isnan(v)) return required ? Fail(key, "missing") : true;
    out = v;
    return true;
  }
  // Follows the same rule as Number, with null standing for an absent field.
  bool Vec2(const json& v, const char* key, Vector2& out, bool required = false) {
    if (v.is_null()) return required ? Fail(key, "missing") : true;
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return Fail(key, "expected [x, y]");
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }
};

}  // namespace

// A sprite file as written: the record loader checks its fields' names and types; the
// readers below check the values (whose defaults depend on the sprite's size).
struct SpriteShapeFile {
  std::string type;
  Color color = Color::white();
  json rect;  // [x, y, width, height]; null: the whole sprite
  // Kept as raw JSON so that null can mean absent: center then defaults to the middle of the
  // sprite, while a line needs from and to, and a polygon needs points.
  json center, from, to, points;
  // radius applies to rects, circles and rings, thickness to rings, and width to lines.
  float radius = kUnset, thickness = kUnset, width = kUnset;
};
struct SpriteFile {
  json border;  // [left, bottom, right, top]
  float pixelsPerUnit = 100;
  // When an image is given, size and shapes are not looked at.
  json image;  // a PNG next to the file, or null for drawn shapes
  // Null means 64 x 64.
  json size;   // [width, height] in whole pixels
  std::vector<SpriteShapeFile> shapes;
};

ENGINE_REGISTER_RECORD(SpriteShapeFile) {
  t.Field("type", &SpriteShapeFile::type);
  t.Field("color", &SpriteShapeFile::color);
  t.Field("rect", &SpriteShapeFile::rect);
  t.Field("radius", &SpriteShapeFile::radius);
  t.Field("center", &SpriteShapeFile::center);
  t.Field("thickness", &SpriteShapeFile::thickness);
  t.Field("from", &SpriteShapeFile::from);
  t.Field("to", &SpriteShapeFile::to);
  t.Field("width", &SpriteShapeFile::width);
  t.Field("points", &SpriteShapeFile::points);
}
ENGINE_REGISTER_RECORD(SpriteFile) {
  t.Field("border", &SpriteFile::border);
  t.Field("pixelsPerUnit", &SpriteFile::pixelsPerUnit);
  t.Field("image", &SpriteFile::image);
  t.Field("size", &SpriteFile::size);
  t.Field("shapes", &SpriteFile::shapes);
}

namespace {

// Checks one shape and converts it for the rasterizer. Each branch sets its defaults first and
// then lets the file's fields replace them; r carries the shape's index for messages.
bool ParseShape(const SpriteShapeFile& j, Vector2 size, SpriteShape& s, Reader r) {
  if (j.type.empty()) return r.Fail("type", "missing");
  const std::string& t = j.type;
  s.color = j.color;
  // Both names lead to the same shape, and either accepts a radius.
  if (t == "rect" || t == "roundedRect") {
    s.type = SpriteShape::Type::Rect;
    s.x = 0, s.y = 0, s.width = size.x, s.height = size.y;
    if (const json* it = &j.rect; !it->is_null()) {
      if (!it->is_array() || it->size() != 4)
        return r.Fail("rect", "expected [x, y, width, height]");
      float f[4];
      for (size_t i = 0; i < 4; ++i) {
        if (!(*it)[i].is_number()) return r.Fail("rect", "expected [x, y, width, height]");
        f[i] = (*it)[i].get<float>();
      }
      s.x = f[0], s.y = f[1], s.width = f[2], s.height = f[3];
    }
    // The result can be ignored, since a field that is not required cannot fail here.
    r.Number(j.radius, "radius", s.radius);
    if (s.width < 0 || s.height < 0 || s.radius < 0)
      return r.Fail("rect", "negative size or radius");
    return true;
  }
  if (t == "circle" || t == "ring") {
    s.type = t == "circle" ? SpriteShape::Type::Circle : SpriteShape::Type::Ring;
    s.center = size * 0.5f;
    // The largest circle that fits: a sprite of 64 x 32 gets center (32, 16) and radius 16.
    s.radius = std::min(size.x, size.y) * 0.5f;
    if (!r.Vec2(j.center, "center", s.center)) return false;
    r.Number(j.radius, "radius", s.radius);
    if (s.radius < 0) return r.Fail("radius", "must not be negative");
    if (s.type == SpriteShape::Type::Ring) {
      // A ring has no natural default thickness, so the field is required.
      if (!r.Number(j.thickness, "thickness", s.thickness, true)) return false;
      if (s.thickness <= 0) return r.Fail("thickness", "must be positive");
    }
    return true;
  }
  if (t == "line") {
    s.type = SpriteShape::Type::Line;
    if (!r.Vec2(j.from, "from", s.from, true) || !r.Vec2(j.to, "to", s.to, true) ||
        !r.Number(j.width, "width", s.lineWidth, true))
      return false;
    if (s.lineWidth <= 0) return r.Fail("width", "must be positive");
    return true;
  }
  if (t == "polygon") {
    s.type = SpriteShape::Type::Polygon;
    const json* it = &j.points;
    // An absent field is null and not an array, so it fails here too.
    if (!it->is_array() || it->size() < 3)
      return r.Fail("points", "expected at least 3 points [[x, y], ...]");
    if (it->size() > kMaxPolygonPoints)
      return r.Fail("points", "more than " + std::to_string(kMaxPolygonPoints) + " points");
    for (const json& p : *it) {
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        return r.Fail("points", "expected [x, y] pairs");
      s.points.push_back({p[0].get<float>(), p[1].get<float>()});
    }
    return true;
  }
  return r.Fail("type",
                "unknown shape '" + t + "' (rect, roundedRect, circle, ring, line, polygon)");
}

}  // namespace

// Turns the text of a sprite file into a sprite. The border and scale are checked first, then the
// texture comes from the image or the shapes, and last the border is compared with the texture's
// real size, which is not known earlier.
SpritePtr Sprites::FromJsonText(const std::string& text, const std::string& name,
                                const std::string& folder, std::string& error) {
  SpriteFile j;
  std::vector<std::string> errors;
  bool read = ReadRecordText(text, name, j, errors, JsonLimits{16, 1024 * 1024});
  // The reader may succeed and still list errors; either case rejects the file, and the messages
  // are joined one per line.
  if (!read || !errors.empty()) {
    error.clear();
    for (auto& e : errors) error += (error.empty() ? "" : "\n") + e;
    return nullptr;
  }
  Reader top{name, error};
  Vector4 border{};
  if (const json* it = &j.border; !it->is_null()) {
    if (!it->is_array() || it->size() != 4) {
      top.Fail("border", "expected [left, bottom, right, top]");
      return nullptr;
    }
    float f[4];
    for (size_t i = 0; i < 4; ++i) {
      if (!(*it)[i].is_number() || (*it)[i].get<float>() < 0) {
        top.Fail("border", "expected four numbers of 0 or more");
        return nullptr;
      }
      f[i] = (*it)[i].get<float>();
    }
    // The order is left, bottom, right, top, so x and z belong to the width and y and w to the
    // height.
    border = {f[0], f[1], f[2], f[3]};
  }
  float ppu = j.pixelsPerUnit;
  if (ppu <= 0) {
    top.Fail("pixelsPerUnit", "must be positive");
    return nullptr;
  }

  UITexturePtr tex;
  if (const json* img = &j.image; !img->is_null()) {
    if (!img->is_string() || img->get<std::string>().empty()) {
      top.Fail("image", "expected a PNG file name");
      return nullptr;
    }
    std::filesystem::path rel(img->get<std::string>());
    bool escapes = rel.is_absolute();
    // A ".." anywhere in the name is refused, even in "a/../b.png", which would end in the folder
    // again.
    for (auto& part : rel) escapes = escapes || part == "..";
    if (escapes) {
      top.Fail("image", "'" + rel.string() + "' leaves the sprite's folder");
      return nullptr;
    }
    std::vector<uint8_t> bytes;
    std::string file = folder + "/" + rel.string();
    if (!ReadFile(file, kMaxPngBytes, bytes, error)) {
      // ReadFile names only the image, so the sprite file that asked for it is added in front.
      error = name + ": " + error;
      return nullptr;
    }
    tex = DecodePng(bytes, file, error);
    if (!tex) return nullptr;
  } else {
    Vector2 size{64, 64};
    if (const json* it = &j.size; !it->is_null()) {
      // A number written as 64.0 counts as a float in the JSON library and is refused.
      if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
          !(*it)[1].is_number_integer()) {
        top.Fail("size", "expected [width, height] in whole pixels");
        return nullptr;
      }
      // Read as 64 bits so that a side such as 5000000000 reaches the range check unshortened.
      int64_t w = (*it)[0].get<int64_t>(), h = (*it)[1].get<int64_t>();
      if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        top.Fail("size", "each side must be 1 to " + std::to_string(kMaxSide));
        return nullptr;
      }
      size = {float(w), float(h)};
    }
    const std::vector<SpriteShapeFile>* shapes = &j.shapes;
    if (shapes->empty()) {
      top.Fail("shapes", "expected a non-empty array of shapes (or an \"image\")");
      return nullptr;
    }
    if (shapes->size() > kMaxShapes) {
      top.Fail("shapes", "more than " + std::to_string(kMaxShapes) + " shapes");
      return nullptr;
    }
    std::vector<SpriteShape> list;
    for (size_t i = 0; i < shapes->size(); ++i) {
      SpriteShape s;
      // The index goes into the message, so a fault in the third shape is reported at shapes[2].
      if (!ParseShape((*shapes)[i], size, s,
                      Reader{name + ": shapes[" + std::to_string(i) + "]", error}))
        return nullptr;
      list.push_back(std::move(s));
    }
    tex = std::make_shared<UITexture>(int(size.x), int(size.y));
    // Shapes are handed over in file order.
    RasterizeShapes(list, *tex);
  }
  // Opposite borders may touch but not overlap: on an image 64 wide, 40 left and 24 right pass,
  // while 40 and 30 add up to 70 and fail.
  if (border.x + border.z > float(tex->width()) || border.y + border.w > float(tex->height())) {
    top.Fail("border", "wider than the image (" + std::to_string(tex->width()) + " x " +
                           std::to_string(tex->height()) + ")");
    return nullptr;
  }
  return Create(tex, border, ppu);
}

namespace {
// Sprites already loaded, keyed by the path that was asked for and not by the file found. Its
// shared pointers keep them alive while they stay in the map.
struct SpriteCache {
  std::map<std::string, SpritePtr> byPath;
};
}  // namespace

// For callers that want no error string: a failure is logged and gives null.
SpritePtr Sprites::Load(const std::string& path) {
  std::string error;
  SpritePtr out;
  if (!AssetTraits<SpritePtr>::Load(path, out, error)) {
    Log::Error("Sprites: " + error);
    return nullptr;
  }
  return out;
}

// Finds or loads the sprite for a path. A JSON description takes precedence, and a PNG of the same
// name is tried only when there is none.
bool AssetTraits<SpritePtr>::Load(const std::string& path, SpritePtr& out, std::string& error) {
  Runtime& rt = Runtime::Current();
  auto& cache = rt.Global<SpriteCache>().byPath;
  if (auto it = cache.find(path); it != cache.end()) {
    // Callers asking for the same path share one sprite object.
    out = it->second;
    return true;
  }
  std::string jsonFile;
  if (!rt.resources().ResolvePath(path, jsonFile, error)) return false;
  // Image names in the description are looked up relative to this folder.
  std::string folder = std::filesystem::path(jsonFile).parent_path().string();
  SpritePtr sprite;
  if (std::filesystem::is_regular_file(jsonFile)) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(jsonFile, 1024 * 1024, bytes, error)) return false;
    sprite =
        Sprites::FromJsonText(std::string(bytes.begin(), bytes.end()), jsonFile, folder, error);
  } else {
    // Swaps an ending of five characters: "ui/panel.json" becomes "ui/panel.png".
    std::string png = jsonFile.substr(0, jsonFile.size() - 5) + ".png";
    if (!std::filesystem::is_regular_file(png)) {
      error = "no sprite at '" + path + "' (" + jsonFile + " or .png)";
      return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(png, kMaxPngBytes, bytes, error)) return false;
    if (UITexturePtr tex = Sprites::DecodePng(bytes, png, error)) sprite = Sprites::Create(tex);
  }
  // The step that failed has already filled in error.
  if (!sprite) return false;
  // The path is set on a copy of the sprite. The copy shares the texture, so no pixels are
  // duplicated.
  auto named = std::make_shared<Sprite>(*sprite);
  named->path = path;
  // Stored only after success, so a path that failed is tried again on the next request.
  cache[path] = named;
  out = named;
  return true;
}

}  // namespace engine
