// The animator: transitions on parameters, any-state transitions, layer weights,
// crossfades, animation events, root motion and override sets, on the fixture model
// "Hero" (Body, Body/Arm, LegL, LegR) driven by tests/fixtures/anim/Animators/Hero.json.

#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/anim/animator_override_controller.h"
#include "engine/content/template.h"
#include "engine/core/time.h"
#include "tests/support/anim_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using anim_test::AnimProbe;
using engine::Animator;
using engine::AnimatorOverrideController;
using engine::GameObject;
using engine::Vector3;

// One frame at 60 frames per second, so 60 steps make one second in the sums below.
constexpr float kFrame = 1.0f / 60.0f;

// Measures from the identity rotation, so it tells the distance from rest only for parts whose
// rest rotation is identity.
float AngleFromRest(const engine::Transform& t) {
  return engine::Quaternion::Angle(t.localRotation(), engine::Quaternion::identity());
}

}  // namespace

// An event receiver that fails.
class EventThrower : public engine::Component {
 public:
  // Throws on each call, so the test can count one logged error per fired event.
  void OnWave() { throw std::runtime_error("wave failed"); }
};
// Events find their receiver by method name, so OnWave has to be registered under that name to be
// called.
ENGINE_REGISTER_COMPONENT(EventThrower) { t.Method("OnWave", &EventThrower::OnWave); }

namespace {

class AnimatorTest : public anim_test::AnimTest {
 protected:
  void SetUp() override {
    hero = Spawn("Templates/HeroModel");
    ASSERT_TRUE(hero);
    animator = hero->GetComponent<Animator>();
    probe = hero->GetComponent<AnimProbe>();
    ASSERT_TRUE(animator && probe);
    // Asking for the layer count is the fallback when the animator does not report itself
    // initialized yet.
    ASSERT_TRUE(animator->isInitialized() || animator->layerCount() > 0);
  }
  std::string State(int layer = 0) { return animator->GetCurrentAnimatorStateInfo(layer).name; }
  engine::Transform& Part(const char* path) { return *hero->transform().Find(path); }
  // Runs n steps of one frame each by hand (no other frame work).
  void Steps(int n, float dt = kFrame) {
    // Calls the animator directly, so scripts, game time and the other objects stand still and the
    // elapsed time is exactly n * dt.
    for (int i = 0; i < n; ++i) animator->Step(dt);
  }

  GameObject* hero = nullptr;
  Animator* animator = nullptr;
  AnimProbe* probe = nullptr;
};

// Both layers start in their own default state, and a layer of weight 0 still has a current state.
// IsName also accepts the state name with its layer in front.
TEST_F(AnimatorTest, Load_FromTemplate_StartsInDefaultStatesWithLayerWeights) {
  EXPECT_EQ(animator->layerCount(), 2);
  EXPECT_EQ(State(0), "Idle");
  EXPECT_EQ(State(1), "Walk");
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);
  EXPECT_EQ(animator->GetLayerName(1), "Walk");
  EXPECT_EQ(animator->GetLayerIndex("Walk"), 1);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).loop);
}

TEST_F(AnimatorTest, Trigger_TakesTransitionAndIsConsumed) {
  // A few steps in Idle first, so the attack starts from a running state and not from the very
  // first step.
  Steps(3);
  animator->SetTrigger("attack");
  EXPECT_TRUE(animator->GetBool("attack"));  // set until a transition uses it
  // One step is enough to take the transition, and taking it clears the trigger.
  Steps(1);
  EXPECT_EQ(State(), "Attack");
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("Hit"));
  EXPECT_FALSE(animator->GetBool("attack"));
  // The attack ends on its exit time and goes back to idle; the trigger does not re-fire.
  Steps(40);
  EXPECT_EQ(State(), "Idle");
  EXPECT_EQ(probe->Count("AttackEvent"), 1);
  // The argument written with the event in the clip reaches the method.
  EXPECT_EQ(probe->lastArg, 7);
}

