// The authored screens: every box and dialog template builds with its back-stack panel,
// both clips and a close button big enough for a thumb, pops in and closes on the back
// key; the player's health template shows the shield strip after a hit; the Main scene's
// HUD carries the boss bar and the key icon.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/selectable.h"
#include "game/combat/health_system.h"
#include "game/screens/back_stack.h"
#include "game/screens/base_dialog.h"
#include "game/screens/path_prefabs.h"
#include "game/screens/settings_dialogs.h"
#include "game/screens/slice_on_off.h"
#include "game/ui/base_box.h"
#include "game/ui/key_ui.h"
#include "tests/support/test_runtime.h"
#include "tests/support/ui_fixture.h"

namespace {

// 48 dp on the 1080 x 1920 reference screen (xxhdpi, 3 px a dp).
constexpr float kMinTouch = 144;

class ScreenTemplatesTest : public engine::uitest::UIFixture {
 protected:
  // Sends one full press of the back key. Down and up are queued with a frame after each, so the
  // game sees them in separate frames. Only the type of the event changes between the two; it
  // keeps the Escape code.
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
};

TEST_F(ScreenTemplatesTest, EveryBoxAndDialogOpensAndClosesOnTheBackKey) {
  engine::GameObject::Create("Scene")->AddComponent<BaseScenes>();
  const char* paths[] = {Game::PathPrefabs::SETTING_BOX,     Game::PathPrefabs::SHOP_BOX,
                         Game::PathPrefabs::UNLOCK_SHOP_BOX, Game::PathPrefabs::SELECT_SKILL_BOX,
                         PathPrefabs::SETTING_DIALOG,        PathPrefabs::RATE_GAME_DIALOG,
                         PathPrefabs::CONSENT_DIALOG};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    engine::TemplatePtr tmpl = engine::Resources::Load(path);
    ASSERT_TRUE(tmpl);
    // The frame after Instantiate gives the new components their first update before the panel and
    // its button are read.
    engine::GameObject* go = engine::Instantiate(*tmpl);
    rt.Frame();
    BackObj* panel = go->GetComponent<BackObj>();
    ASSERT_TRUE(panel);
    // The vectors are compared in order, so "Show" must come first and "Hide" second, with no
    // third clip.
    EXPECT_EQ(panel->nameClips, (std::vector<std::string>{"Show", "Hide"}));
    ASSERT_TRUE(panel->closeBtn);
    const engine::Vector2 size =
        panel->closeBtn->GetComponent<engine::RectTransform>()->rect().size();
    EXPECT_GE(size.x, kMinTouch);
    EXPECT_GE(size.y, kMinTouch);
    // Boxes and dialogs have different base classes, and a template passes with either one.
    EXPECT_TRUE(go->GetComponent<BaseBox>() || go->GetComponent<BaseDialog>());
    // Exactly one entry also proves that the previous path left nothing behind: a panel still on
    // the stack would make this 2.
    ASSERT_EQ(BaseScene::backObjs().size(), 1u);
    // 31 frames leave time for the show clip to end. After them the x scale of "Panel" must rest
    // at 1, so a clip that stops early or overshoots fails.
    for (int i = 0; i < 31; ++i) rt.Frame();
    engine::Transform* mainPanel = go->transform().Find("Panel");
    ASSERT_TRUE(mainPanel);
    EXPECT_FLOAT_EQ(mainPanel->localScale().x, 1) << "popped in";
    Back();
    // Back() has already run two frames, so the panel gets 18 in all to play its hide clip and
    // leave the stack.
    for (int i = 0; i < 16; ++i) rt.Frame();
    // The object is read after it has closed, so this check relies on closing to switch it off,
    // not to destroy it.
    EXPECT_FALSE(go->activeSelf());
    EXPECT_TRUE(BaseScene::backObjs().empty());
  }
}

// Every control a finger taps in the UI templates (buttons, toggles, sliders, input fields
// and the settings box's slide toggles) is at least 48 dp in both directions; a
// non-interactable slider is a display bar and does not count.
TEST_F(ScreenTemplatesTest, EveryTappableControlIsAtLeastFortyEightDp) {
  engine::GameObject::Create("Scene")->AddComponent<BaseScenes>();
  // Counts the controls measured, because the loops below would pass without a single check if
  // they found none.
  int checked = 0;
  // The folder is listed at run time, so a template added to it is measured without a change here.
  const std::filesystem::path dir = std::filesystem::path(testing_support::ContentDir()) / "UI";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    // The load path is the file name without its extension: HealthSystem.json is loaded as
    // "UI/HealthSystem".
    const std::string path = "UI/" + file.stem().string();
    SCOPED_TRACE(path);
    engine::TemplatePtr tmpl = engine::Resources::Load(path);
    ASSERT_TRUE(tmpl);
    engine::GameObject* go = engine::Instantiate(*tmpl);
    rt.Frame();
    std::vector<engine::RectTransform*> targets;
    for (engine::Selectable* s : go->GetComponentsInChildren<engine::Selectable>(true))
      if (s->interactable) targets.push_back(s->GetComponent<engine::RectTransform>());
    // The slide toggles are collected by their own type and without the interactable test, so each
    // one found has to meet the size.
    for (SliceOnOff* s : go->GetComponentsInChildren<SliceOnOff>(true))
      targets.push_back(s->GetComponent<engine::RectTransform>());
    for (engine::RectTransform* r : targets) {
      // A control without a RectTransform has no size to measure and ends the test here, before
      // the pointer is used.
      ASSERT_TRUE(r);
      SCOPED_TRACE(r->gameObject().name());
      EXPECT_GE(r->rect().size().x, kMinTouch);
      EXPECT_GE(r->rect().size().y, kMinTouch);
      ++checked;
    }
    // The template is destroyed and a frame run before the next one is built, so that templates
    // don't pile up in the scene.
    engine::Destroy(go);
    rt.Frame();
  }
  EXPECT_GT(checked, 20) << "the templates' controls were found";
}

