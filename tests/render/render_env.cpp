// Set-up shared by the tests that draw through a real GL context.

#include <stdlib.h>

#include <gtest/gtest.h>

// llvmpipe's JIT keeps a few process-lifetime allocations in generated code, which
// LeakSanitizer reports as an unknown module that no suppression can name: leak checking
// is off in this executable only. (An ASAN_OPTIONS in the environment still wins.)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class RenderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A real GL context without a display; the portable GL 3.3 subset; no shader cache
    // written into the home folder.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RenderEnvironment);

}  // namespace
