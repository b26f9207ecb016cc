// Clip and controller content: sampling, the pass rule of timed marks, and load errors that
// name the file and the place.

#include "engine/anim/animation_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/time_window.h"
#include "tests/support/anim_fixture.h"

namespace {

using engine::AnimationClip;

// Fixes the clip name to "Test" and the file to "Test.json", which is why the expected messages
// below open with "Test.json: ". Problems are collected in errors, apart from the returned
// pointer: a clip can come back together with errors.
std::shared_ptr<AnimationClip> ParseClip(const std::string& text,
                                         std::vector<std::string>& errors) {
  return AnimationClip::Parse(text, "Test", "Test.json", errors);
}

TEST(TimeWindowTest, CountPasses_Table) {
  struct Case {
    double at, period, prev, cur;
    bool start;
    int64_t passes;
  } cases[] = {
      {0.25, 1, 0, 0.2, true, 0},      // not reached yet
      {0.25, 1, 0.2, 0.25, false, 1},  // reached exactly
      {0.25, 1, 0.25, 0.3, false, 0},  // just passed: no second fire
      {0.25, 1, 0, 2.5, true, 3},      // a step over several loops
      {0, 1, 0, 0.1, true, 1},         // the start mark on the first step
      {0, 1, 0, 0.1, false, 0},        // ...but not on later steps from the same time
      {0, 1, 0.9, 1.0, false, 1},      // the start mark again at the wrap
      {1, 1, 0.9, 1.0, false, 1},      // the end mark at the same instant, once
      {1, 0, 0.9, 1.5, false, 1},      // a one-shot end mark
      {1, 0, 1.5, 2.5, false, 0},      // ...never again
      {0.5, 0, 0.5, 0.5, true, 1},     // a zero step right after a start at the mark
  };
  // Non-fatal checks let the table run to its end, and the printed interval tells which row
  // failed.
  for (const auto& c : cases)
    EXPECT_EQ(engine::CountPasses(c.at, c.period, {c.prev, c.cur, c.start}), c.passes)
        << "at " << c.at << " period " << c.period << " (" << c.prev << ", " << c.cur << "]";
}

// The four tracks cover the ways a value is interpolated. Rotation keys with three numbers are
// Euler angles and those with four are quaternions; a key may be written as a [time, value] pair
// or as an object with "time" and "value".
TEST(AnimationClipTest, Sample_LinearStepEulerAndQuaternion) {
  std::vector<std::string> errors;
  auto clip = ParseClip(R"({
    "length": 2,
    "tracks": [
      {"path": "A", "property": "position", "keys": [[0, [0, 0, 0]], [2, [2, 4, 6]]]},
      {"path": "A", "property": "scale", "interpolation": "step", "keys": [[0, [1, 1, 1]], [1, [2, 2, 2]]]},
      {"path": "A", "property": "rotation", "keys": [[0, [0, 0, 0]], [2, [0, 360, 0]]]},
      {"path": "B", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0, 1]}, {"time": 2, "value": [0, 0.7071068, 0, 0.7071068]}]}
    ]})",
                        errors);
  ASSERT_TRUE(clip);
  // The message after << is evaluated only when the check fails, so errors[0] is not read while
  // the list is empty.
  ASSERT_TRUE(errors.empty()) << errors[0];
  // Four floats hold the largest sample, a quaternion; position and scale are read from the
  // leading three.
  float v[4];
  clip->tracks()[0].Sample(0.5f, v);
  // 0.5 s is a quarter of the way from 0 to 2 s, so x is 2 * 0.25 = 0.5 and z is 6 * 0.25 = 1.5.
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(v[2], 1.5f);
  // A step track keeps the earlier key right up to the next key's time and takes the new value
  // exactly at it, so 0.99 s still gives 1 and 1.0 s gives 2.
  clip->tracks()[1].Sample(0.99f, v);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  clip->tracks()[1].Sample(1.0f, v);
  EXPECT_FLOAT_EQ(v[0], 2.0f);
  // Euler keys turn through every angle: half way is 180 degrees, not the short way round.
  clip->tracks()[2].Sample(1.0f, v);
  // The keys of this track are three angles, yet the sample is read as four quaternion components.
  // Turns of 0 and 360 degrees are the same orientation, so blending them as quaternions would
  // stand still; blending the angles first gives 180.
  engine::Quaternion half = engine::Quaternion(v[0], v[1], v[2], v[3]);
  EXPECT_NEAR(engine::Quaternion::Angle(half, engine::Quaternion::Euler(0, 180, 0)), 0.0f, 0.05f);
  // Quaternion keys interpolate spherically: half way of 90 degrees is 45.
  clip->tracks()[3].Sample(1.0f, v);
  // The second key, with y and w both 0.7071068, is a turn of 90 degrees about y, since the sine
  // and cosine of the half angle 45 are 0.7071068.
  engine::Quaternion q(v[0], v[1], v[2], v[3]);
  EXPECT_NEAR(engine::Quaternion::Angle(q, engine::Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);
  // Outside the keys the ends hold.
  clip->tracks()[0].Sample(5.0f, v);
  // 5 s lies past the last key at 2 s, so y stays at that key's 4 and is not extrapolated.
  EXPECT_FLOAT_EQ(v[1], 4.0f);
}

