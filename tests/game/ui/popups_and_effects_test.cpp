// The popup bases, the fade effect's one-shot end events, the key icon's pop and flight,
// the slider bar's eased health, the boss bar's growth and full event, and the shield
// strip on a full bar.

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "game/combat/health_system.h"
#include "game/ui/bars.h"
#include "game/ui/base_popup.h"
#include "game/ui/effects.h"
#include "game/ui/key_ui.h"
#include "tests/support/ui_fixture.h"

namespace {

// Fixture for popups, fades, the key icon and the bars, all built by hand on the UI fixture's
// runtime. Frames steps that runtime, and since 60 frames make a second, the counts in the tests
// are durations: 18 frames are 0.3 s and 12 are 0.2 s. Where a test runs one frame more, the extra
// one lets the component start before its animation is timed.
class PopupsTest : public engine::uitest::UIFixture {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame();
  }
};

TEST_F(PopupsTest, PopupInSceneOpensAndClosesWithItsListeners) {
  engine::GameObject* go = engine::GameObject::Create("Popup");
  auto* popup = go->AddComponent<BasePopupInScene>();
  Frames(19);  // the first frame pops it in (it lives in the scene from the start)
  EXPECT_EQ(popup->typeClosePopUp, TypeClosePopUp::ClickUpToClose) << "no exit button";
  int opened = 0, closed = 0, callback = 0;
  // Added after the popup has already popped in, so opened counts only the reopening further down
  // and ends at 1.
  popup->OpenPopUpEvent([&] { ++opened; });
  popup->ClosePopUpEvent([&] { ++closed; });
  popup->_callbackClosePopUp = [&] { ++callback; };
  popup->ClosePopUp();
  Frames(18);
  EXPECT_EQ(callback, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(go->activeSelf());
  // Closing shrinks the popup to zero as well as switching it off, so opening has to grow it back
  // to 1.
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 0);

  popup->OpenPopUp();
  EXPECT_TRUE(go->activeSelf());
  Frames(18);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(popup->currentTypeClosePopUp, TypeClosePopUp::ClickUpToClose);
}

TEST_F(PopupsTest, ExitButtonClosesThePopupQuickly) {
  auto* popup = engine::GameObject::Create("Popup")->AddComponent<BasePopUp>();
  // Assigned before the first frame, in which the popup settles how it closes: with a button here
  // it must not choose a click anywhere.
  popup->BtnExit = engine::GameObject::Create("Exit")->AddComponent<ButtonController>();
  int closed = 0;
  popup->_callbackClosePopUp = [&] { ++closed; };
  rt.Frame();
  EXPECT_EQ(popup->typeClosePopUp, TypeClosePopUp::ClickButtonToClose);
  Frames(18);
  engine::PointerEventData click;
  popup->BtnExit->OnPointerClick(click);
  // Two frames are 0.033 s, just past the closing time; the popup without a button above gets 18.
  Frames(2);  // 0.02 s
  EXPECT_EQ(closed, 1);
  EXPECT_FLOAT_EQ(popup->transform().localScale().x, 0);
}

TEST_F(PopupsTest, AlphaFadeRunsItsEndEventsOnce) {
  engine::GameObject* go = engine::GameObject::Create("Fade");
  go->AddComponent<engine::CanvasGroup>();
  auto* fx = go->AddComponent<EffectAlphaShow>();
  int shown = 0, hidden = 0;
  fx->AddShowEndEvent([&] { ++shown; });
  fx->AddHideEndEvent([&] { ++hidden; });
  fx->ShowEffect();
  Frames(19);
  EXPECT_FLOAT_EQ(fx->currentAlpha(), 1);
  fx->HideEffect();
  Frames(19);
  EXPECT_FLOAT_EQ(fx->currentAlpha(), 0);
  EXPECT_FALSE(go->activeSelf());
  // A second show finds its end event already used up, so shown stays at 1.
  fx->ShowEffect();
  Frames(19);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
}

