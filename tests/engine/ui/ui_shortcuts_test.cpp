// UI tween shortcuts: fades and fills reach their end, and die with their component.

#include <gtest/gtest.h>

#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_shortcuts.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

class UIShortcutsTest : public UIFixture {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame();
  }
  // This initializer runs once the UIFixture base is built but before any SetUp, and gtest builds
  // a new fixture, hence a new canvas, for each test.
  Canvas* canvas = MakeCanvas();
};

TEST_F(UIShortcutsTest, DOFade_TakesTheGroupToItsAlphaOnTime) {
  CanvasGroup* g = canvas->gameObject().AddComponent<CanvasGroup>();
  bool done = false;
  DOFade(*g, 0, 0.5f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  // Fifteen frames of 1/60 s make 0.25 s, half of the linear fade, so alpha has gone from 1 to
  // 0.5.
  Frames(15);
  EXPECT_NEAR(g->alpha, 0.5f, 1e-4f);
  EXPECT_FALSE(done);
  Frames(15);
  EXPECT_FLOAT_EQ(g->alpha, 0);
  EXPECT_TRUE(done);
}

TEST_F(UIShortcutsTest, DOFillAmount_ClampsItsEndAndDrivesTheFill) {
  Image* bar = MakeImage("Bar", &canvas->gameObject(), {0, 0, 100, 10});
  bar->type = ImageType::Filled;
  DOFillAmount(*bar, -3, 0.25f);
  // The 0.25 s tween needs 15 frames; the other five show that the fill stays at its clamped end.
  Frames(20);
  EXPECT_FLOAT_EQ(bar->fillAmount, 0);
}

TEST_F(UIShortcutsTest, DestroyedImage_KillsItsTween) {
  Image* bar = MakeImage("Bar", &canvas->gameObject(), {0, 0, 100, 10});
  TweenHandle h = DOFillAmount(*bar, 0, 1);
  Frames(5);
  Destroy(bar->gameObject());
  // Only 7 of the tween's 60 frames have run by the checks, so an inactive handle means it was
  // killed, not that it completed.
  Frames(2);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(UIShortcutsTest, DOAnchorPos_MovesTheRectAndItsTransform) {
  RectTransform* box = MakeBox("Box", &canvas->gameObject(), {0, 0, 100, 100});
  DOAnchorPos(*box, {300, 400}, 0.5f);
  // Half a second is 30 frames; one more leaves room for rounding in the summed time.
  Frames(31);
  EXPECT_EQ(box->anchoredPosition(), (Vector2{300, 400}));
  EXPECT_EQ(box->transform().position(), (Vector3{300, 400, 0}));
}

}  // namespace
}  // namespace engine::uitest
