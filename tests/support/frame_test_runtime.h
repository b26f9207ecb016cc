#pragma once
// Shared by the application frame's tests: a quiet runtime over the frame's fixture
// content (tests/fixtures/frame: an empty scene and a scene with a listener).

#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace frame_testing {

inline engine::RuntimeOptions FrameOptions() {
  return testing_support::QuietOptions(testing_support::FixtureDir("frame"));
}

// Loads the empty fixture scene. With a scene already loaded this unloads it first, which
// raises the scene-unloaded event.
inline void LoadEmptyScene(engine::Runtime& rt) { rt.scenes().LoadScene("Empty"); }

}  // namespace frame_testing