TEST_F(AnimatorTest, Trigger_NotUsedYet_StaysSetUntilResetTrigger) {
  // "Death" is only taken from any state; "attack" only from Idle. In Run, attack waits.
  animator->SetFloat("speedPercent", 1);
  Steps(1);
  ASSERT_EQ(State(), "Run");
  animator->SetTrigger("attack");
  Steps(5);
  EXPECT_EQ(State(), "Run");
  EXPECT_TRUE(animator->GetBool("attack"));
  // Cleared before the return to Idle; a trigger still waiting there would start the attack at
  // once.
  animator->ResetTrigger("attack");
  animator->SetFloat("speedPercent", 0);
  Steps(2);
  EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, AnyState_TriggerFromEveryState_NotIntoItselfAgain) {
  for (const char* from : {"Idle", "Run", "Attack"}) {
    // Puts the animator into each starting state directly, which also leads it out of the Death
    // state of the previous round.
    animator->Play(from);
    animator->SetTrigger("Death");
    Steps(1);
    EXPECT_EQ(State(), "Death") << "from " << from;
    EXPECT_FALSE(animator->GetBool("Death"));
  }
  // In Death already: the any-state transition does not restart it, the trigger waits.
  Steps(10);
  // Ten steps into Death the time is well above 0, so a restart would drop it below this value and
  // fail the comparison.
  float before = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  animator->SetTrigger("Death");
  Steps(1);
  EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
  EXPECT_TRUE(animator->GetBool("Death"));
}

TEST_F(AnimatorTest, LayerWeight_BlendsLayerOverBase) {
  struct Case {
    float weight;
    float legAngle;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 20.0f}, {1.0f, 40.0f}};
  for (const Case& c : cases) {
    animator->SetLayerWeight(1, c.weight);
    // A new weight shows in the pose only once a step has written it.
    Steps(1);
    EXPECT_NEAR(Part("LegL").localEulerAngles().x, c.legAngle, 0.05f) << "weight " << c.weight;
  }
  // The base layer always weighs 1.
  animator->SetLayerWeight(0, 0.25f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
  // Clamped.
  animator->SetLayerWeight(1, 3);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 1.0f);
}

TEST_F(AnimatorTest, LayerWeightZero_FiresNoEventsOfThatLayer) {
  // Two seconds at weight 0, long enough for the walk to pass its foot mark twice if the layer
  // were allowed to fire.
  Steps(120);
  EXPECT_EQ(probe->Count("Foot"), 0);
  animator->SetLayerWeight(1, 1);
  // A span of two whole loops contains the mark exactly twice wherever in the loop it begins, so
  // the count does not depend on what the layer's time did at weight 0.
  Steps(120);  // two more loops of the walk: a foot event in each
  EXPECT_EQ(probe->Count("Foot"), 2);
}

