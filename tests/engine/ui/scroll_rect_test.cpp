// Scroll views: normalized position, dragging, elastic edges, clamping and inertia.

#include <gtest/gtest.h>

#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

class ScrollRectTest : public UIFixture {
 protected:
  ScrollRectTest() {
    Canvas* c = MakeCanvas();
    // A 600 x 400 view at (240, 760) showing a 600 x 1400 list pinned to its top.
    view = MakeBox("View", &c->gameObject(), {240, 760, 600, 400});
    view->gameObject().AddComponent<Image>();
    view->gameObject().AddComponent<Mask>();
    scroll = view->gameObject().AddComponent<ScrollRect>();
    content =
        MakeRect("Content", &view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 1400}, {0, 0});
    content->gameObject().AddComponent<Image>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->onValueChanged.AddListener([this](Vector2 p) { reported.push_back(p); });
  }
  float ContentTop() {
    Vector3 c[4];
    content->GetWorldCorners(c);
    return c[1].y;
  }
  RectTransform* view;
  RectTransform* content;
  ScrollRect* scroll;
  std::vector<Vector2> reported;
};

TEST_F(ScrollRectTest, NormalizedPosition_IsOneAtTheTopAndZeroAtTheBottom) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(ContentTop(), 1160 + 1000, 1e-3f);  // 1000 hidden units scrolled into view
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-5f);
  scroll->SetVerticalNormalizedPosition(0.25f);
  EXPECT_NEAR(content->anchoredPosition().y, 750, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
  // Horizontal scrolling is off, and the content is as wide as the view.
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
}

TEST_F(ScrollRectTest, Drag_MovesTheContentWithTheFingerAndReports) {
  scroll->inertia = false;
  Down({540, 900});
  Move({540, 950});  // the drag starts here, past the threshold, without a jump
  Move({540, 1100});
  EXPECT_NEAR(content->anchoredPosition().y, 150, 1e-3f);
  Up({540, 1100});
  rt.Frame();
  EXPECT_NEAR(content->anchoredPosition().y, 150, 1e-3f);  // no inertia: it stays
  ASSERT_FALSE(reported.empty());
  EXPECT_NEAR(reported.back().y, 1 - 150.0f / 1000.0f, 1e-4f);
}

TEST_F(ScrollRectTest, ElasticEdge_RubberBandsThenSpringsBack) {
  Down({540, 1100});
  Move({540, 1080});
  Move({540, 900});  // pulls the top of the list 200 px down, past its edge
  float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -200);  // the rubber band gives less than the finger
  Up({540, 900});
  for (int i = 0; i < 120; ++i) rt.Frame();
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);
}

TEST_F(ScrollRectTest, Clamped_NeverLeavesTheEdges) {
  scroll->movementType = MovementType::Clamped;
  Down({540, 1100});
  Move({540, 1080});
  Move({540, 900});
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
  Move({540, 2300});  // far past the bottom end
  EXPECT_NEAR(content->anchoredPosition().y, 1000, 1e-3f);
}

TEST_F(ScrollRectTest, Fling_CoastsThenStops) {
  Down({540, 800});
  for (int y = 820; y <= 1000; y += 20) Move({540, float(y)});
  Up({540, 1000});
  float released = content->anchoredPosition().y;
  EXPECT_GT(scroll->velocity().y, 0);
  for (int i = 0; i < 10; ++i) rt.Frame();
  float coasted = content->anchoredPosition().y;
  EXPECT_GT(coasted, released);
  for (int i = 0; i < 600; ++i) rt.Frame();
  EXPECT_EQ(scroll->velocity(), (Vector2{0, 0}));
  float rest = content->anchoredPosition().y;
  rt.Frame();
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, rest);
  EXPECT_LE(rest, 1000.5f);
}

}  // namespace
}  // namespace engine::uitest
