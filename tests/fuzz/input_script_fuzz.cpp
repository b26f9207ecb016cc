// Input scripts from any text: parsed into events, or refused with a message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<app::ScriptEvent> events;
  std::string error;
  if (!app::ParseInputScript(text, "fuzz.json", events, error) && error.empty()) std::abort();
  return 0;
}