TEST_F(AnimatorTest, Pose_WritesTheStateClipAndFallsBackToRestForUnanimatedParts) {
  // Idle moves Body (rest y = 1) between 1 and 1.2; Run holds it at 0.8.
  Steps(30);  // half a loop of idle
  EXPECT_NEAR(Part("Body").localPosition().y, 1.2f, 1e-3f);
  animator->SetFloat("speedPercent", 0.5f);
  Steps(1);
  EXPECT_EQ(State(), "Run");
  // The state changes during the first step; the pose is checked after a second one, which runs
  // wholly in Run.
  Steps(1);
  EXPECT_NEAR(Part("Body").localPosition().y, 0.8f, 1e-4f);
  // The arm is animated by Attack only: in Run it is back at rest.
  EXPECT_NEAR(AngleFromRest(Part("Body/Arm")), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, ParameterTable_ConditionsDecideTheTransition) {
  struct Case {
    const char* type;
    const char* mode;
    float threshold;
    const char* set;  // "f:0.6", "i:3", "b:1"
    bool taken;
  } cases[] = {
      {"Float", "Greater", 0.5f, "f:0.6", true},
      {"Float", "Greater", 0.5f, "f:0.5", false},
      {"Float", "Less", 0.5f, "f:0.4", true},
      {"Float", "Less", 0.5f, "f:0.5", false},
      {"Int", "Equals", 3, "i:3", true},
      {"Int", "Equals", 3, "i:2", false},
      {"Int", "NotEqual", 3, "i:2", true},
      {"Int", "NotEqual", 3, "i:3", false},
      {"Int", "Greater", 3, "i:4", true},
      {"Int", "Less", 3, "i:3", false},
      {"Bool", "If", 0, "b:1", true},
      {"Bool", "If", 0, "b:0", false},
      {"Bool", "IfNot", 0, "b:0", true},
      {"Bool", "IfNot", 0, "b:1", false},
  };
  for (const Case& c : cases) {
    // The fade duration is 0, so the new state is the current one right after the step and not
    // merely the next one.
    std::string json = std::string(R"({"parameters": [{"name": "p", "type": ")") + c.type +
                       R"("}], "layers": [{"states": [
        {"name": "Start", "transitions": [{"to": "Hit", "duration": 0,
          "conditions": [{"parameter": "p", "mode": ")" +
                       c.mode + R"(", "threshold": )" + std::to_string(c.threshold) + R"(}]}]},
        {"name": "Hit"}]}]})";
    std::vector<std::string> errors;
    auto ctl = engine::AnimatorController::Parse(json, "case.json", errors);
    // The message tests for an empty list again, because the check can also fail on a null
    // controller with no error recorded.
    ASSERT_TRUE(ctl && errors.empty()) << (errors.empty() ? "" : errors[0]);
    GameObject* go = GameObject::Create("Subject");
    auto* a = go->AddComponent<Animator>();
    a->runtimeAnimatorController = ctl;
    std::string set = c.set;
    // Skips the type letter and the colon, so "f:0.6" becomes 0.6 and the letter alone picks the
    // setter.
    float v = std::stof(set.substr(2));
    if (set[0] == 'f') a->SetFloat("p", v);
    if (set[0] == 'i') a->SetInteger("p", int(v));
    if (set[0] == 'b') a->SetBool("p", v != 0);
    a->Step(kFrame);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, c.taken ? "Hit" : "Start")
        << c.type << " " << c.mode << " " << c.threshold << " with " << c.set;
  }
}

// The conditions of one transition are joined by "and": with moving set but speed still at its
// default the state stays, and it changes only once both hold.
TEST_F(AnimatorTest, Conditions_AllMustHold) {
  std::vector<std::string> errors;
  auto ctl = engine::AnimatorController::Parse(R"({
    "parameters": [{"name": "moving", "type": "Bool"}, {"name": "speed", "type": "Float"}],
    "layers": [{"states": [
      {"name": "Stand", "transitions": [{"to": "Sprint", "duration": 0, "conditions": [
        {"parameter": "moving", "mode": "If"}, {"parameter": "speed", "mode": "Greater", "threshold": 2}]}]},
      {"name": "Sprint"}]}]})",
                                               "and.json", errors);
  ASSERT_TRUE(ctl && errors.empty());
  auto* a = GameObject::Create("Runner")->AddComponent<Animator>();
  a->runtimeAnimatorController = ctl;
  a->SetBool("moving", true);
  a->Step(kFrame);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Stand");
  a->SetFloat("speed", 3);
  a->Step(kFrame);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Sprint");
}