TEST_F(PopupsTest, KeyIconPopsThenFliesToItsSlotAndShrinksAway) {
  engine::Canvas* c = MakeCanvas("HUD");
  engine::RectTransform* slot = MakeBox("Slot", &c->gameObject(), {60, 1700, 144, 144});
  engine::RectTransform* icon = MakeBox("Key", &c->gameObject(), {468, 1100, 144, 144});
  icon->gameObject().SetActive(false);
  // Scale zero and the target are both set while the icon is inactive, because activating it
  // starts the pop.
  icon->transform().SetLocalScale(engine::Vector3::zero());
  auto* key = icon->gameObject().AddComponent<KeyUI>();
  key->targetMove = &slot->transform();
  icon->gameObject().SetActive(true);
  // 31 frames are about 0.52 s: the icon is full size but has not left its place.
  Frames(31);
  EXPECT_FLOAT_EQ(icon->transform().localScale().x, 1);
  EXPECT_NEAR(icon->transform().position().x, 468, 1e-3) << "waits a second before flying";
  // 91 frames in all, about 1.5 s, by which time the flight has ended on the slot.
  Frames(60);
  EXPECT_NEAR(icon->transform().position().x, slot->transform().position().x, 1e-3);
  EXPECT_NEAR(icon->transform().position().y, slot->transform().position().y, 1e-3);
  // This is the KeyUI's own SetActive: the object is switched off only once the icon has shrunk.
  key->SetActive(false);
  Frames(31);
  EXPECT_FALSE(icon->gameObject().activeSelf());
}

TEST_F(PopupsTest, SliderBarEasesToTheNewHealthInAFifthOfASecond) {
  engine::Canvas* c = MakeCanvas();
  auto* bar = c->gameObject().AddComponent<HealthBarUI>();
  bar->slider = MakeBox("Slider", &c->gameObject(), {0, 0, 600, 40})
                    ->gameObject()
                    .AddComponent<engine::Slider>();
  bar->SetValue(100, 100);
  bar->SetHealth(40);
  // Six of twelve frames: the bar has covered half of the 60 from 100 down to 40, so it stands at
  // 70.
  Frames(6);
  EXPECT_NEAR(bar->slider->value(), 70, 1e-3) << "halfway, linearly";
  Frames(6);
  EXPECT_FLOAT_EQ(bar->slider->value(), 40);
}

TEST_F(PopupsTest, BossBarGrowsAndFillingItRunsTheFullEvent) {
  auto* bar = engine::GameObject::Create("Boss")->AddComponent<HealthBar>();
  bar->needFollowCamera = false;
  int full = 0;
  bar->fullEvent = [&] { ++full; };
  bar->SetMaxHP(100);
  // A positive amount takes health away, leaving 70. PlusMax then raises both the limit and the
  // health by 50, to 150 and 120.
  bar->ChangeHP(30);
  bar->PlusMax(50);
  EXPECT_EQ(bar->max(), 150);
  EXPECT_EQ(bar->HP(), 120);
  // A negative amount heals: 120 + 40 would be 160, so the health stops at the limit of 150 and
  // the full event runs once.
  bar->ChangeHP(-40);
  EXPECT_EQ(bar->HP(), 150);
  EXPECT_EQ(full, 1);
}

TEST_F(PopupsTest, ShieldOnAFullBarTakesItsRightEnd) {
  engine::Canvas* c = MakeCanvas();
  auto* hs = c->gameObject().AddComponent<HealthSystem>();
  auto* display = c->gameObject().AddComponent<ShieldDisplay>();
  display->healthSystem = hs;
  display->front = &MakeBox("Front", &c->gameObject(), {100, 500, 0, 0})->transform();
  display->rear = &MakeBox("Rear", &c->gameObject(), {700, 500, 0, 0})->transform();
  display->shieldDisplayUI = MakeImage("Strip", &c->gameObject(), {100, 480, 600, 40});
  // Run before any shield exists, so the display has started while the strip is still in its first
  // position.
  rt.Frame();
  hs->AssignStartedValue(100);
  hs->AddPermanentShield(50);
  rt.Frame();
  engine::Transform& strip = display->shieldDisplayUI->transform();
  // The shield is 50 of 150 in all, a third of the bar: 200 of its 600 units, so the strip starts
  // at 700 - 200 = 500.
  EXPECT_NEAR(strip.localScale().x, 50.0f / 150, 1e-5);
  EXPECT_NEAR(strip.position().x, 700 - 600 * 50.0f / 150, 1e-3);
  // Exactly the size of the shield, so nothing of it is left and the strip must disappear.
  hs->TakeDamage(50);
  rt.Frame();
  EXPECT_FALSE(strip.gameObject().activeSelf());
  EXPECT_NEAR(strip.position().x, 100, 1e-3) << "back at its starting place";
}

}  // namespace
