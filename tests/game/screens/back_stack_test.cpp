// The back stack through the real frame: panels pushing themselves when shown, the back key
// closing the top one (hide clip at once, deactivation after the real-time wait), the
// out-of-order close, modal panels, the locked scene, and the empty-stack callback; then
// the framework dialogs' drawing order and pop-in.

#include "game/screens/back_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/screens/base_dialog.h"
#include "tests/support/ui_fixture.h"

namespace {

// Counts the back presses that reach the scene itself instead of being used up by a panel.
class CountingScene : public BaseScene {
 public:
  int backs = 0;
  void OnBaseBack() override { ++backs; }
};

// Both keys hold the same scale, so the clip has a length but changes nothing on screen. A length
// of 0.25 is written into the text as 0.250000, once as the clip length and once as the time of
// the last key.
engine::AnimationClipPtr Clip(const std::string& name, float length) {
  std::vector<std::string> errors;
  const std::string text =
      R"({"length": )" + std::to_string(length) +
      R"(, "tracks": [{"path": "", "property": "scale", "keys": [[0, [1, 1, 1]], [)" +
      std::to_string(length) + R"(, [1, 1, 1]]]}]})";
  auto clip = engine::AnimationClip::Parse(text, name, name, errors);
  EXPECT_TRUE(errors.empty());
  return clip;
}

class BackStackTest : public engine::uitest::UIFixture {
 protected:
  BackStackTest() {
    scene_ = engine::GameObject::Create("MenuScene")->AddComponent<CountingScene>();
    // The callback is reached through the class, not through scene_, and it captures this fixture,
    // so each test's constructor has to install its own.
    BaseScene::actionStackEmty() = [this] { ++emptied_; };
    rt.Frame();
  }

  // A hidden panel with show and hide clips, waiting `wait` real seconds when closing.
  BackObj* MakePanel(const std::string& name, float wait = 0.5f) {
    engine::GameObject* go = engine::GameObject::Create(name);
    // Switched off before the panel is added, so the clips, the wait and whatever a test changes
    // are in place before ShowStack.
    go->SetActive(false);
    go->AddComponent<engine::Animation>();
    BackObj* panel = go->AddComponent<BackObj>();
    panel->popUpShow = Clip("Show", 0.25f);
    panel->popUpHide = Clip("Hide", 0.5f);
    panel->timeAnimClose = wait;
    return panel;
  }
  // Runs one frame after showing, so callers can check the stack and the playing clip straight
  // away.
  BackObj* Open(BackObj* panel) {
    panel->ShowStack();
    rt.Frame();
    return panel;
  }
  // Press and release take a frame each, so two calls in a row count as two separate presses.
  // These two frames also count towards the wait of a panel that the press closes.
  void Back() {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::KeyDown;
    e.key = engine::KeyCode::Escape;
    engine::Input::State().Queue(e);
    rt.Frame();
    e.type = engine::InputEvent::Type::KeyUp;
    engine::Input::State().Queue(e);
    rt.Frame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame();
  }
  static size_t Depth() { return BaseScene::backObjs().size(); }

