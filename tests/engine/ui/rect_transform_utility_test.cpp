// Screen points to rect coordinates and back: what the touch joystick computes with.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/render_components.h"
#include "engine/ui/rect_transform_utility.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Screen points are converted into a rect's local coordinates and back, for overlay, camera and
// world-space canvases, and the scale factor behind the overlay case is checked on its own at the
// end. A null camera goes with overlay canvases, where world positions are already pixels; the
// other canvases need the camera that views them. The conversion returns false when the point's
// ray misses the rect's plane, so the tests assert on that result before reading the local point.
class RectTransformUtilityTest : public UIFixture {};

// Only the width counts: 720 / 1080 is 2/3, and the taller 1080 x 2340 screen still gives 1.
struct ScreenCase {
  int width, height;
  float expectedScale;  // matching the width of the 1080 x 1920 reference
};

TEST_F(RectTransformUtilityTest, ScreenPointToLocalPoint_DividesByTheScaleFactor) {
  const ScreenCase cases[] = {{1080, 1920, 1.0f},
                              {540, 960, 0.5f},
                              {720, 1280, 2.0f / 3.0f},
                              {1440, 2560, 4.0f / 3.0f},
                              {1080, 2340, 1.0f}};
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // This Runtime lives for one pass of the loop, and it is this one, not the fixture's rt, that
    // runs the frame below.
    Runtime local(testing_support::QuietOptions());
    Screen::SetSize(c.width, c.height);
    Canvas* canvas = MakeCanvas();
    // A base in the middle of the screen, as the joystick has.
    RectTransform* base = MakeRect("Base", &canvas->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                   {0.5f, 0.5f}, {300, 300}, {0, 0});
    local.Frame();
    EXPECT_NEAR(canvas->scaleFactor(), c.expectedScale, 1e-5f);
    const Vector2 centre{float(c.width) * 0.5f, float(c.height) * 0.5f};
    // Both signs are used so that a flipped axis would show. At scale 0.5 the offset (60, -30)
    // becomes (120, -60) in local units.
    const Vector2 pixelOffset{60, -30};
    Vector2 lp;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *base, centre + pixelOffset, nullptr, lp));
    EXPECT_NEAR(lp.x, pixelOffset.x / c.expectedScale, 1e-2f);
    EXPECT_NEAR(lp.y, pixelOffset.y / c.expectedScale, 1e-2f);
    // And back: the base's screen position is the screen centre.
    Vector2 s = RectTransformUtility::WorldToScreenPoint(nullptr, base->position());
    EXPECT_NEAR(s.x, centre.x, 1e-2f);
    EXPECT_NEAR(s.y, centre.y, 1e-2f);
    // The joystick's input: offset / (radius x scale factor) is the offset in radii.
    float radius = base->sizeDelta().x * 0.5f;
    // The radius is 150 units. At scale 0.5, 60 / (150 x 0.5) = 0.8, the same as 120 / 150, so a
    // joystick can work from either pixels or local units.
    EXPECT_NEAR(pixelOffset.x / (radius * canvas->scaleFactor()), lp.x / radius, 1e-4f);
  }
}

TEST_F(RectTransformUtilityTest, RectangleContainsScreenPoint_EdgesInsideBeyondOutside) {
  Screen::SetSize(540, 960);
  Canvas* canvas = MakeCanvas();
  RectTransform* box =
      MakeBox("Box", &canvas->gameObject(), {100, 100, 200, 100});  // pixels 50..150 x 50..100
  struct Probe {
    Vector2 p;
    bool inside;
  };
  // Two probes sit exactly on opposite corners and count as inside; each outside probe is one
  // pixel past the left, right or top edge.
  const Probe probes[] = {{{100, 75}, true}, {{50, 50}, true},   {{150, 100}, true},
                          {{49, 75}, false}, {{151, 75}, false}, {{100, 101}, false}};
  for (const Probe& pr : probes) {
    SCOPED_TRACE(std::to_string(pr.p.x) + "," + std::to_string(pr.p.y));
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*box, pr.p, nullptr), pr.inside);
  }
}

TEST_F(RectTransformUtilityTest, RotatedAndScaledRect_LocalPointFollowsTheTransform) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = MakeRect("Box", &canvas->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                {0.5f, 0.5f}, {200, 200}, {0, 0});
  // The conversion has to undo both steps: turning (40, 0) back by 90 degrees gives (0, -40), and
  // halving that gives (0, -20).
  box->transform().SetLocalEulerAngles({0, 0, 90});
  box->transform().SetLocalScale({2, 2, 1});
  Vector2 lp;
  ASSERT_TRUE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {540 + 40, 960}, nullptr, lp));
  // Turned a quarter left and doubled: 40 px to the right is 20 units down its own y.
  EXPECT_NEAR(lp.x, 0, 1e-3f);
  EXPECT_NEAR(lp.y, -20, 1e-3f);
}

