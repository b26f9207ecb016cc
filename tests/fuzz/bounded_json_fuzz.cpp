// The bounded JSON reader on any bytes, under the default limits and under tight ones: it
// either parses or says why, and what it accepts is within the limits it was given.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/json/bounded_json.h"

namespace {

int Depth(const nlohmann::json& j) {
  int deepest = 0;
  if (j.is_structured())
    for (const nlohmann::json& child : j) deepest = std::max(deepest, Depth(child) + 1);
  return j.is_structured() && deepest == 0 ? 1 : deepest;
}

void Check(std::string_view text, const engine::JsonLimits& limits) {
  nlohmann::json out;
  std::string error;
  if (engine::ParseJsonBounded(text, out, error, limits, "fuzz")) {
    if (!error.empty() || Depth(out) > limits.maxDepth || text.size() > limits.maxBytes)
      std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, engine::JsonLimits{});
  Check(text, engine::JsonLimits{4, 256});
  return 0;
}
