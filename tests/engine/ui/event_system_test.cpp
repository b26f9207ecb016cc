// Pointer routing: who receives presses, clicks and drags, and what blocks them.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_system.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Two overlapping images whose events are recorded by name. `back` covers 100 to 500 on both axes
// and `front` 300 to 700, so (400, 400) hits both, (150, 150) only `back` and (600, 600) only
// `front`.
class EventSystemTest : public UIFixture {
 protected:
  EventSystemTest() {
    canvas = MakeCanvas();
    back = MakeImage("Back", &canvas->gameObject(), {100, 100, 400, 400});
    front =
        MakeImage("Front", &canvas->gameObject(), {300, 300, 400, 400});  // later sibling: on top
    Record(back->gameObject(), "back");
    Record(front->gameObject(), "front");
  }
  bool Has(const std::string& e) const {
    return std::find(events.begin(), events.end(), e) != events.end();
  }
  int CountOf(const std::string& e) const {
    return int(std::count(events.begin(), events.end(), e));
  }

  Canvas* canvas;
  Image* back;
  Image* front;
};

TEST_F(EventSystemTest, Press_GoesToTheTopmostGraphicOnly) {
  Tap({400, 400});  // where both overlap
  // The exit after the click belongs to the release: a lifted finger is no longer over anything.
  EXPECT_EQ(events, (std::vector<std::string>{"front:enter", "front:down", "front:up",
                                              "front:click", "front:exit"}));
  events.clear();
  Tap({150, 150});  // only the back one
  EXPECT_TRUE(Has("back:click"));
  EXPECT_FALSE(Has("front:down"));
}

TEST_F(EventSystemTest, HigherSortingOrderCanvas_WinsOverHierarchyOrder) {
  Canvas* top = MakeCanvas("Top", 5);
  Canvas* late = MakeCanvas("Late", 0);  // later in the hierarchy, lower order
  // Both images cover the whole screen, so position cannot decide and the order of the canvases
  // must.
  Record(MakeImage("OnTop", &top->gameObject(), {0, 0, 1080, 1920})->gameObject(), "top");
  Record(MakeImage("OnLate", &late->gameObject(), {0, 0, 1080, 1920})->gameObject(), "late");
  Tap({400, 400});
  EXPECT_TRUE(Has("top:click"));
  EXPECT_FALSE(Has("late:down"));
  EXPECT_FALSE(Has("front:down"));
}

TEST_F(EventSystemTest, CanvasGroupNotBlockingRaycasts_LetsThePressThrough) {
  CanvasGroup* g = front->gameObject().AddComponent<CanvasGroup>();
  g->blocksRaycasts = false;
  Tap({400, 400});
  EXPECT_TRUE(Has("back:click"));
  EXPECT_FALSE(Has("front:down"));
}

TEST_F(EventSystemTest, NonInteractableGroup_StopsTheButtonButStillBlocksBelow) {
  Button* button = front->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  CanvasGroup* g = front->gameObject().AddComponent<CanvasGroup>();
  g->interactable = false;
  Tap({400, 400});
  EXPECT_EQ(clicks, 0);
  // The group refuses the click but still absorbs the press, so nothing below receives it.
  EXPECT_FALSE(Has("back:down"));
  g->interactable = true;
  // The same tap now clicks, which shows that the group alone had stopped it.
  Tap({400, 400});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ImageThatIsNoRaycastTarget_DoesNotBlock) {
  front->raycastTarget = false;
  Tap({400, 400});
  EXPECT_TRUE(Has("back:click"));
}

TEST_F(EventSystemTest, TransparentImage_StillCatchesThePointer) {
  // Hit testing goes by the rect and not by what is visible, so a clear image can serve as an
  // invisible touch area.
  front->color = Color::clear();
  Tap({400, 400});
  EXPECT_TRUE(Has("front:click"));
  EXPECT_FALSE(Has("back:down"));
}

