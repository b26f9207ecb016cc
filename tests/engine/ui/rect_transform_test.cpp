// Rectangle layout: anchors, pivot, size and position against the parent rect, and how the
// rect and the object's Transform stay one.

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/ui/canvas_scaler.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

class RectTransformTest : public UIFixture {};

// Corner 0 is the lower-left and corner 2 the upper-right. Two opposite corners are enough for a
// rect that is not rotated.
void ExpectCorners(const RectTransform& rt, Vector2 min, Vector2 max) {
  Vector3 c[4];
  rt.GetWorldCorners(c);
  EXPECT_NEAR(c[0].x, min.x, 1e-3f);
  EXPECT_NEAR(c[0].y, min.y, 1e-3f);
  EXPECT_NEAR(c[2].x, max.x, 1e-3f);
  EXPECT_NEAR(c[2].y, max.y, 1e-3f);
}

// The size is the span between the anchors plus sizeDelta, so a point anchor makes sizeDelta the
// size itself, and a negative value insets a stretched rect.
struct AnchorCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  Vector2 worldMin, worldMax;  // on the 1080 x 1920 canvas at scale 1
};

// In the top strip the width is 1080 - 100 = 980 and the pivot, the middle of the top edge, sits
// at (540, 1920 - 10), which gives x 50..1030 and y 1760..1910. In the last case the anchors span
// 540 x 960 from (270, 480), and the offset of 5 moves the whole rect to (275, 485).
TEST_F(RectTransformTest, AnchorsAndPivot_PlaceTheRectInTheParent) {
  const AnchorCase cases[] = {
      {"centre point",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {100, 50},
       {0, 0},
       {490, 935},
       {590, 985}},
      {"lower-left point", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {10, 20}, {110, 70}},
      {"upper-right point",
       {1, 1},
       {1, 1},
       {1, 1},
       {100, 50},
       {-10, -20},
       {970, 1850},
       {1070, 1900}},
      {"centre anchor, corner pivot",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {1, 0},
       {100, 50},
       {0, 0},
       {440, 960},
       {540, 1010}},
      {"stretched both ways, inset",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-40, -60},
       {0, 0},
       {20, 30},
       {1060, 1890}},
      {"stretched across, bottom pivot",
       {0, 0.5f},
       {1, 0.5f},
       {0.5f, 0},
       {0, 200},
       {0, 100},
       {0, 1060},
       {1080, 1260}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {-100, 150}, {0, -10}, {50, 1760}, {1030, 1910}},
      {"stretch with offset pivot",
       {0.25f, 0.25f},
       {0.75f, 0.75f},
       {0, 0},
       {0, 0},
       {5, 5},
       {275, 485},
       {815, 1445}},
  };
  Canvas* canvas = MakeCanvas();
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All boxes stay under the one canvas; siblings do not affect each other's placement, so no
    // cleanup is needed between cases.
    RectTransform* box = MakeRect(c.name, &canvas->gameObject(), c.anchorMin, c.anchorMax, c.pivot,
                                  c.sizeDelta, c.anchoredPosition);
    ExpectCorners(*box, c.worldMin, c.worldMax);
    Rect r = box->rect();
    EXPECT_NEAR(r.width, c.worldMax.x - c.worldMin.x, 1e-3f);
    EXPECT_NEAR(r.height, c.worldMax.y - c.worldMin.y, 1e-3f);
    // The rect is local with the pivot at the origin.
    EXPECT_NEAR(r.x, -c.pivot.x * r.width, 1e-3f);
    EXPECT_NEAR(r.y, -c.pivot.y * r.height, 1e-3f);
  }
}

TEST_F(RectTransformTest, NestedRects_LayOutAgainstTheirParent) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = MakeBox("Panel", &canvas->gameObject(), {100, 200, 400, 300});
  RectTransform* child =
      MakeRect("Child", &panel->gameObject(), {1, 1}, {1, 1}, {1, 1}, {50, 50}, {-10, -10});
  // The panel's upper-right corner is at (500, 500). The child's own upper-right sits 10 inside
  // it, at 490, and its size of 50 puts the other corner at 440.
  ExpectCorners(*child, {440, 440}, {490, 490});
}

TEST_F(RectTransformTest, ParentResize_MovesAnchoredAndStretchedChildrenAtOnce) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = MakeBox("Panel", &canvas->gameObject(), {0, 0, 400, 300});
  RectTransform* corner =
      MakeRect("Corner", &panel->gameObject(), {1, 1}, {1, 1}, {1, 1}, {50, 50}, {0, 0});
  RectTransform* fill =
      MakeRect("Fill", &panel->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // The panel grows away from its lower-left corner, so its upper-right moves from (400, 300) to
  // (600, 500), taking the corner box and the stretched fill with it.
  panel->SetSizeDelta({600, 500});
  ExpectCorners(*corner, {550, 450}, {600, 500});
  ExpectCorners(*fill, {0, 0}, {600, 500});
  // The Transform followed too, without waiting for a frame.
  EXPECT_NEAR(corner->transform().position().x, 600, 1e-3f);
}