// Without a "length" the clip runs to the later of its last key and its last event. Here the last
// key is at 0.8 and the event at 1.25, so the length is 1.25.
TEST(AnimationClipTest, Length_DefaultsToLastKeyOrEvent_AndLoopTimeWraps) {
  std::vector<std::string> errors;
  auto clip = ParseClip(R"({"loop": true,
    "tracks": [{"path": "", "property": "position", "keys": [[0, [0, 0, 0]], [0.8, [0, 0, 1]]]}],
    "events": [{"time": 1.25, "function": "Late"}]})",
                        errors);
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->length(), 1.25f);
  // 2.5 s is exactly two loops of 1.25 s and wraps to 0, not to the clip's end; 1.5 s is 0.25 s
  // into the second loop.
  EXPECT_NEAR(clip->LocalTime(2.5), 0.0, 1e-6);
  EXPECT_NEAR(clip->LocalTime(1.5), 0.25, 1e-6);
  // Root motion of a looping clip keeps adding the net movement of each loop.
  EXPECT_EQ(clip->rootTrack(), 0);
  // Each loop moves z from 0 to 1, and the last key holds from 0.8 s to 1.25 s. Two complete loops
  // therefore give 2, although the local time is back at 0.
  EXPECT_NEAR(clip->RootPositionAt(2.5).z, 2.0f, 1e-5f);
}