TEST_F(EventSystemTest, Click_NeedsDownAndUpOnTheSameObject) {
  Down({150, 150});  // back only
  Move({600, 600});  // over the front one only
  Up({600, 600});
  EXPECT_TRUE(Has("back:down"));
  // The release goes to the object that took the press, even though the pointer is now over
  // `front`. The click is dropped because the two objects differ.
  EXPECT_TRUE(Has("back:up"));
  EXPECT_FALSE(Has("back:click"));
  EXPECT_FALSE(Has("front:click"));
  events.clear();
  // Leaving and coming back before release still clicks.
  Down({150, 150});
  Move({160, 160});
  Up({150, 150});
  EXPECT_EQ(CountOf("back:click"), 1);
}

TEST_F(EventSystemTest, Drag_StartsPastTheThresholdAndFollowsThePointer) {
  Down({150, 150});
  Move({155, 150});  // 5 px: still a press
  EXPECT_FALSE(Has("back:begin"));
  Move({200, 180});
  EXPECT_TRUE(Has("back:begin"));
  EXPECT_TRUE(Has("back:drag"));
  auto* rec = back->gameObject().GetComponent<PointerRecorder>();
  EXPECT_EQ(rec->last.position, (Vector2{200, 180}));
  EXPECT_EQ(rec->last.pressPosition, (Vector2{150, 150}));
  // The delta counts from the previous move at (155, 150), not from the press: 200 - 155 = 45 and
  // 180 - 150 = 30.
  EXPECT_EQ(rec->last.delta, (Vector2{45, 30}));
  Move({260, 220});
  EXPECT_EQ(rec->last.delta, (Vector2{60, 40}));
  Up({260, 220});
  // Release: up first, then the end of the drag.
  auto up = std::find(events.begin(), events.end(), "back:up");
  auto end = std::find(events.begin(), events.end(), "back:end");
  ASSERT_NE(end, events.end());
  EXPECT_LT(up, end);
}

// Moves its rect under the finger, as a draggable piece would.
class Follower : public Behaviour, public IDragHandler {
 public:
  void OnDrag(PointerEventData& e) override {
    auto* rt = gameObject().GetComponent<RectTransform>();
    // Adds up the deltas, so the rect stays under the finger only if no part of the movement is
    // lost, including the part before the threshold was passed.
    rt->SetAnchoredPosition(rt->anchoredPosition() + e.delta);
  }
};

TEST_F(EventSystemTest, DraggedRect_EndsUnderThePointer) {
  front->gameObject().AddComponent<Follower>();
  Vector2 grab{600, 600};
  Down(grab);
  // The first move passes the threshold and is already applied.
  Move({620, 630});
  Move({700, 800});
  // The deltas add up to (300, 400), from the grab at (600, 600) to (900, 1000).
  Move({900, 1000});
  Up({900, 1000});
  Vector2 lp;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(front->rectTransform(),
                                                                       {900, 1000}, nullptr, lp));
  // The grab point (300, 300 inside the rect) stays under the finger.
  EXPECT_NEAR(lp.x, 300, 1e-3f);
  EXPECT_NEAR(lp.y, 300, 1e-3f);
}

TEST_F(EventSystemTest, DragOfAScrollView_TakesThePressFromTheButtonInside) {
  RectTransform* view = MakeBox("View", &canvas->gameObject(), {0, 1000, 1080, 600});
  view->gameObject().AddComponent<Image>();
  auto* scroll = view->gameObject().AddComponent<ScrollRect>();
  // Child rects count from the parent's corner: the content begins at y 1000 - 400 = 600 and the
  // button at 600 + 600 = 1200. The button thus covers y 1200 to 1400, and (200, 1300) hits it.
  RectTransform* content = MakeBox("Content", &view->gameObject(), {0, -400, 1080, 1000});
  scroll->content = content;
  Image* buttonImage = MakeImage("Button", &content->gameObject(), {100, 600, 300, 200});
  Button* button = buttonImage->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Tap({200, 1300});
  EXPECT_EQ(clicks, 1);
  Down({200, 1300});
  // (200, 1350) is still within the button's original area, so the missing click is due to the
  // scroll view taking over the drag and not to the finger leaving the button.
  Move({200, 1350});
  Up({200, 1350});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPointerDown());
}

class Thrower : public Behaviour, public IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
};