// A repeated mistake on the same parameter is logged once, so three bad calls leave two warnings.
// This keeps a call made each frame from flooding the log.
TEST_F(AnimatorTest, Parameters_UnknownOrMistyped_WarnOnceAndChangeNothing) {
  engine::LogCapture cap;
  animator->SetFloat("nope", 1);
  animator->SetFloat("nope", 2);
  animator->SetFloat("isAttack", 1);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning,
                           "Animator on 'Hero': parameter 'nope' does not exist"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning,
                           "Animator on 'Hero': parameter 'isAttack' is a Bool, not a Float"));
  EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 2u);
  // The value 1 is not converted to true: a setter of the wrong type leaves the parameter alone.
  EXPECT_FALSE(animator->GetBool("isAttack"));
}

// The fade's own time begins after the step that triggers it, so the first 0.1 s does not count
// towards the 0.5 s.
TEST_F(AnimatorTest, Crossfade_BlendsTwoStatesOverItsDuration) {
  animator->runtimeAnimatorController = engine::AnimatorController::Load("Blend");
  animator->SetTrigger("go");
  animator->Step(0.1f);  // the transition starts at the end of this step
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).name, "B");
  animator->Step(0.25f);  // half of the 0.5 s fade
  // After 0.25 of 0.5 s both states weigh one half. Body lies at x = 0 in the first and at 1 in B,
  // which gives 0.5.
  EXPECT_NEAR(Part("Body").localPosition().x, 0.5f, 1e-4f);
  // The second quarter completes the fade exactly; from then on B is the current state and no
  // longer the next one.
  animator->Step(0.25f);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_EQ(State(), "B");
  EXPECT_NEAR(Part("Body").localPosition().x, 1.0f, 1e-5f);
}

TEST_F(AnimatorTest, Play_JumpsToStateAtNormalizedTime) {
  animator->Play("Run", -1, 0.5f);
  // Read without a step in between: Play changes the state at once.
  EXPECT_EQ(State(), "Run");
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);
  // The length is in seconds while the time above is a fraction of it, so 0.5 there stands for
  // 0.25 s into the clip.
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).length, 0.5f, 1e-6f);
  engine::LogCapture cap;
  // An unknown state is refused with a warning and the running state is kept.
  animator->Play("Nowhere");
  EXPECT_EQ(State(), "Run");
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning, "Animator on 'Hero': no state 'Nowhere'"));
}

// ---- events ---------------------------------------------------------------------------

class AnimatorEventTest : public AnimatorTest {
 protected:
  void SetUp() override {
    // The base has to run first, since it spawns the hero and sets the animator used on the next
    // line.
    AnimatorTest::SetUp();
    animator->runtimeAnimatorController = engine::AnimatorController::Load("Waver");
  }
};

// The mark is passed at 0.25, 1.25 and 2.25 s. Reaching it in steps of 1/60 s must neither miss it
// nor count it twice.
TEST_F(AnimatorEventTest, Event_FiresOncePerLoopAtFrameRate) {
  // Run through the frame loop: 3 s of a 1 s loop with an event at 0.25 s.
  rt.RunFrames(180);
  EXPECT_EQ(probe->Count("OnWave"), 3);
}

// One step may cover several loops and must fire once for each. A single step of 2.5 s passes
// 0.25, 1.25 and 2.25; a second one goes on to 5 s and adds 3.25 and 4.25, five in all.
TEST_F(AnimatorEventTest, Event_StepLongerThanTheLoop_FiresForEveryPass) {
  struct Case {
    float step;
    int steps;
    int expected;  // passes of 0.25 + k in (0, steps * step]
  } cases[] = {{2.5f, 1, 3}, {2.5f, 2, 5}, {0.75f, 4, 3}, {0.1f, 2, 0}};
  for (const Case& c : cases) {
    // Rewinds the state to 0 although it is already playing, and the calls are cleared after that,
    // so each row starts from nothing.
    animator->Play("Wave");
    probe->calls.clear();
    Steps(c.steps, c.step);
    EXPECT_EQ(probe->Count("OnWave"), c.expected) << c.steps << " x " << c.step << " s";
  }
}