TEST_F(RectTransformTest, TransformMove_IsAdoptedAsAnchoredPosition) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = MakeRect("Box", &canvas->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                {0.5f, 0.5f}, {100, 100}, {10, 20});
  box->transform().SetLocalPosition({50, 70, 3});
  // Local and anchored position are equal here because the centre anchor falls on the canvas's own
  // pivot. The z of 3 has no place in the anchored position and has to be kept by the Transform.
  EXPECT_EQ(box->anchoredPosition(), (Vector2{50, 70}));
  // A layout pass keeps the moved position (and z) instead of snapping it back.
  rt.Frame();
  EXPECT_EQ(box->transform().localPosition(), (Vector3{50, 70, 3}));
}

TEST_F(RectTransformTest, SetParentKeepingWorldPosition_AnchoredPositionFollowsTheNewParent) {
  Canvas* canvas = MakeCanvas();
  RectTransform* a = MakeBox("A", &canvas->gameObject(), {0, 0, 200, 200});
  RectTransform* b = MakeBox("B", &canvas->gameObject(), {500, 500, 200, 200});
  RectTransform* item =
      MakeRect("Item", &a->gameObject(), {0, 0}, {0, 0}, {0, 0}, {20, 20}, {30, 40});
  // With true the item keeps its place in the world, so the anchored position has to change
  // instead: B's lower-left is at (500, 500), and 30 - 500 = -470, 40 - 500 = -460.
  item->transform().SetParent(&b->transform(), true);
  rt.Frame();
  ExpectCorners(*item, {30, 40}, {50, 60});
  EXPECT_NEAR(item->anchoredPosition().x, -470, 1e-3f);
  EXPECT_NEAR(item->anchoredPosition().y, -460, 1e-3f);
}

TEST_F(RectTransformTest, Offsets_RoundTripAndResizeTheRect) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box =
      MakeRect("Box", &canvas->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Each offset is measured from its own anchor corner, so the upper one is negative for an inset:
  // 1080 - 30 = 1050 and 1920 - 40 = 1880. Setting the second must leave the first as it was.
  box->SetOffsetMin({10, 20});
  box->SetOffsetMax({-30, -40});
  EXPECT_EQ(box->offsetMin(), (Vector2{10, 20}));
  EXPECT_EQ(box->offsetMax(), (Vector2{-30, -40}));
  ExpectCorners(*box, {10, 20}, {1050, 1880});
}

TEST_F(RectTransformTest, SetSizeWithCurrentAnchors_GivesTheSizeOnStretchedAxes) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box =
      MakeRect("Bar", &canvas->gameObject(), {0, 0}, {1, 0}, {0, 0}, {0, 80}, {0, 0});
  box->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
  EXPECT_NEAR(box->rect().width, 300, 1e-3f);
  // The anchors already span the parent's 1080, so a width of 300 needs a sizeDelta of -780.
  EXPECT_NEAR(box->sizeDelta().x, 300 - 1080, 1e-3f);
}

TEST_F(RectTransformTest, WorldSpaceCanvas_KeepsTheTransformsPosition) {
  GameObject* go = GameObject::Create("HealthBar");
  go->transform().SetPosition({3, 2, 7});
  Canvas* c = go->AddComponent<Canvas>();  // an overlay until told otherwise
  c->renderMode = RenderMode::WorldSpace;
  c->rectTransform().SetSizeDelta({200, 30});
  rt.Frame();
  EXPECT_EQ(go->transform().position(), (Vector3{3, 2, 7}));
  // The canvas has no parent rect, so its anchored position is simply the x and y of its
  // Transform.
  EXPECT_EQ(c->rectTransform().anchoredPosition(), (Vector2{3, 2}));
  // Following a target moves the canvas.
  go->transform().SetPosition({4, 2, 7});
  rt.Frame();
  EXPECT_EQ(go->transform().position(), (Vector3{4, 2, 7}));
}

TEST_F(RectTransformTest, ScaledCanvas_RectsAreInReferenceUnitsAndCornersInPixels) {
  Screen::SetSize(540, 960);
  Canvas* canvas = MakeCanvas();
  rt.Frame();
  // 540 / 1080 gives 0.5. The canvas still measures 1080 x 1920 in its own units, while the box's
  // corners are halved: (100, 200) becomes (50, 100) and (400, 600) becomes (200, 300).
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  EXPECT_NEAR(canvas->rectTransform().rect().width, 1080, 1e-3f);
  EXPECT_NEAR(canvas->rectTransform().rect().height, 1920, 1e-3f);
  RectTransform* box = MakeBox("Box", &canvas->gameObject(), {100, 200, 300, 400});
  ExpectCorners(*box, {50, 100}, {200, 300});
}

TEST_F(RectTransformTest, ScreenResize_RelaysOutOnTheNextFrame) {
  Canvas* canvas = MakeCanvas();
  RectTransform* corner =
      MakeRect("Corner", &canvas->gameObject(), {1, 1}, {1, 1}, {1, 1}, {100, 100}, {0, 0});
  Screen::SetSize(1080, 2160);  // a taller phone, same width: canvas grows to 1080 x 2160
  rt.Frame();
  // The width still matches the reference, so the scale stays 1 and the 100 x 100 box moves up
  // with the new top edge at 2160.
  ExpectCorners(*corner, {980, 2060}, {1080, 2160});
}

}  // namespace
}  // namespace engine::uitest