TEST_F(EventSystemTest, FailingHandler_IsLoggedAndTheOthersStillRun) {
  LogCapture cap;
  front->gameObject().AddComponent<Thrower>();
  Tap({400, 400});
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::runtime_error: boom"));
  EXPECT_TRUE(Has("front:down"));
  // The failed down handler must not cancel the press, or the release would bring no click.
  EXPECT_TRUE(Has("front:click"));
}

TEST_F(EventSystemTest, PressEntersAndReleaseExits_ParentsIncluded) {
  RectTransform* panel = MakeBox("Panel", &canvas->gameObject(), {600, 1200, 400, 400});
  Image* child = MakeImage("Child", &panel->gameObject(), {0, 0, 100, 100});
  Record(panel->gameObject(), "panel");
  Record(child->gameObject(), "child");
  Down({650, 1250});
  EXPECT_TRUE(Has("child:enter"));
  EXPECT_TRUE(Has("panel:enter"));
  // The point is within the panel's rect, but the panel has no graphic to catch the pointer. It
  // was entered only through its child, so it is left together with it.
  Move({680, 1500});  // off the child, still over nothing that catches: both are left
  EXPECT_TRUE(Has("child:exit"));
  EXPECT_TRUE(Has("panel:exit"));
}

TEST_F(EventSystemTest, DisabledEventSystem_PausesRouting) {
  GameObject* esGo = GameObject::Create("EventSystem");
  EventSystem* es = esGo->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), es);
  es->SetEnabled(false);
  Tap({400, 400});
  EXPECT_TRUE(events.empty());
  es->SetEnabled(true);
  Tap({400, 400});
  EXPECT_TRUE(Has("front:click"));
  // A press also selects the object it lands on.
  EXPECT_EQ(es->currentSelectedGameObject(), &front->gameObject());
}

TEST_F(EventSystemTest, MaskedChild_IsHitOnlyInsideTheMask) {
  Image* maskImage = MakeImage("Mask", &canvas->gameObject(), {600, 1200, 200, 200});
  maskImage->gameObject().AddComponent<Mask>();
  // The mask's image is no target itself but still clips its children. It covers x 600 to 800 and
  // y 1200 to 1400, while the child reaches 1000 and 1600.
  maskImage->raycastTarget = false;
  Image* inner =
      MakeImage("Inner", &maskImage->gameObject(), {0, 0, 400, 400});  // spills out of the mask
  Record(inner->gameObject(), "inner");
  Tap({700, 1300});
  EXPECT_TRUE(Has("inner:click"));
  events.clear();
  Tap({900, 1500});  // inside the child's rect, outside the mask
  EXPECT_TRUE(events.empty());
}

TEST_F(EventSystemTest, ScriptClick_ClicksTheButtonWithoutRaycasting) {
  Button* button = back->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  UISystem* ui = UISystem::Find();
  ASSERT_NE(ui, nullptr);
  ui->Click(back->gameObject());  // covered by `front`, but a script names it directly
  EXPECT_EQ(clicks, 1);
  // A click from a script skips the raycast but not the button's own state.
  button->interactable = false;
  ui->Click(back->gameObject());
  EXPECT_EQ(clicks, 1);
  LogCapture cap;
  back->gameObject().SetActive(false);
  ui->Click(back->gameObject());
  EXPECT_TRUE(cap.Contains(LogLevel::Warning,
                           "UI: click on 'Canvas/Back' ignored: the object is inactive"));
}

TEST_F(EventSystemTest, ButtonDestroyedByItsOwnClick_DoesNotBreakTheFrame) {
  Button* button = front->gameObject().AddComponent<Button>();
  // The handler destroys the object whose click is still being delivered, so the routing must cope
  // with it going away.
  button->onClick.AddListener([&] { Destroy(front->gameObject()); });
  Tap({400, 400});
  // Gives the deferred destruction a frame to take effect before the lookup.
  rt.Frame();
  EXPECT_EQ(GameObject::Find("Front"), nullptr);
  events.clear();
  Tap({400, 400});
  // With `front` gone, the same point reaches the image that was beneath it.
  EXPECT_TRUE(Has("back:click"));
}

}  // namespace
}  // namespace engine::uitest
