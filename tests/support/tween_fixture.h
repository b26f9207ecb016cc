#pragma once
// Shared by the tween tests: a fresh quiet runtime per test and a recorder of callback
// events stamped with the frame they ran in.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "tests/support/test_runtime.h"

namespace engine {

class TweenFixture : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame();
  }
  // A callback that records "name@frame".
  std::function<void()> Rec(const std::string& name) {
    return [this, name] { events.push_back(name + "@" + std::to_string(Time::frameCount())); };
  }

  Runtime rt{testing_support::QuietOptions()};
  std::vector<std::string> events;
};

}  // namespace engine