TEST_F(RectTransformUtilityTest, CameraCanvas_ScreenCentreIsTheCanvasCentre) {
  GameObject* camGo = GameObject::Create("Camera");
  // The camera is moved off the origin so that the canvas must be placed relative to it, 10 units
  // in front, for the centre to match.
  camGo->transform().SetPosition({0, 5, -10});
  Camera* cam = camGo->AddComponent<Camera>();
  GameObject* go = GameObject::Create("CamCanvas");
  Canvas* canvas = go->AddComponent<Canvas>();
  go->AddComponent<CanvasScaler>();
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = cam;
  canvas->planeDistance = 10;
  RectTransform* box =
      MakeRect("Box", go, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
  // The frame lays the canvas out in front of its camera, which the conversions below depend on.
  rt.Frame();
  EXPECT_EQ(canvas->EventCamera(), cam);
  Vector2 lp;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {540, 960}, cam, lp));
  EXPECT_NEAR(lp.x, 0, 1e-2f);
  EXPECT_NEAR(lp.y, 0, 1e-2f);
  // The canvas fills the view: 100 pixels right are 100 canvas units at scale 1.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {640, 960}, cam, lp));
  EXPECT_NEAR(lp.x, 100, 0.05f);
  Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, box->position());
  EXPECT_NEAR(s.x, 540, 0.05f);
  EXPECT_NEAR(s.y, 960, 0.05f);
}

TEST_F(RectTransformUtilityTest, CameraBehindTheRect_MissesThePlane) {
  GameObject* camGo = GameObject::Create("Camera");
  Camera* cam = camGo->AddComponent<Camera>();
  GameObject* go = GameObject::Create("World");
  go->transform().SetPosition({0, 0, -5});  // behind the camera, which looks along +z
  Canvas* canvas = go->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  Vector2 lp;
  // The canvas plane is at z -5 and the ray runs from the camera towards +z, so it never meets the
  // plane. The result must be false, and lp is not read.
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas->rectTransform(),
                                                                        {540, 960}, cam, lp));
}

// The screen size is passed straight to ComputeScaleFactor, so these cases do not change the
// global Screen.
struct ScalerCase {
  const char* name;
  ScaleMode mode;
  ScreenMatchMode match;
  float matchWidthOrHeight;
  Vector2 screen;
  float expected;
};

// The reference of 1080 x 1920 comes from the scaler's defaults. For a 1080 x 960 screen the two
// ratios are 1 for width and 0.5 for height: Expand takes the smaller, so that the whole reference
// area fits, and Shrink the larger.
TEST(CanvasScalerTest, ComputeScaleFactor_FollowsModeAndMatch) {
  const ScalerCase cases[] = {
      {"reference screen",
       ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0,
       {1080, 1920},
       1},
      {"match width",
       ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0,
       {540, 1920},
       0.5f},
      {"match height",
       ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       1,
       {540, 1920},
       1},
      // Halfway in log space: sqrt(0.5 * 1).
      {"match half",
       ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0.5f,
       {540, 1920},
       std::sqrt(0.5f)},
      {"expand", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, {1080, 960}, 0.5f},
      {"shrink", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, {1080, 960}, 1},
      {"constant",
       ScaleMode::ConstantPixelSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0,
       {540, 960},
       1.5f},
  };
  // A plain TEST has no fixture behind it, so it makes its own Runtime before creating the object.
  Runtime rt(testing_support::QuietOptions());
  GameObject* go = GameObject::Create("Scaler");
  CanvasScaler* s = go->AddComponent<CanvasScaler>();
  for (const ScalerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One scaler serves all cases, so every field is set on each pass and nothing carries over
    // from the case before.
    s->uiScaleMode = c.mode;
    s->screenMatchMode = c.match;
    s->matchWidthOrHeight = c.matchWidthOrHeight;
    // This value must affect only the constant mode. It is set in the other cases as well, to show
    // that they ignore it.
    s->scaleFactor = 1.5f;
    EXPECT_NEAR(s->ComputeScaleFactor(c.screen), c.expected, 1e-5f);
  }
}

}  // namespace
}  // namespace engine::uitest
