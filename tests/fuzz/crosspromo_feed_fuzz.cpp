// The cross-promotion feed (the service's answer, outside input) from any text. What it
// reads must survive being written and read again unchanged, and a refusal says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/crosspromo/cross_adv_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CrossAdvRespondModel model;
  std::string error;
  if (!ParseCrossAdvResponse(text, model, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (text.size() > kCrossAdvMaxFeedBytes) std::abort();
  const std::string written = model.ToString();
  CrossAdvRespondModel again;
  if (!ParseCrossAdvResponse(written, again, error) || again.ToString() != written) std::abort();
  return 0;
}
