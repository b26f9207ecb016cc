#include "game/crosspromo/cross_adv_media.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace crosspromo {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A PNG's chunks, each checked to lie inside the file: stb_image sizes its buffer from a
// chunk's declared length before it reads the chunk, so a few hundred bytes claiming a
// huge IDAT would cost gigabytes.
struct PngChunks {
  std::string error;  // empty when every chunk fits
  std::string idat;   // the compressed picture: every IDAT chunk's bytes, joined
};

PngChunks ReadPngChunks(const unsigned char* data, size_t size) {
  PngChunks out;
  size_t at = 8;  // after the signature
  while (at < size) {
    if (size - at < 12) {
      out.error = "a PNG chunk is cut short";
      return out;
    }
    const uint32_t length = BigEndian32(data + at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    if (length > size - at - 12) {
      out.error = "PNG chunk '" + type + "' claims " + std::to_string(length) +
                  " bytes, past the end of the file";
      return out;
    }
    if (type == "IDAT") out.idat.append(reinterpret_cast<const char*>(data + at + 8), length);
    at += 12 + size_t(length);
    if (type == "IEND") break;
  }
  return out;
}

// True when the compressed picture inflates to more than a w x h PNG can hold. stb_image
// inflates into a buffer it keeps doubling, whatever the header says, so a small file of
// zeros compressed could cost gigabytes. The bound is generous: 8 bytes a pixel (16-bit
// RGBA) and the row filter bytes and rounding of the seven interlace passes.
bool InflatesPastThePicture(const std::string& idat, int w, int h) {
  const size_t bound = 8 * (size_t(w) + 8) * (size_t(h) + 8);
  const std::unique_ptr<char[]> out(new char[bound]);
  if (stbi_zlib_decode_buffer(out.get(), int(bound), idat.data(), int(idat.size())) >= 0)
    return false;
  const char* why = stbi_failure_reason();
  return why && std::strcmp(why, "output buffer limit") == 0;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::string EscapeQueryValue(const std::string& value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (Unreserved(c)) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> BuildFeedUrl(const std::string& service, const std::string& bundle,
                                        const std::string& platform, std::string& error) {
  if (service.empty()) {
    error = "crosspromo.feed is empty";
    return std::nullopt;
  }
  if (!StartsWith(service, "http://") && !StartsWith(service, "https://")) {
    error = "crosspromo.feed '" + service + "' is not an http or https address";
    return std::nullopt;
  }
  if (service.find_first_of("?#") != std::string::npos) {
    error = "crosspromo.feed '" + service + "' must not hold a query or fragment";
    return std::nullopt;
  }
  std::string base = service;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/api/v1/adv-cross?bundle=" + EscapeQueryValue(bundle) +
         "&platform=" + EscapeQueryValue(platform);
}

std::optional<std::string> SafeMediaFileName(const std::string& url, std::string& error) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t slash = path.rfind('/');
  const std::string raw = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string decoded = PercentDecode(raw);
  if (decoded.empty()) {
    error = "the URL ends in no file name";
    return std::nullopt;
  }
  if (decoded.size() > kMaxFileNameBytes) {
    error = "the file name is longer than " + std::to_string(kMaxFileNameBytes) + " bytes";
    return std::nullopt;
  }
  if (decoded[0] == '.') {
    error = "the file name '" + decoded + "' starts with '.'";
    return std::nullopt;
  }
  std::string name;
  for (unsigned char c : decoded) {
    if (c == '/' || c == '\\') {
      error = "the file name '" + decoded + "' holds a path separator";
      return std::nullopt;
    }
    if (c < 0x20 || c == 0x7f) {
      error = "the file name holds a control character";
      return std::nullopt;
    }
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    name += plain ? char(c) : '_';
  }
  return name;
}

engine::UITexturePtr DecodeAdvertImage(const std::string& bytes, std::string& error) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const bool png = bytes.size() >= 8 && std::memcmp(data, kPng, 8) == 0;
  const bool jpeg = bytes.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  if (!png && !jpeg) {
    error = "the image is neither PNG nor JPEG";
    return nullptr;
  }
  if (bytes.size() > size_t(INT32_MAX)) {
    error = "the image is too large";
    return nullptr;
  }
  const int len = int(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    error = std::string("the image header is broken (") + (png ? "PNG" : "JPEG") + ")";
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      int64_t(w) * int64_t(h) > kMaxImagePixels) {
    error = "the image is " + std::to_string(w) + " x " + std::to_string(h) +
            ", more than the game takes";
    return nullptr;
  }
  if (png) {
    PngChunks chunks = ReadPngChunks(data, bytes.size());
    if (chunks.error.empty() && InflatesPastThePicture(chunks.idat, w, h))
      chunks.error = "its picture data inflates past what " + std::to_string(w) + " x " +
                     std::to_string(h) + " pixels hold";
    if (!chunks.error.empty()) {
      error = "the image does not decode (" + chunks.error + ")";
      return nullptr;
    }
  }
  int dw = 0, dh = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(
      stbi_load_from_memory(data, len, &dw, &dh, &comp, 4), &stbi_image_free);
  if (!pixels || dw != w || dh != h) {
    const char* why = stbi_failure_reason();
    error = std::string("the image does not decode (") + (why ? why : "unknown") + ")";
    return nullptr;
  }
  auto tex = std::make_shared<engine::UITexture>(w, h);
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y)  // stb gives the top row first; the texture keeps the bottom first
    std::memcpy(tex->PixelAt(0, h - 1 - y), pixels.get() + size_t(y) * row, row);
  return tex;
}

bool WriteCacheFile(const std::string& folder, const std::string& name, const void* data,
                    size_t size, std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(folder).lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();  // "a/b/" is the folder "a/b"
  const fs::path target = (dir / name).lexically_normal();
  // One more check that the name stayed one segment inside the folder.
  if (name.empty() || target.parent_path() != dir || target.filename() != name) {
    error = "'" + name + "' would leave the cache folder";
    return false;
  }
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (out) out.write(static_cast<const char*>(data), std::streamsize(size));
  if (!out) {
    error = "cannot write '" + target.string() + "'";
    return false;
  }
  path = target.string();
  return true;
}

}  // namespace crosspromo
