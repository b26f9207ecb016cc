// The designers' clip player: named clips that animate declared fields of components
// ("Show" fades a panel in), clip lengths by name, play/stop rules and events.

#include "engine/anim/animation.h"

#include <gtest/gtest.h>

#include "tests/support/anim_fixture.h"

namespace {

using anim_test::AnimProbe;
using engine::Animation;
using engine::GameObject;

// The player sits on the popup itself, while the fields its clips animate belong to the probe on
// the child "Panel". Both are looked up anew for each test from a freshly spawned template.
class AnimationTest : public anim_test::AnimTest {
 protected:
  void SetUp() override {
    popup = Spawn("Templates/Popup");
    // A fatal failure here makes the test body be skipped, so the tests use these pointers without
    // checking them again.
    ASSERT_TRUE(popup);
    player = popup->GetComponent<Animation>();
    panel = popup->transform().Find("Panel")->gameObject().GetComponent<AnimProbe>();
    ASSERT_TRUE(player && panel);
  }
  GameObject* popup = nullptr;
  Animation* player = nullptr;
  AnimProbe* panel = nullptr;
};

// An unknown name gives length 0, which a caller cannot tell apart from a clip that really has no
// length.
TEST_F(AnimationTest, ClipLength_ByName) {
  struct Case {
    const char* name;
    float length;
  } cases[] = {{"Show", 0.5f}, {"Hide", 0.3f}, {"Missing", 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(player->GetClipLength(c.name), c.length) << c.name;
  EXPECT_EQ(player->GetClipCount(), 2);
  ASSERT_TRUE(player->GetClip("Show"));
  EXPECT_FLOAT_EQ(player->GetClip("Show")->length(), 0.5f);
}

TEST_F(AnimationTest, Play_AnimatesDeclaredFieldsAndEndsOnTheLastPose) {
  ASSERT_TRUE(player->Play("Show"));
  // The first pose is written at once.
  EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
  // Play applies the pose at time 0 itself, before a frame has run; otherwise the panel would show
  // its old look for one frame.
  EXPECT_FLOAT_EQ(panel->gameObject().transform().localScale().x, 0.5f);
  rt.RunFrames(15);  // 0.25 s: half way
  EXPECT_NEAR(panel->alpha, 0.5f, 1e-3f);
  EXPECT_NEAR(panel->tint.g, 0.5f, 1e-3f);
  // Half way from 0.5 to 1 is 0.75, while alpha goes from 0 to 1 and stands at 0.5.
  EXPECT_NEAR(panel->gameObject().transform().localScale().y, 0.75f, 1e-3f);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(player->IsPlaying("Show"));
  // 31 frames make about 0.517 s, just past the 0.5 s clip, so the last step overshoots and must
  // still land on the end pose.
  rt.RunFrames(16);
  EXPECT_FLOAT_EQ(panel->alpha, 1.0f);  // exactly the end value
  EXPECT_EQ(panel->tint, engine::Color::white());
  EXPECT_FALSE(player->isPlaying());
  // The event at the clip's very end fires once, on the player's own object.
  auto* root = popup->GetComponent<AnimProbe>();
  EXPECT_EQ(root->Count("Shown"), 1);
  EXPECT_EQ(panel->Count("Shown"), 0);
  // Another half second, a whole clip length, shows that a finished clip does not pass its end
  // event again.
  rt.RunFrames(30);
  EXPECT_EQ(root->Count("Shown"), 1);
}

TEST_F(AnimationTest, AddClip_RegistersUnderAnotherName) {
  // What a closable panel does with its show and hide clips.
  player->AddClip(engine::AnimationClip::Load("Hide"), "Close");
  EXPECT_FLOAT_EQ(player->GetClipLength("Close"), 0.3f);
  // Set by hand so the starting value is known before the fade-out begins.
  panel->alpha = 1;
  ASSERT_TRUE(player->Play("Close"));
  rt.RunFrames(12);  // 0.2 s: the step key has switched to 3
  // The fade runs from 1 to 0 in 0.3 s, so after 0.2 s one third is left.
  EXPECT_NEAR(panel->alpha, 1.0f / 3.0f, 1e-3f);
  EXPECT_EQ(panel->level, 3);
  rt.RunFrames(10);
  EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
  EXPECT_FALSE(player->IsPlaying("Close"));
}

// The frame count brackets the key at 0.2 s: eleven frames end before it and the twelfth reaches
// it.
TEST_F(AnimationTest, StepInterpolation_HoldsUntilTheNextKey) {
  ASSERT_TRUE(player->Play("Hide"));
  rt.RunFrames(11);  // 0.183 s
  EXPECT_EQ(panel->level, 1);
  rt.RunFrames(1);  // 0.2 s
  EXPECT_EQ(panel->level, 3);
}

TEST_F(AnimationTest, Play_SameClipAgain_DoesNotRewind_OtherClipReplaces) {
  player->Play("Show");
  rt.RunFrames(15);
  player->Play("Show");
  // 15 frames are 0.25 s; a rewind by the second Play would show 0 here.
  EXPECT_NEAR(player->time(), 0.25, 1e-4);
  player->Play("Hide");
  EXPECT_TRUE(player->IsPlaying("Hide"));
  EXPECT_FALSE(player->IsPlaying("Show"));
  EXPECT_FLOAT_EQ(panel->alpha, 1.0f);  // Hide's first pose
}

TEST_F(AnimationTest, Stop_LeavesThePose) {
  player->Play("Show");
  rt.RunFrames(15);
  // Taken in the middle of the fade, so both a jump to the end and a return to the start would
  // change it.
  float alpha = panel->alpha;
  player->Stop();
  rt.RunFrames(15);
  EXPECT_FLOAT_EQ(panel->alpha, alpha);
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(AnimationTest, Play_UnknownName_WarnsAndPlaysNothing) {
  engine::LogCapture cap;
  EXPECT_FALSE(player->Play("Sparkle"));
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Warning, "Animation on 'Popup': no clip named 'Sparkle'"));
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(AnimationTest, PlayAutomatically_PlaysDefaultClipWhenEnabled) {
  GameObject* go = GameObject::Create("Auto");
  // The object stays inactive while it is put together, because the default clip starts on
  // enabling and needs both the clip and the child "Panel" by then.
  go->SetActive(false);
  GameObject* child = GameObject::Create("Panel", &go->transform());
  auto* probe = child->AddComponent<AnimProbe>();
  auto* a = go->AddComponent<Animation>();
  a->clip = engine::AnimationClip::Load("Show");
  go->SetActive(true);
  EXPECT_TRUE(a->IsPlaying("Show"));
  // 40 frames are about 0.67 s, longer than the clip, so the panel has reached its end value
  // before the restart is tried.
  rt.RunFrames(40);
  EXPECT_FLOAT_EQ(probe->alpha, 1.0f);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(a->IsPlaying("Show"));  // again from the start
  EXPECT_FLOAT_EQ(probe->alpha, 0.0f);
}

// A track that finds no target is left out with a warning naming the object, the clip and the
// track; Play still succeeds.
TEST_F(AnimationTest, Track_ToMissingPartOrField_WarnsAndAnimatesTheRest) {
  GameObject* go = GameObject::Create("NoPanel");
  auto* a = go->AddComponent<Animation>();
  a->AddClip(engine::AnimationClip::Load("Show"), "Show");
  engine::LogCapture cap;
  EXPECT_TRUE(a->Play("Show"));
  EXPECT_TRUE(cap.ContainsSubstring(
      "Animation on 'NoPanel': clip 'Show', track 'Panel|AnimProbe.alpha': no part 'Panel'"));
}

}  // namespace
