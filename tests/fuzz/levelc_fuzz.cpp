// The level compiler on any source text: read, checked and, when it passes, compiled.
// Whatever it compiles must be JSON with the map's root name.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/levelc/level_compiler.h"
#include "tools/levelc/level_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  levelc::LevelSource level;
  std::vector<levelc::Diagnostic> diagnostics;
  const bool read = levelc::ParseLevelSource(text, "fuzz.txt", level, diagnostics);
  if (!read) {
    if (diagnostics.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (!levelc::CheckLevel(level, diagnostics)) return 0;
  const std::string map = levelc::CompileLevel(level, 7);
  const nlohmann::json parsed = nlohmann::json::parse(map, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || parsed.value("name", "") != "Level 7")
    std::abort();
  return 0;
}
