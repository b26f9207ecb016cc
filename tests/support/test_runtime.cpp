#include "tests/support/test_runtime.h"

#include <stdlib.h>

#include <filesystem>

namespace testing_support {

std::string ContentDir() { return std::string(PARASITE_SOURCE_DIR) + "/content"; }

std::string GeneratedContentDir() { return std::string(PARASITE_BINARY_DIR) + "/content"; }

std::string FixtureDir(const std::string& name) {
  return std::string(PARASITE_SOURCE_DIR) + "/tests/fixtures/" + name;
}

std::string MakeTempDir(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("parasite-" + tag + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

engine::RuntimeOptions QuietOptions(const std::string& contentDir) {
  engine::RuntimeOptions o;
  o.contentDir = contentDir;
  o.generatedContentDirs = {GeneratedContentDir()};
  o.console = false;
  return o;
}

}  // namespace testing_support

// Leaks inside system libraries we do not own, suppressed for every test binary even when
// run outside ./test (which also passes tests/lsan.supp).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libEGL\nleak:libGLX\nleak:libgallium\nleak:libLLVM\n"
         "leak:libSDL2\nleak:libdbus\nleak:libX11\n";
}
