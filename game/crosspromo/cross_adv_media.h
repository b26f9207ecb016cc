#pragma once
// What the cross-promotion client does with outside input before it trusts it: the feed
// address built from a setting, the name a downloaded file is stored under, and the
// decoding of advert images.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/ui_texture.h"

namespace crosspromo {

// Longest stored file name, in bytes.
inline constexpr size_t kMaxFileNameBytes = 120;
// Largest image accepted: each side and the pixel count (checked from the header, before
// any pixel is decoded).
inline constexpr int kMaxImageSide = 2048;
inline constexpr int64_t kMaxImagePixels = 2048 * 1024;

// Percent-encodes everything but RFC 3986's unreserved characters.
std::string EscapeQueryValue(const std::string& value);

// The feed request: `<service>/api/v1/adv-cross?bundle=<bundle>&platform=<platform>`,
// both values escaped. `service` is the setting's base address (scheme, host, optional
// port and path prefix; a trailing '/' is dropped). Nothing (with the reason) when the
// service is empty, has a query or fragment, or is no http/https address.
std::optional<std::string> BuildFeedUrl(const std::string& service, const std::string& bundle,
                                        const std::string& platform, std::string& error);

// The name a media URL is stored under: the last '/'-separated segment of its path (query
// and fragment dropped), percent-decoded, with every character other than letters,
// digits, '.', '-' and '_' turned into '_'. Nothing (with the reason) when that segment
// is empty, holds a separator or a control character once decoded, starts with '.'
// (".", "..", hidden names), or is longer than kMaxFileNameBytes.
std::optional<std::string> SafeMediaFileName(const std::string& url, std::string& error);

// Decodes a PNG or JPEG (told by its first bytes, whatever the server called it) into a
// texture, bottom row first. Nothing (with the reason) for any other format, a picture
// past the size limit (from its header) or a file that does not decode.
engine::UITexturePtr DecodeAdvertImage(const std::string& bytes, std::string& error);

// Writes all bytes to `folder/name`, where `name` is a safe file name from above; false
// with the reason.
bool WriteCacheFile(const std::string& folder, const std::string& name, const void* data,
                    size_t size, std::string& path, std::string& error);

}  // namespace crosspromo