// Bad content inside a readable clip is reported but does not cost the clip: each row of the table
// still yields an object. A null result is left for text that cannot be read as a clip file at
// all.
TEST(AnimationClipTest, BadContent_NamesFileTrackAndKey) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"tracks": [{"path": "A", "property": "position", "keys": [[1, [0, 0, 0]], [0.5, [1, 1, 1]]]}]})",
       "Test.json: tracks[0], keys[1]: key times must ascend"},
      {R"({"tracks": [{"path": "A", "property": "wobble", "keys": [[0, 1]]}]})",
       "Test.json: tracks[0]: unknown property 'wobble' (position, rotation, scale)"},
      {R"({"tracks": [{"path": "A", "property": "position", "keys": [[0, [1, 2]]]}]})",
       "Test.json: tracks[0]: position and scale keys are [x, y, z]"},
      {R"({"tracks": [{"path": "A", "component": "CanvasGroup", "keys": [[0, 1]]}]})",
       "Test.json: tracks[0]: a field track needs both 'component' and 'field'"},
      {R"({"events": [{"time": 0.1}]})",
       "Test.json: events[0]: 'function' names the method to call"},
      {R"({"length": 1, "events": [{"time": 3, "function": "Late"}]})",
       "Test.json: event 'Late': time 3.000000 is past the clip's end; moved to the end"},
      {R"({"lenght": 1})",
       "Test.json: engine::AnimationClipFile: unknown field 'lenght' of engine::AnimationClipFile"},
      {R"({"loop": true})", "Test.json: loop: a clip of length 0 cannot loop; playing it once"},
  };
  for (const auto& c : cases) {
    // The list is new for each row, so errors[0] belongs to the row being checked and not to an
    // earlier one.
    std::vector<std::string> errors;
    auto clip = ParseClip(c.text, errors);
    ASSERT_TRUE(clip) << c.text;
    ASSERT_FALSE(errors.empty()) << c.text;
    // Only the first error is compared, so a row may report further ones without failing.
    EXPECT_EQ(errors[0], c.error);
  }
  std::vector<std::string> errors;
  // The first text is valid JSON but an array where an object is needed; the second is an object
  // that is never closed.
  EXPECT_FALSE(ParseClip("[1, 2]", errors));
  EXPECT_FALSE(ParseClip("{", errors));
}

// Adds nothing to the shared fixture; the new name just groups these tests into their own suite.
class ContentLoadTest : public anim_test::AnimTest {};

// A faulty part of a controller is dropped by itself while the rest still loads, so the test
// checks both the logged messages and what is left in the graph.
TEST_F(ContentLoadTest, Controller_BadTransitions_AreReportedAndDropped) {
  // Must exist before Load, because the errors are logged while the file is being read.
  engine::LogCapture cap;
  auto ctl = engine::AnimatorController::Load("Broken");
  ASSERT_TRUE(ctl);
  // The messages carry the full path of the file, so the expected text is built from the fixture
  // folder at run time.
  const std::string file = testing_support::FixtureDir("anim") + "/Animators/Broken.json";
  const char* expected[] = {
      ": parameters[1]: unknown type 'Vector' (Float, Int, Bool or Trigger)",
      ": layer 'Base Layer', state 'Idle': AnimationClip: no clip at 'Animations/NoSuchClip'",
      ": layer 'Base Layer', state 'Idle', transitions[0]: 'to' names no state of the layer: "
      "'Nowhere'",
      ": layer 'Base Layer', state 'Idle', transitions[1], conditions[0]: unknown parameter "
      "'missing'; transition dropped",
      ": layer 'Base Layer', state 'Idle', transitions[2], conditions[0]: mode 'If' does not apply "
      "to parameter 'speed'",
      ": layer 'Base Layer', state 'Idle', transitions[3]: a transition needs conditions or an "
      "exit time; dropped",
  };
  for (const char* e : expected)
    EXPECT_TRUE(cap.ContainsSubstring(std::string("AnimatorController: ") + file + e)) << e;
  // Checked after the messages: none of the four faulty transitions may survive in the first
  // state, and the parameter of unknown type must not count among the parameters.
  const auto* graph = ctl->graph();
  ASSERT_TRUE(graph);
  ASSERT_EQ(graph->layers().size(), 1u);
  EXPECT_TRUE(graph->layers()[0].states[0].transitions.empty());
  EXPECT_EQ(graph->parameters().size(), 1u);
}

// A bare name and the same name with its folder lead to one cache entry.
TEST_F(ContentLoadTest, Assets_AreCachedPerRuntimeAndMissingOnesLogged) {
  auto a = engine::AnimationClip::Load("Idle");
  auto b = engine::AnimationClip::Load("Animations/Idle");
  EXPECT_TRUE(a);
  // Compares the pointers, so this holds only if both calls returned the same object and not two
  // equal clips.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->name(), "Idle");
  EXPECT_EQ(a->path(), "Animations/Idle");
  engine::LogCapture cap;
  // A missing clip gives null and a log entry that shows the path after the folder was added to
  // the bare name.
  EXPECT_FALSE(engine::AnimationClip::Load("Nope"));
  EXPECT_TRUE(cap.ContainsSubstring("AnimationClip: no clip at 'Animations/Nope'"));
  // A path that climbs out of the content folder is refused with its own message, not reported as
  // a missing clip.
  EXPECT_FALSE(engine::AnimationClip::Load("../secrets"));
  EXPECT_TRUE(cap.ContainsSubstring("leaves the content folder"));
}