TEST_F(AnimatorEventTest, Event_AtLoopStartAndEnd_EachOncePerWrap) {
  // Idle has events at 0 ("Breathe") and at its end, 1 s ("Exhale").
  animator->runtimeAnimatorController = engine::AnimatorController::Load("Hero");
  // 0.25 has an exact binary form, so eight steps add up to precisely 2 s and the last one ends
  // right on the wrap.
  Steps(8, 0.25f);                        // exactly two loops
  EXPECT_EQ(probe->Count("Breathe"), 3);  // at 0, 1 and 2 s
  EXPECT_EQ(probe->Count("Exhale"), 2);   // at 1 and 2 s
  // At a wrap both lie at the same instant and fire in the clip's event order.
  std::vector<std::string> expected = {"Breathe", "Breathe", "Exhale", "Breathe", "Exhale"};
  EXPECT_EQ(probe->calls, expected);
}

// The exception is caught around the event and logged, so it neither leaves Step nor stops the
// clip.
TEST_F(AnimatorEventTest, Event_HandlerThrows_IsLoggedAndPlaybackGoesOn) {
  GameObject* go = GameObject::Create("Thrower");
  go->AddComponent<EventThrower>();
  auto* a = go->AddComponent<Animator>();
  a->runtimeAnimatorController = engine::AnimatorController::Load("Waver");
  engine::LogCapture cap;
  // The steps end at 0.5 and 1.5 s and pass the marks at 0.25 and 1.25, which makes one error
  // each.
  a->Step(0.5f);
  a->Step(1.0f);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "std::runtime_error: wave failed"));
  // The full 1.5 s were played, so the time moved on in the very steps in which the handler threw.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-5f);
}

// The object has no component with the method the clip calls, and the event is reported instead of
// being dropped silently.
TEST_F(AnimatorEventTest, Event_NoReceiver_LogsTheObjectAndMethod) {
  auto* a = GameObject::Create("Bare")->AddComponent<Animator>();
  a->runtimeAnimatorController = engine::AnimatorController::Load("Waver");
  engine::LogCapture cap;
  a->Step(0.5f);
  EXPECT_TRUE(cap.ContainsSubstring("has no method 'OnWave'"));
}

// ---- root motion ----------------------------------------------------------------------

TEST_F(AnimatorTest, RootMotion_On_MovesTheObjectAlongItsFacing) {
  // The start is away from the origin and turned, so movement relative to the object can be told
  // from a position written directly.
  hero->transform().SetPosition({5, 0, 0});
  hero->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));  // facing +x
  animator->applyRootMotion = true;
  animator->SetTrigger("Death");
  Steps(1);
  ASSERT_EQ(State(), "Death");
  // 71 steps in all are about 1.18 s, so the clip has ended and the movement must stop at its full
  // distance.
  Steps(70);  // past the end of the 1 s clip
  Vector3 p = hero->transform().position();
  // The clip moves 2 along its own z. Turned by 90 degrees that points along x, so the hero ends
  // at 5 + 2 = 7.
  EXPECT_NEAR(p.x, 7.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  // The body still falls over as authored.
  EXPECT_NEAR(Part("Body").localEulerAngles().x, 90.0f, 0.1f);
  EXPECT_TRUE(animator->hasRootMotion());
}

// Without root motion the track is written straight to the local position. The starting x of 5 is
// overwritten with the clip's 0, and z ends at its 2.
TEST_F(AnimatorTest, RootMotion_Off_TrackMovesTheObjectDirectly) {
  hero->transform().SetPosition({5, 0, 0});
  animator->SetTrigger("Death");
  Steps(71);
  Vector3 p = hero->transform().localPosition();
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.z, 2.0f, 1e-4f);
}

// ---- override sets ---------------------------------------------------------------------

