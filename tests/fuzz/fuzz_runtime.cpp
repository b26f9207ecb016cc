/*
 * Builds a new engine runtime over the source tree's content folder, with console output off.
 */
#include "tests/fuzz/fuzz_runtime.h"

namespace fuzz_support {

std::unique_ptr<engine::Runtime> MakeRuntime() {
  engine::RuntimeOptions options;
  options.contentDir = PARASITE_SOURCE_DIR "/content";
  options.console = false;
  return std::make_unique<engine::Runtime>(options);
}

}  // namespace fuzz_support
