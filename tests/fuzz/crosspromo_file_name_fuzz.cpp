// The name a downloaded medium is stored under, from any URL. A name it returns is one
// plain path segment: not empty, not hidden (so never "." or ".."), never ".." as a part
// of a path, no separator, no control character, only letters, digits, '.', '-' and '_',
// and within the length limit. Dots inside a name ("v1..2.png") are allowed: such a name
// is still one segment and names a file inside the cache folder. A refusal says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "game/crosspromo/cross_adv_media.h"

namespace {

bool Plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<std::string> name = crosspromo::SafeMediaFileName(url, error);
  if (!name) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (name->empty() || name->size() > crosspromo::kMaxFileNameBytes || (*name)[0] == '.')
    std::abort();
  for (unsigned char c : *name)
    if (!Plain(c)) std::abort();  // also rules out '/', '\\', ':' and control characters
  // As a path: exactly one element, itself, which normalising leaves alone.
  const std::filesystem::path asPath(*name);
  if (std::distance(asPath.begin(), asPath.end()) != 1 || asPath.filename() != *name ||
      asPath.lexically_normal() != asPath || asPath == "." || asPath == "..")
    std::abort();
  // Joined to a folder, it stays directly inside it.
  const std::filesystem::path joined = (std::filesystem::path("cache") / asPath).lexically_normal();
  if (joined.parent_path() != "cache" || joined.filename() != *name) std::abort();
  return 0;
}