TEST_F(AnimatorTest, Override_SwapsClipByNameAndKeepsState) {
  // Keeps the condition for Run fulfilled, so that the steps below do not lead back to Idle.
  animator->SetFloat("speedPercent", 1);
  animator->Play("Run");
  Steps(7);
  float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // Wraps the controller already in use, with no replacements yet, so the states and parameters
  // stay the same.
  auto set = std::make_shared<AnimatorOverrideController>(animator->runtimeAnimatorController);
  animator->runtimeAnimatorController = set;
  EXPECT_EQ(State(), "Run");  // same state machine: the state and its time are kept
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t, 1e-6f);

  // Set back to 0 before the jump, or the animator would leave Idle again for Run.
  animator->SetFloat("speedPercent", 0);
  animator->Play("Idle");
  (*set)["Idle"] = engine::AnimationClip::Load("IdleAxe");
  // The set is changed while the animator is using it; the steps show that the new clip is picked
  // up without assigning the controller again.
  Steps(2);
  EXPECT_NEAR(Part("Body/Arm").localEulerAngles().z, 45.0f, 0.05f);
  EXPECT_NEAR(Part("Body").localPosition().y, 1.0f, 1e-5f);  // IdleAxe leaves the body at rest
  // Setting nothing plays the original again.
  (*set)["Idle"] = nullptr;
  // Together with the two steps before, this makes 30 steps or 0.5 s. Body at its highest point of
  // 1.2 proves that Idle kept its time through the change of clips.
  Steps(28);  // half a loop into Idle
  EXPECT_NEAR(AngleFromRest(Part("Body/Arm")), 0.0f, 0.05f);
  EXPECT_NEAR(Part("Body").localPosition().y, 1.2f, 1e-3f);
}

// Replacements are keyed by the name a clip gives itself, so an entry under its file name matches
// nothing.
TEST_F(AnimatorTest, Override_UsesTheClipsOwnNameNotItsFile) {
  // Attack.json names itself "Armature_danhgan".
  auto set = std::make_shared<AnimatorOverrideController>(animator->runtimeAnimatorController);
  animator->runtimeAnimatorController = set;
  (*set)["Attack"] = engine::AnimationClip::Load("Wave");  // not the clip's name: no effect
  (*set)["Armature_danhgan"] = engine::AnimationClip::Load("Wave");
  animator->SetTrigger("attack");
  // The state keeps its name and its transitions while the clip it plays, and so its length, comes
  // from the replacement.
  Steps(1);
  ASSERT_EQ(State(), "Attack");
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 1.0f);  // Wave's length
  // About half a second, past the mark at 0.25 s in Wave. Its event fires and that of the replaced
  // clip does not, so events follow the clip being played.
  Steps(30);
  EXPECT_EQ(probe->Count("OnWave"), 1);
  EXPECT_EQ(probe->Count("AttackEvent"), 0);
  auto overrides = set->GetOverrides();
  int replaced = 0;
  // The list also holds originals without a replacement, with an empty second part, so only the
  // filled ones are counted.
  for (auto& [original, replacement] : overrides) replaced += replacement ? 1 : 0;
  // One and not two: the entry under "Attack" left no replacement behind.
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(set->overridesCount(), 5);  // Idle, Run, Attack, Death, Walk
}

// An override set can be a file of its own, and Load accepts its name like that of a plain
// controller. The arm at 45 degrees shows the replaced Idle.
TEST_F(AnimatorTest, Override_FromContentFile_PlaysReplacement) {
  animator->runtimeAnimatorController = engine::AnimatorController::Load("HeroSkills");
  ASSERT_TRUE(animator->runtimeAnimatorController);
  Steps(2);
  EXPECT_EQ(State(), "Idle");
  EXPECT_NEAR(Part("Body/Arm").localEulerAngles().z, 45.0f, 0.05f);
}

