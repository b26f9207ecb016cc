/*
 * Turns a setting, a media URL and downloaded bytes into a request address, a file name, a texture
 * and a cached file, checking the input on the way. The functions share no state: one that refuses
 * its input fills `error` and returns an empty optional, null or false. SafeMediaFileName yields
 * the kind of name WriteCacheFile expects, and WriteCacheFile still tests the resulting path
 * itself. DecodeAdvertImage works on bytes in memory and does not depend on the cache.
 */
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

// One pass, so a decoded '%' is not decoded again: "%2541" gives "%41". A malformed or cut-off
// escape such as "%zz" or a final "%4" is kept as it stands.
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

bool StartsWith(const std::string& s, const char* prefix) {
  // compare() clamps the range to the string's length, so a string shorter than the prefix is
  // simply unequal. The match is case-sensitive.
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::string EscapeQueryValue(const std::string& value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a signed byte from 0x80 up would be negative, and `c >> 4` would
  // index before kHex. A space becomes "%20", the byte 0xC3 "%C3".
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
  // The API path is appended to this text, so after a '?' or '#' it would land in the query or
  // fragment instead of the path.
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
  // The query goes first, so a '/' inside it cannot be taken for the last path separator. Decoding
  // comes after the split: "a%2Fb.png" stays one segment here and is refused below for the
  // separator it decodes to.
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
  // Tested on the decoded text, so "%2E%2E" is refused like "..".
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
    // One byte in, one byte out, so the length checked above still holds. "my%20pic.png" ends up
    // as "my_pic.png".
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
  // stb takes the length as an int, so a larger size would not survive the cast below.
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
  // Both limits count: 2048 x 1024 passes, while 2048 x 2048 has allowed sides but twice the
  // allowed pixels.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      int64_t(w) * int64_t(h) > kMaxImagePixels) {
    error = "the image is " + std::to_string(w) + " x " + std::to_string(h) +
            ", more than the game takes";
    return nullptr;
  }
  int dw = 0, dh = 0;
  // The final 4 asks stb for four channels whatever the file holds, which the row size below
  // relies on; `comp` still reports the file's own count.
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(
      stbi_load_from_memory(data, len, &dw, &dh, &comp, 4), &stbi_image_free);
  // The texture and the row copies are sized from the header, so a decode of another size would be
  // read with the wrong bounds.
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
  // ".." or "x/y" changes the parent path. "." keeps the parent but loses its file name in
  // normalisation, and an empty name would match an empty file name, hence the three tests.
  const fs::path target = (dir / name).lexically_normal();
  // One more check that the name stayed one segment inside the folder.
  if (name.empty() || target.parent_path() != dir || target.filename() != name) {
    error = "'" + name + "' would leave the cache folder";
    return false;
  }
  // Replaces an existing file. The folder is not created here, so a missing one ends in the error
  // below.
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