// The clip cache belongs to a runtime. The first clip outlives its runtime through the shared
// pointer, and holding it also keeps its address in use, so different pointers really mean a
// second load.
TEST(ContentRuntimeTest, Assets_NewRuntime_LoadsAfresh) {
  engine::AnimationClipPtr first;
  {
    engine::Runtime rt(testing_support::QuietOptions(testing_support::FixtureDir("anim")));
    first = engine::AnimationClip::Load("Idle");
  }
  engine::Runtime rt(testing_support::QuietOptions(testing_support::FixtureDir("anim")));
  auto second = engine::AnimationClip::Load("Idle");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
}

}  // namespace

namespace {

// Every clip and controller the game ships loads without a single error.
TEST(ShippedAnimationContentTest, EveryFile_LoadsCleanly) {
  engine::Runtime rt(testing_support::QuietOptions());
  // Opened after the runtime has started, so the check for errors below covers the loads and not
  // the start-up.
  engine::LogCapture cap;
  int files = 0;
  for (const char* folder : {"Animations", "Animators"}) {
    // Only the files directly in each folder are visited; the iterator does not descend into
    // subfolders.
    for (auto& e :
         std::filesystem::directory_iterator(testing_support::ContentDir() + "/" + folder)) {
      if (e.path().extension() != ".json") continue;
      std::string path = std::string(folder) + "/" + e.path().stem().string();
      // One side is turned into a std::string because comparing two char pointers would compare
      // addresses, not text. Both loaders return different pointer types, hence the conversion to
      // bool.
      bool ok = folder == std::string("Animations") ? bool(engine::AnimationClip::Load(path))
                                                    : bool(engine::AnimatorController::Load(path));
      EXPECT_TRUE(ok) << path;
      ++files;
    }
  }
  // Keeps the test from passing on empty folders, where the loop would check nothing.
  EXPECT_GT(files, 10);
  // A non-null result is not enough, since faulty tracks or transitions are dropped with an error
  // while the asset still loads.
  for (auto& entry : cap.Entries()) EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
  // The names game code relies on.
  auto player = engine::AnimatorController::Load("Player");
  ASSERT_TRUE(player && player->graph());
  // FindParameter returns an index, so 0 is a valid find and a missing name shows as a negative
  // number.
  for (const char* p : {"speedPercent", "isAttack", "attack", "Death", "revive"})
    EXPECT_GE(player->graph()->FindParameter(std::string_view(p)), 0) << p;
  EXPECT_EQ(player->graph()->layers().size(), 2u);
  std::vector<std::string> names;
  // These are the names the clips carry, which may differ from their file names.
  for (auto& c : player->animationClips()) names.push_back(c->name());
  for (const char* n : {"Armature_idle2", "Armature_danhgan", "Armature_Fcan"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  auto enemy = engine::AnimatorController::Load("Enemy");
  ASSERT_TRUE(enemy && enemy->graph());
  for (const char* p : {"speedPercent", "Move", "Surprised", "attack", "Death", "isAttack", "can"})
    EXPECT_GE(enemy->graph()->FindParameter(std::string_view(p)), 0) << p;
  auto boss = engine::AnimatorController::Load("Boss");
  ASSERT_TRUE(boss && boss->graph());
  bool victory = false;
  for (auto& c : boss->animationClips()) victory = victory || c->name() == "Armature_victory1";
  EXPECT_TRUE(victory);
}

}  // namespace