TEST_F(AnimatorTest, Override_LiveCopyOfTheObject_SharesTheSet) {
  auto set = std::make_shared<AnimatorOverrideController>(animator->runtimeAnimatorController);
  animator->runtimeAnimatorController = set;
  // The copy is made from a live object and not from a template, so the set assigned in code has
  // to come along.
  GameObject* copy = engine::Instantiate(*hero);
  ASSERT_TRUE(copy);
  auto* other = copy->GetComponent<Animator>();
  ASSERT_TRUE(other);
  // Both animators point to the same set and not to equal ones, so a replacement made later is
  // seen by both.
  EXPECT_EQ(other->runtimeAnimatorController, animator->runtimeAnimatorController);
}

// The bound keeps a lookup, which goes from set to set, from growing without end. A set that is
// refused is thrown away and the chain stays as it was, so every later round fails against the
// same full chain.
TEST_F(AnimatorTest, Override_LongChainInCode_IsCutAtTheNestingBoundWithAnError) {
  engine::LogCapture cap;
  engine::RuntimeAnimatorControllerPtr chain = animator->runtimeAnimatorController;
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    auto set = std::make_shared<AnimatorOverrideController>();
    // Returns false when the wrap is refused, which is why the set is made empty first and not
    // given the chain in its constructor.
    if (set->SetRuntimeAnimatorController(chain))
      chain = set;
    else
      ++refused;
  }
  // As many rounds succeed as the bound allows: with 32 that leaves 19968 refused.
  EXPECT_EQ(refused, 20000 - AnimatorOverrideController::kMaxNesting);
  EXPECT_TRUE(cap.ContainsSubstring("would nest override sets more than 32 deep"));
  // The chain that stands still plays: every lookup walks it.
  animator->runtimeAnimatorController = chain;
  Steps(2);
  EXPECT_EQ(State(), "Idle");
}

// With outer around inner, letting inner wrap outer would close a ring: a lookup would never reach
// a real controller, and the shared pointers would keep each other alive.
TEST_F(AnimatorTest, Override_WrappingItself_IsRefused) {
  engine::LogCapture cap;
  auto inner = std::make_shared<AnimatorOverrideController>(animator->runtimeAnimatorController);
  auto outer = std::make_shared<AnimatorOverrideController>(inner);
  EXPECT_FALSE(inner->SetRuntimeAnimatorController(outer));
  // A refused call leaves the former base in place; the set does not end up empty.
  EXPECT_EQ(inner->runtimeAnimatorController(), animator->runtimeAnimatorController);
  EXPECT_TRUE(cap.ContainsSubstring("which contains this set"));
}

// The same bound applies to files that name one another, where it also limits how deep loading
// goes.
TEST(AnimatorOverrideFiles, LongChainOfFiles_IsCutAtTheNestingBoundWithAnError) {
  std::string dir = testing_support::MakeTempDir("override_chain");
  std::filesystem::create_directories(dir + "/Animators");
  const int files = 200;  // far past the bound; each names the next
  // Each file wraps the one with the next number. Loading stops long before the last, whose
  // successor is never written.
  for (int i = 0; i < files; ++i) {
    std::ofstream f(dir + "/Animators/Chain" + std::to_string(i) + ".json");
    f << R"({"controller": "Chain)" << i + 1 << R"(", "overrides": {}})";
  }
  engine::Runtime rt{testing_support::QuietOptions(dir)};
  engine::LogCapture cap;
  auto top = engine::AnimatorController::Load("Chain0");
  // The top set is still returned; only the part beyond the bound is cut off.
  ASSERT_TRUE(top);
  EXPECT_TRUE(
      cap.ContainsSubstring("'Animators/Chain32': override-set files nest more than 32 deep "
                            "(from 'Animators/Chain0')"));
  int depth = 0;
  // Follows the wrapped controllers until one is missing or is no override set. Chain0 to Chain31
  // make 32, and Chain32 is the one refused in the message.
  for (auto* c = dynamic_cast<const AnimatorOverrideController*>(top.get()); c;
       c = dynamic_cast<const AnimatorOverrideController*>(c->runtimeAnimatorController().get()))
    ++depth;
  EXPECT_EQ(depth, AnimatorOverrideController::kMaxNesting);
}

