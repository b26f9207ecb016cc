#pragma once
// Shared pieces of the animation tests: a probe component with declared fields for clips
// to animate and declared methods for animation events to call, and a fresh runtime over
// the tests' own animation content (tests/fixtures/anim).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_world.h"
#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace anim_test {

// Every event call of every probe in this runtime, as "object:method".
struct EventLogLines {
  std::vector<std::string> lines;
};
inline std::vector<std::string>& EventLog() {
  return engine::Runtime::Current().Global<EventLogLines>().lines;
}

class AnimProbe : public engine::Behaviour {
 public:
  // Declared fields that clips animate.
  float alpha = 0;
  engine::Color tint = engine::Color::white();
  int32_t level = 0;

  // What the animation events did, in order.
  std::vector<std::string> calls;
  int lastArg = 0;

  void AttackEvent(int32_t arg) {
    Note("AttackEvent");
    lastArg = arg;
  }
  void Note(const std::string& what) {
    calls.push_back(what);
    EventLog().push_back(gameObject().name() + ":" + what);
  }
  void OnWave() { Note("OnWave"); }
  void Foot() { Note("Foot"); }
  void Breathe() { Note("Breathe"); }
  void Exhale() { Note("Exhale"); }
  void Shown() { Note("Shown"); }
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& c : calls) n += c == what ? 1 : 0;
    return n;
  }
};

class AnimTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("anim"))};

  engine::GameObject* Spawn(const std::string& templatePath) {
    engine::TemplatePtr t = engine::Resources::Load(templatePath);
    EXPECT_TRUE(t) << templatePath;
    return t ? engine::Instantiate(*t) : nullptr;
  }
};

}  // namespace anim_test