  CountingScene* scene_ = nullptr;
  int emptied_ = 0;
};

TEST_F(BackStackTest, BackKeyClosesTheLastOpenedPanelThenTheFirstThenRunsOnBaseBack) {
  BackObj* a = Open(MakePanel("A"));
  BackObj* b = Open(MakePanel("B"));
  ASSERT_EQ(Depth(), 2u);
  EXPECT_TRUE(b->animPopUp->IsPlaying("Show"));
  EXPECT_EQ(b->nameClips, (std::vector<std::string>{"Show", "Hide"}));

  Back();
  EXPECT_EQ(Depth(), 1u) << "B leaves the stack as soon as it starts closing";
  EXPECT_TRUE(b->animPopUp->IsPlaying("Hide"));
  EXPECT_TRUE(b->gameObject().activeSelf()) << "still visible while its hide clip plays";
  // Back has already run two frames, so this makes 32, against the 30 of a 0.5 s wait.
  Frames(30);  // the half second of real time, even with the game paused
  EXPECT_FALSE(b->gameObject().activeSelf());
  EXPECT_TRUE(a->gameObject().activeSelf());
  EXPECT_EQ(emptied_, 0);

  Back();
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(emptied_, 1) << "the last pop runs the empty-stack callback once";
  Frames(31);
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_EQ(scene_->backs, 0);

  // With no panel left, the key falls through to the scene's own handler.
  Back();
  EXPECT_EQ(scene_->backs, 1);
  EXPECT_EQ(emptied_, 1) << "popping nothing runs nothing";
  BaseScene::Remove();
  EXPECT_EQ(emptied_, 1);
}

TEST_F(BackStackTest, WaitRunsOnRealTimeWhileTheGameIsPaused) {
  BackObj* a = Open(MakePanel("A", 0.25f));
  engine::Time::SetTimeScale(0);
  a->DoOff();
  // A wait of 0.25 s is 15 frames, with one over. At time scale zero a wait on game time would not
  // end at all.
  Frames(16);
  EXPECT_FALSE(a->gameObject().activeSelf());
  // The scale belongs to the Time class rather than to this test's objects, so it is put back by
  // hand.
  engine::Time::SetTimeScale(1);
}

TEST_F(BackStackTest, ClosingTheLowerPanelFirstPopsTheUpperEntry) {
  BackObj* a = Open(MakePanel("A"));
  BackObj* b = Open(MakePanel("B"));
  // Closing pops the top entry whichever panel asked for it, so [A, B] becomes [A] although A is
  // the one going away. Stack entries and visible panels can therefore disagree.
  a->DoOff();  // A's own close button
  ASSERT_EQ(Depth(), 1u);
  EXPECT_EQ(BaseScene::backObjs().back().get(), a) << "B's entry went, A's stays on top";
  Frames(31);
  EXPECT_FALSE(a->gameObject().activeSelf());

  // The key goes to the top entry, A, which is already inactive, so nothing is popped. B stays
  // visible but cannot be reached by the key.
  Back();  // DoOff on the inactive A: ignored
  EXPECT_EQ(Depth(), 1u);
  EXPECT_TRUE(b->gameObject().activeSelf());
  EXPECT_EQ(scene_->backs, 0);

  b->DoOff();  // B's own button pops A's entry
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(emptied_, 1);
}

TEST_F(BackStackTest, PanelThatDisallowsBackSwallowsTheKey) {
  Open(MakePanel("A"));
  BackObj* modal = MakePanel("Modal");
  modal->allowBack = false;
  Open(modal);
  // Two presses, so that neither the modal panel nor A beneath it closes, even on a repeat.
  Back();
  Back();
  EXPECT_EQ(Depth(), 2u);
  EXPECT_TRUE(modal->gameObject().activeSelf());
  EXPECT_FALSE(modal->animPopUp->IsPlaying("Hide"));
}

TEST_F(BackStackTest, LockedSceneIgnoresTheBackKey) {
  scene_->isLockEscape = true;
  BackObj* a = Open(MakePanel("A"));
  Back();
  EXPECT_EQ(Depth(), 1u);
  EXPECT_TRUE(a->gameObject().activeSelf());
  a->DoOffNotDelay();
  EXPECT_FALSE(a->gameObject().activeSelf()) << "closing at once needs no wait";
  // With the panel gone, the lock still keeps the key from OnBaseBack.
  Back();
  EXPECT_EQ(scene_->backs, 0);
}

TEST_F(BackStackTest, CloseButtonAndOneShotDelegates) {
  BackObj* a = MakePanel("A");
  engine::GameObject* btnGo = engine::GameObject::Create("Close");
  a->closeBtn = btnGo->AddComponent<engine::Button>();
  int shown = 0, hidden = 0, closing = 0;
  // The show and hide delegates are used up by the first round, while actionDoOff stays set. Two
  // rounds, one closed by the button and one by DoOff, therefore give counts of 1, 1 and 2.
  a->delegateOnThisPopUpShow = [&] { ++shown; };
  a->delegateOnThisPopUpHide = [&] { ++hidden; };
  a->actionDoOff = [&] { ++closing; };
  Open(a);
  a->closeBtn->onClick.Invoke();
  EXPECT_FALSE(a->closeBtn->interactable) << "the button is off while the panel closes";
  Frames(31);
  EXPECT_FALSE(a->gameObject().activeSelf());
  Open(a);
  a->DoOff();
  Frames(31);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(closing, 2);
  EXPECT_NEAR(a->getHideLenght(), 0.5f, 1e-6);
}

TEST_F(BackStackTest, PreviousSceneIsRecordedUnderPrevOf) {
  engine::Scene& menu = rt.scenes().CreateScene("Menu");
  rt.scenes().SetActiveScene(&menu);
  BaseScenes* root = engine::GameObject::Create("Root")->AddComponent<BaseScenes>();
  EXPECT_EQ(root->PrevScene(), "");
  // The name of the active scene is stored under "PrevOf" plus the target's name, so each target
  // remembers its own way back.
  root->LoadSceneSavePrev("Shop");
  EXPECT_EQ(rt.prefs().GetString("PrevOfShop"), "Menu");
}

// ---- framework dialogs -----------------------------------------------------------------

class DialogTest : public engine::uitest::UIFixture {
 protected:
  BaseDialog* MakeDialog(const std::string& name) {
    engine::Canvas* c = MakeCanvas(name);
    c->gameObject().SetActive(false);
    return c->gameObject().AddComponent<BaseDialog>();
  }
};

TEST_F(DialogTest, DialogShownLastDrawsOneAboveAndReShowingRaisesAgain) {
  BaseDialog* first = MakeDialog("Settings");
  BaseDialog* second = MakeDialog("Rate");
  first->Show();
  second->Show();
  EXPECT_EQ(second->canvas->sortingOrder, first->canvas->sortingOrder + 1);
  // If "Settings" was drawn at n and "Rate" at n + 1, showing "Settings" again puts it at n + 2;
  // hiding does not give it back its old place.
  first->Hide();
  first->Show();
  EXPECT_EQ(first->canvas->sortingOrder, second->canvas->sortingOrder + 1);
  int closed = 0;
  first->actionCloseBase = [&] { ++closed; };
  first->Hide();
  first->Show();
  first->Hide();
  EXPECT_EQ(closed, 1) << "the close callback is one-shot";
}

TEST_F(DialogTest, AppearDoneTimingFollowsIsAnimAndTheMainPanel) {
  int done = 0;
  BaseDialog* instant = MakeDialog("Instant");
  instant->isAnim = false;
  instant->OnAppearDone = [&] { ++done; };
  instant->Show();
  EXPECT_EQ(done, 1) << "without animation, at once";

  // Animated but with no panel to animate: the callback does not run at once, nor in the 31 frames
  // run below for the other dialog.
  BaseDialog* noPanel = MakeDialog("NoPanel");
  int never = 0;
  noPanel->OnAppearDone = [&] { ++never; };
  noPanel->Show();

  BaseDialog* popping = MakeDialog("Pop");
  popping->mainPanel = MakeRect("Panel", &popping->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                {0.5f, 0.5f}, {800, 600}, {0, 0});
  int popped = 0;
  popping->OnAppearDone = [&] { ++popped; };
  engine::Time::SetTimeScale(0);  // the pop-in ignores the pause
  popping->Show();
  // Show sets the scale to zero before any frame runs, so the panel is not seen at full size
  // first.
  EXPECT_EQ(popping->mainPanel->transform().localScale().x, 0);
  for (int i = 0; i < 31; ++i) rt.Frame();
  EXPECT_EQ(popped, 1);
  EXPECT_EQ(popping->mainPanel->transform().localScale().x, 1);
  EXPECT_EQ(never, 0);
  engine::Time::SetTimeScale(1);

  int destroyed = 0;
  popping->OnCloseBox = [&] { ++destroyed; };
  // The close callback is checked a frame later, and runs once.
  popping->DestroyBox();
  rt.Frame();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