// Unlike an override set around the same controller, another state machine keeps nothing: state,
// pose and parameters all start afresh.
TEST_F(AnimatorTest, ControllerChange_ToAnotherStateMachine_RestoresRestPoseAndRestarts) {
  animator->SetFloat("speedPercent", 1);
  Steps(3);
  // Body must be away from its rest height first, or finding it at 1 afterwards would prove
  // nothing.
  ASSERT_NEAR(Part("Body").localPosition().y, 0.8f, 1e-4f);
  animator->runtimeAnimatorController = engine::AnimatorController::Load("Waver");
  EXPECT_EQ(State(), "Wave");
  EXPECT_NEAR(Part("Body").localPosition().y, 1.0f, 1e-5f);  // the template's rest pose
  EXPECT_EQ(animator->parameterCount(), 0);
}

// By default enabling returns to the default state. With the flag set, the state from before the
// object was switched off stays.
TEST_F(AnimatorTest, Reenable_StartsOverUnlessKeepingState) {
  struct Case {
    bool keep;
    const char* state;
  } cases[] = {{false, "Idle"}, {true, "Run"}};
  for (const Case& c : cases) {
    animator->keepAnimatorStateOnDisable = c.keep;
    // No step is taken after this, so no condition can move the animator out of Run and only the
    // switching off and on decides.
    animator->Play("Run");
    hero->SetActive(false);
    hero->SetActive(true);
    EXPECT_EQ(State(), c.state) << "keep " << c.keep;
  }
}

TEST_F(AnimatorTest, FrameLoop_StepsOnGameTimeAndStopsWithTimeScaleZero) {
  rt.RunFrames(30);
  float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // 30 frames are 0.5 s, half of the 1 s Idle clip.
  EXPECT_NEAR(t, 0.5f, 1e-4f);
  engine::Time::SetTimeScale(0);
  // Frames still run at time scale 0 but bring no game time, so the clip stands still.
  rt.RunFrames(30);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t, 1e-6f);
  // Unscaled time ignores the scale of 0, so the next 30 frames add another half loop and end at
  // 1.0. The time is not wrapped: it counts loops.
  animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
  rt.RunFrames(30);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-4f);
  engine::Time::SetTimeScale(1);
  // Time is running again here, so only the disabled component can be what holds the clip at 1.0.
  animator->SetEnabled(false);
  rt.RunFrames(30);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-4f);
}

// The order must not depend on chance, such as where the objects lie in memory, or events of
// several animators would arrive differently from run to run.
TEST_F(AnimatorTest, UpdateOrder_FollowsCreation) {
  // Events of several animators in one frame arrive in the animators' creation order.
  std::vector<GameObject*> heroes = {hero};
  for (int i = 0; i < 3; ++i) heroes.push_back(Spawn("Templates/HeroModel"));
  for (size_t i = 0; i < heroes.size(); ++i) {
    heroes[i]->SetName("Hero" + std::to_string(i));
    // Swapped before the first frame runs; the Hero controller would otherwise log its start event
    // from Idle.
    heroes[i]->GetComponent<Animator>()->runtimeAnimatorController =
        engine::AnimatorController::Load("Waver");
  }
  // 20 frames are about 0.33 s, past the mark at 0.25 s and before the next one at 1.25 s.
  rt.RunFrames(20);  // one wave event each, in the same frame
  std::vector<std::string> expected = {"Hero0:OnWave", "Hero1:OnWave", "Hero2:OnWave",
                                       "Hero3:OnWave"};
  // The log is shared by all probes and kept in call order, so comparing the whole list checks
  // both the order and that nothing else fired.
  EXPECT_EQ(anim_test::EventLog(), expected);
}

}  // namespace
