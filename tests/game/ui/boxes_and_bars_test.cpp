// Game boxes (layering, appearing without animation, closing once), the button press
// effect, the boss bar's die event and the value clamp, the countdown label and the rating
// popup.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/tween/ease.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ui/bars.h"
#include "game/ui/base_box.h"
#include "game/ui/countdown.h"
#include "game/ui/effects.h"
#include "game/ui/rate_popup.h"
#include "tests/support/ui_fixture.h"

namespace {

// Counts the calls of the closing hook, so a test can tell one close from two.
class CountingBox : public BaseBox {
 public:
  int doOffs = 0;
  void ActionDoOff() override { ++doOffs; }
};

class UiWidgetsTest : public engine::uitest::UIFixture {
 protected:
  // The canvas object is switched off before its parts are added, so a box starts hidden and Show
  // is what opens it.
  CountingBox* MakeBox(const std::string& name) {
    engine::Canvas* c = MakeCanvas(name);
    c->gameObject().SetActive(false);
    c->gameObject().AddComponent<BackObj>();
    return c->gameObject().AddComponent<CountingBox>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame();
  }
};

// The order is compared with the box below and not with a fixed number, so the base order may
// change freely.
TEST_F(UiWidgetsTest, BoxOpenedOverAnotherDrawsOneAbove) {
  CountingBox* settings = MakeBox("SettingBox");
  CountingBox* shop = MakeBox("ShopBox");
  settings->Show();
  shop->Show();
  ASSERT_TRUE(settings->canvas && shop->canvas);
  EXPECT_EQ(shop->canvas->sortingOrder, settings->canvas->sortingOrder + 1);
}

TEST_F(UiWidgetsTest, BoxWithoutAnimationAppearsAtOnce) {
  CountingBox* box = MakeBox("Box");
  box->isAnim = false;
  box->mainPanel = MakeRect("Panel", &box->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                            {900, 1200}, {0, 0});
  int done = 0;
  // Set before Show because, without animation, the callback has to run inside that call: no frame
  // passes before it is checked.
  box->OnAppearDone = [&] { ++done; };
  box->Show();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(box->mainPanel->transform().localScale().x, 1) << "no pop-in";
}

TEST_F(UiWidgetsTest, CloseCurrentBoxTwiceClosesOnce) {
  engine::GameObject* under = engine::GameObject::Create("Under");
  // Adds a second entry to the static stack of panels. Without it a double pop would go unnoticed,
  // as there would be nothing left to take.
  under->SetActive(false);
  under->AddComponent<BackObj>();
  under->SetActive(true);
  CountingBox* box = MakeBox("Box");
  box->Show();
  ASSERT_EQ(BaseScene::backObjs().size(), 2u);
  // The first call pops the box and marks it as done off; the second finds the mark and leaves the
  // stack alone, so it falls from 2 to 1 and not to 0.
  EXPECT_FALSE(box->CloseCurrentBox());
  EXPECT_FALSE(box->CloseCurrentBox());
  EXPECT_EQ(BaseScene::backObjs().size(), 1u) << "one pop: the panel below keeps its entry";
  EXPECT_EQ(box->doOffs, 1);
  // The box is checked for being switched off after a frame, not straight after the close.
  rt.Frame();
  EXPECT_FALSE(box->gameObject().activeSelf());
  box->Show();
  EXPECT_FALSE(box->backObj->isDoOffed) << "showing again allows closing again";
}

TEST_F(UiWidgetsTest, ButtonPressGrowsWithSpringAndASecondPressCancelsTheFirst) {
  engine::Canvas* c = MakeCanvas();
  engine::Image* img = MakeImage("Play", &c->gameObject(), {440, 860, 200, 200});
  auto* fx = img->gameObject().AddComponent<EffectBtnScale>();
  rt.Frame();
  // The middle of the image: 440 + 200 / 2 = 540 and 860 + 200 / 2 = 960.
  const engine::Vector2 centre{540, 960};
  Down(centre);
  // A copy of the handle, because the second press stores its own tween in fx->id.
  engine::TweenHandle firstPress = fx->id;
  ASSERT_TRUE(firstPress.IsActive());
  Frames(8);
  const float mid = img->transform().localScale().x;
  EXPECT_GT(mid, 1.0f);
  // Released and pressed again with no frame between, at a point where the first tween is 8 frames
  // in and still running, so the press has something to cancel.
  Up(centre);
  Down(centre);
  EXPECT_FALSE(firstPress.IsActive()) << "the new press killed the running tween";
  // Enough frames for the growth to settle on exactly 1.08; the 19 after the release do the same
  // for the way back to 1.
  Frames(18);
  EXPECT_FLOAT_EQ(img->transform().localScale().x, 1.08f);
  Up(centre);
  Frames(19);
  EXPECT_FLOAT_EQ(img->transform().localScale().x, 1.0f);
  EXPECT_THROW(fx->ShowEffect(), NotImplementedError);
}

TEST_F(UiWidgetsTest, BossBarHitForItsWholeHealthDiesOnceAndEmpties) {
  engine::Canvas* c = MakeCanvas();
  auto* bar = c->gameObject().AddComponent<HealthBar>();
  bar->needFollowCamera = false;
  bar->realHP = MakeImage("Real", &c->gameObject(), {0, 0, 600, 40});
  bar->healthBar = MakeImage("Trail", &c->gameObject(), {0, 0, 600, 40});
  int died = 0, full = 0;
  bar->dieEvent = [&] { ++died; };
  bar->fullEvent = [&] { ++full; };
  bar->SetMaxHP(100);
  Frames(20);
  // ChangeHP takes the amount off: 100 - 40 leaves 60, a fill of 0.6, and the next 60 brings it to
  // exactly 0, where dieEvent fires once.
  bar->ChangeHP(40);
  Frames(20);
  EXPECT_NEAR(bar->realHP->fillAmount, 0.6f, 1e-5);
  bar->ChangeHP(60);
  // The trailing bar moves over several frames, so it gets time to catch up. The same frames would
  // expose a dieEvent that fires again while HP stays at 0.
  Frames(60);
  EXPECT_EQ(died, 1);
  EXPECT_EQ(bar->HP(), 0);
  EXPECT_EQ(bar->realHP->fillAmount, 0);
  EXPECT_NEAR(bar->healthBar->fillAmount, 0, 0.01f) << "the trailing bar caught up";
  EXPECT_EQ(full, 0);
}

TEST_F(UiWidgetsTest, EditValueClampsIntoZeroToMax) {
  auto* bar = engine::GameObject::Create("Bar")->AddComponent<ProcessController>();
  bar->maxValue = 100;
  // Both ends belong to the range: 0 and 100 pass unchanged, while -5 is raised to 0 and 150 is
  // cut to 100.
  const std::pair<float, float> cases[] = {{-5, 0}, {0, 0}, {40, 40}, {100, 100}, {150, 100}};
  for (auto [in, want] : cases) {
    bar->EditValue(in);
    EXPECT_EQ(bar->currentsValue, want) << in;
    bar->SetValue(in);
    EXPECT_EQ(bar->currentsValue, want) << in;
  }
}

TEST_F(UiWidgetsTest, FiveMinuteCountdownLabel) {
  auto* button = engine::GameObject::Create("FreeSpin")->AddComponent<BaseButtonCountDown>();
  button->txtTime = button->gameObject().AddComponent<engine::Text>();
  DateTime now{};
  // The time comes from this variable and moves by hand; the frames run below merely give the
  // label a chance to read it again.
  button->clock = [&] { return now; };
  int completed = 0;
  button->actionComplete = [&] { ++completed; };
  button->CountDown(std::chrono::minutes(5), "FREE");
  EXPECT_EQ(button->txtTime->text, "05:00");
  now += std::chrono::seconds(1);
  Frames(60);
  EXPECT_EQ(button->txtTime->text, "04:59");
  // 1 + 299 = 300 s, the full five minutes: the label reads zero, but completion waits until the
  // clock has passed that point, one second later.
  now += std::chrono::seconds(299);
  Frames(60);
  EXPECT_EQ(button->txtTime->text, "00:00");
  EXPECT_EQ(completed, 0);
  now += std::chrono::seconds(1);
  Frames(60);
  EXPECT_EQ(button->txtTime->text, "FREE");
  EXPECT_EQ(completed, 1);
  // Further frames after the end must not complete it a second time.
  Frames(120);
  EXPECT_EQ(completed, 1);
}

TEST(TimerCountDown, StartTimeInThePastShortensTheGapAndAnOverdueOneFinishesAtOnce) {
  engine::Runtime rt{testing_support::QuietOptions()};
  DateTime now{};
  now += std::chrono::minutes(10);
  std::vector<std::string> steps;
  int finished = 0;
  // Started two minutes ago with a gap of five, so three minutes are left. Start reports them at
  // once, in a single step.
  TimerCountDown late([&] { return now; }, std::chrono::minutes(5), now - std::chrono::minutes(2),
                      [&](TimeSpan s) { steps.push_back(FormatMinutesSeconds(s)); },
                      [&] { ++finished; });
  late.Start();
  EXPECT_EQ(steps, std::vector<std::string>{"03:00"});
  // A gap of one minute that began two minutes ago is already over. Building the timer leaves it
  // at Begin; Start finishes it, with no step callback given.
  TimerCountDown overdue([&] { return now; }, std::chrono::minutes(1),
                         now - std::chrono::minutes(2), nullptr, [&] { ++finished; });
  EXPECT_EQ(overdue.Status(), CountStatus::Begin);
  overdue.Start();
  EXPECT_EQ(overdue.Status(), CountStatus::Finished);
  EXPECT_EQ(finished, 1);
}

TEST_F(UiWidgetsTest, RatingOpensTheStoreOnlyForFourOrFiveStars) {
  std::vector<std::string> opened;
  // Replaces the static link opener, so addresses are collected here and no store is opened.
  RatePopup::OpenLink() = [&](const std::string& url) { opened.push_back(url); };
  for (int stars : {3, 4}) {
    auto* popup = engine::GameObject::Create("Rate")->AddComponent<RatePopup>();
    popup->linkApp = "market://details?id=parasite";
    for (int i = 0; i < 5; ++i)
      popup->stars.emplace_back(engine::GameObject::Create("Star")->AddComponent<engine::Button>());
    rt.Frame();
    // After its first frame a popup stands at index 4, all five stars, before anything is pressed.
    EXPECT_EQ(popup->currentIndex, 4);
    // Star n has index n - 1, so three stars give index 2 and no link, and four give index 3 and
    // the link. Both popups run before the list is checked, so it must hold exactly one entry.
    popup->stars[static_cast<size_t>(stars - 1)]->onClick.Invoke();
    EXPECT_EQ(popup->currentIndex, stars - 1);
    // The reference turns false once the popup is destroyed, so it can be tested after the closing
    // frame where a raw pointer could not.
    engine::Ref<RatePopup> kept = popup;
    popup->RateNow();
    rt.Frame();
    EXPECT_FALSE(kept) << "rating closes the popup";
  }
  EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=parasite"});
}

}  // namespace
