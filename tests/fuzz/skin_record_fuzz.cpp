// The saved skin record from any text. What it reads must survive being written and read
// again unchanged (the shop writes the record back whole), and a refusal says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/json/record_json.h"
#include "game/core/data/skin_record_reader.h"
#include "tests/fuzz/fuzz_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<engine::Runtime> rt = fuzz_support::MakeRuntime();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SkinRecordRead read = ReadSkinRecord(text);
  if (!read.isRecord) {
    if (read.error.empty()) std::abort();
    return 0;
  }
  const std::string written = engine::ToJson(read.record);
  const SkinRecordRead again = ReadSkinRecord(written);
  if (!again.isRecord || !again.dropped.empty() || engine::ToJson(again.record) != written)
    std::abort();
  return 0;
}