TEST_F(ScreenTemplatesTest, RatingDialogStarsAreWired) {
  engine::GameObject* go =
      engine::Instantiate(*engine::Resources::Load(PathPrefabs::RATE_GAME_DIALOG));
  rt.Frame();
  RateGameDialog* rate = go->GetComponent<RateGameDialog>();
  ASSERT_TRUE(rate);
  ASSERT_EQ(rate->starButton.size(), 5u);
  // Indices start at 0, so this is the second star. It turns yellow, the third stays gray, and two
  // stars are not enough for the store. The fourth star, pressed below, is enough; a press on the
  // third is not tested.
  rate->starButton[1]->onClick.Invoke();
  EXPECT_FALSE(rate->canRateStore);
  EXPECT_EQ(rate->starButton[1]->GetComponent<engine::Image>()->sprite, rate->yellowStar);
  EXPECT_EQ(rate->starButton[2]->GetComponent<engine::Image>()->sprite, rate->grayStar);
  rate->starButton[3]->onClick.Invoke();
  EXPECT_TRUE(rate->canRateStore);
}

TEST_F(ScreenTemplatesTest, PlayerHealthTemplateShowsTheShieldStripAfterAHit) {
  engine::GameObject* go = engine::Instantiate(*engine::Resources::Load("UI/HealthSystem"));
  rt.Frame();
  HealthSystem* hs = go->GetComponent<HealthSystem>();
  ASSERT_TRUE(hs && hs->healthBarUI);
  hs->AssignStartedValue(250);
  EXPECT_EQ(go->GetComponent<LengthMarkingController>()->lengthMarkings.size(), 3u);
  engine::Transform* strip = go->transform().Find("Slider/Shield");
  ASSERT_TRUE(strip);
  EXPECT_FALSE(strip->gameObject().activeSelf());
  // The hit leaves 250 - 100 = 150 health, which is the slider value checked below. The shield of
  // 50 is drawn against the full 250, so the strip's x scale is 50 / 250 = 0.2.
  hs->TakeDamage(100);
  hs->AddPermanentShield(50);
  // The strip and the slider are read only after 15 frames, which gives the bar time to reach its
  // new values.
  for (int i = 0; i < 15; ++i) rt.Frame();
  EXPECT_TRUE(strip->gameObject().activeSelf());
  EXPECT_NEAR(strip->localScale().x, 50.0f / 250, 1e-5);
  engine::Slider* slider = hs->healthBarUI->slider.get();
  EXPECT_FLOAT_EQ(slider->value(), 150);
  EXPECT_NEAR(strip->position().x, slider->handleRect->position().x, 1e-3)
      << "the strip starts where the health ends";
  // This hit is exactly as large as the shield, so nothing of the shield is left and the strip
  // must be hidden one frame later.
  hs->TakeDamage(50);
  rt.Frame();
  EXPECT_FALSE(strip->gameObject().activeSelf());
}

TEST_F(ScreenTemplatesTest, MainHudHasTheBossBarAndTheKeyIcon) {
  rt.scenes().LoadScene("Main");
  // Two frames pass between the load request and the search, so the scene's objects are there to
  // be found by name.
  rt.Frame();
  rt.Frame();
  engine::GameObject* hud = engine::GameObject::Find("HUD");
  ASSERT_TRUE(hud);
  engine::Transform* boss = hud->transform().Find("BossBar");
  engine::Transform* key = hud->transform().Find("KeyIcon");
  ASSERT_TRUE(boss && key);
  EXPECT_FALSE(boss->gameObject().activeSelf()) << "shown by the boss level";
  HealthBar* bar = boss->GetComponent<HealthBar>();
  ASSERT_TRUE(bar && bar->realHP && bar->healthBar);
  int died = 0;
  bar->dieEvent = [&] { ++died; };
  // No boss level runs in this test, so the bar is switched on by hand before its health is set.
  boss->gameObject().SetActive(true);
  bar->SetMaxHP(300);
  // The argument is health lost, not the new health: taking 300 from a maximum of 300 empties the
  // bar, and dieEvent must fire exactly once.
  bar->ChangeHP(300);
  EXPECT_EQ(died, 1);
  EXPECT_TRUE(key->GetComponent<KeyUI>() && key->GetComponent<KeyUI>()->targetMove);
}

}  // namespace
