// The touch stick through the real UI event path: the floating base showing up under the
// finger, the input at twice the radius, the dead zone, snapping, the first touch of a
// level publishing "CLICK_TO_PLAY" once, and the keyboard feeding the same axis.

#include "game/player/joystick.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/joystick_manager.h"
#include "game/screens/player_options.h"
#include "tests/support/ui_fixture.h"

namespace {

using engine::Vector2;

// Counts a topic's deliveries.
class TopicCounter : public engine::Behaviour {
 public:
  int count = 0;
  void OnTopic(const std::any&) { ++count; }
};

class JoystickTest : public engine::uitest::UIFixture {
 protected:
  // Builds the HUD as the stick expects it: a full-screen touch area, the round base inside it and
  // the knob inside the base. It assigns the references before running the first frame, because
  // the set-up in that frame reads them. A canvas, hint or manager from an earlier call stays
  // alive, and only the fixture's pointers move on.
  template <class J>
  J* MakeJoystick(Vector2 basePosition = {0, 0}, Vector2 baseAnchor = {0.5f, 0.5f}) {
    canvas_ = MakeCanvas("HUD");
    engine::RectTransform* area =
        MakeRect("Joystick", &canvas_->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Fully transparent, yet needed: the Image is what makes the whole area a target for touches.
    area->gameObject().AddComponent<engine::Image>()->color = engine::Color{0, 0, 0, 0};
    // 200 units wide, so the radius in the tests below is 100 and an offset of 50 reads as 0.5.
    engine::RectTransform* base = MakeRect("Background", &area->gameObject(), baseAnchor,
                                           baseAnchor, {0.5f, 0.5f}, {200, 200}, basePosition);
    base->gameObject().AddComponent<engine::Image>();
    // The knob starts with corner anchors, a corner pivot and an odd offset, so the set-up has to
    // correct each of them to centre it.
    engine::RectTransform* knob =
        MakeRect("Handle", &base->gameObject(), {0, 0}, {0, 0}, {0, 0}, {80, 80}, {13, 7});
    knob->gameObject().AddComponent<engine::Image>();
    // The anchors, pivot and position are all off centre, so a mirrored hint differs from the
    // original in each of them.
    hint_ = &MakeRect("Drag", &canvas_->gameObject(), {0.6f, 0.1f}, {0.9f, 0.2f}, {0.25f, 0.5f},
                      {0, 0}, {30, 5})
                 ->gameObject();
    J* j = area->gameObject().AddComponent<J>();
    j->background = base;
    j->handle = knob;
    j->drag = hint_;
    manager_ = engine::GameObject::Create("JoystickManager")->AddComponent<JoystickManager>();
    manager_->joystick = j;
    rt.Frame();  // first frame: set-up
    return j;
  }
  // The screen point of an offset from the centre of the 1080 x 1920 screen.
  static Vector2 Centre(Vector2 d = {}) { return {540 + d.x, 960 + d.y}; }

  engine::Canvas* canvas_ = nullptr;
  engine::GameObject* hint_ = nullptr;
  JoystickManager* manager_ = nullptr;
};

TEST_F(JoystickTest, SetUpCentresTheHandleAndTheFloatingBaseStartsHidden) {
  FloatingJoystick* j = MakeJoystick<FloatingJoystick>();
  EXPECT_EQ(j->handle->anchoredPosition(), Vector2(0, 0));
  EXPECT_EQ(j->handle->pivot(), Vector2(0.5f, 0.5f));
  EXPECT_EQ(j->handle->anchorMin(), Vector2(0.5f, 0.5f));
  EXPECT_FALSE(j->background->gameObject().activeSelf());
}

// The input is the offset from the base's centre divided by the radius and cut to length 1: 200 /
// 100 = 2 becomes 1. The knob then stands at 1 * 100 * 0.5 = 50, since handleRange scales the
// picture and not the input.
TEST_F(JoystickTest, FloatingBaseComesUnderTheFingerAndTwiceTheRadiusGivesLengthOne) {
  FloatingJoystick* j = MakeJoystick<FloatingJoystick>();
  j->handleRange = 0.5f;
  const Vector2 finger{300, 500};
  Down(finger);
  ASSERT_TRUE(j->background->gameObject().activeSelf());
  EXPECT_NEAR(j->background->position().x, finger.x, 1e-3);
  EXPECT_NEAR(j->background->position().y, finger.y, 1e-3);
  EXPECT_FALSE(hint_->activeSelf()) << "the first touch hides the hint";

  Move({finger.x, finger.y + 200});  // twice the radius of 100, straight up
  EXPECT_NEAR(j->input.x, 0, 1e-5);
  EXPECT_NEAR(j->input.y, 1, 1e-5);
  EXPECT_NEAR(j->handle->anchoredPosition().y, 100 * 0.5f, 1e-3) << "the rim times handleRange";
  EXPECT_NEAR(manager_->axis().y, 1, 1e-5);

  // Letting go must clear the input as well as hide the base, or the player would keep walking
  // with no finger down.
  Up({finger.x, finger.y + 200});
  EXPECT_EQ(j->input, Vector2(0, 0));
  EXPECT_EQ(j->handle->anchoredPosition(), Vector2(0, 0));
  EXPECT_FALSE(j->background->gameObject().activeSelf());
}

// A finger already on the screen when a level comes up: its touch reaches the stick in the
// frame the stick is made, before the stick's first-frame set-up found its canvas.
TEST_F(JoystickTest, ATouchInTheFrameTheStickIsMadeMovesItWithoutAnError) {
  // Built by hand because MakeJoystick runs a frame, which would finish the set-up before the
  // touch. The handle and the hint stay unassigned here, so a touch has to cope without them too.
  canvas_ = MakeCanvas("HUD");
  engine::RectTransform* area =
      MakeRect("Joystick", &canvas_->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  area->gameObject().AddComponent<engine::Image>()->color = engine::Color{0, 0, 0, 0};
  engine::RectTransform* base = MakeRect("Background", &area->gameObject(), {0.5f, 0.5f},
                                         {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {0, 0});
  base->gameObject().AddComponent<engine::Image>();
  FloatingJoystick* j = area->gameObject().AddComponent<FloatingJoystick>();
  j->background = base;
  // Starts capturing after the objects are built, so the count covers the touch, the drag and the
  // release.
  engine::LogCapture log;
  Down({300, 500});  // the stick's first frame
  Move({300, 700});
  Up({300, 700});
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  // And the next touch steers as ever.
  Down({300, 500});
  Move({300, 700});
  EXPECT_NEAR(j->input.y, 1, 1e-5);
}

// With a dead zone of 0.2 an input of 0.15 reads as zero. Beyond it the value passes through
// unscaled: (50, 30) gives 0.5 and 0.3, not a range restarted at the edge of the zone.
TEST_F(JoystickTest, DeadZoneAndAxisRestriction) {
  FixedJoystick* j = MakeJoystick<FixedJoystick>();
  j->deadZone = -0.2f;  // its absolute value counts
  // MakeJoystick has already run the first frame, so Start is called once more for the set-up to
  // see the new dead zone.
  j->Start();
  Down(Centre({15, 0}));  // 0.15 of the radius
  EXPECT_EQ(j->input, Vector2(0, 0));
  Up(Centre({15, 0}));
  Down(Centre({50, 30}));
  EXPECT_NEAR(j->input.x, 0.5f, 1e-5);
  EXPECT_NEAR(j->input.y, 0.3f, 1e-5);
  Up(Centre());
  // Takes effect at the next touch without another Start. The sideways part stays 0.5 and is not
  // stretched to make up for the lost y.
  j->axisOptions = AxisOptions::Horizontal;
  Down(Centre({50, 30}));
  EXPECT_NEAR(j->input.x, 0.5f, 1e-5);
  EXPECT_EQ(j->input.y, 0);
}

// Left-handed play mirrors the fixed base and the hint; the floating base follows the finger.
TEST_F(JoystickTest, LeftHandedMirrorsTheFixedBaseAndTheHint) {
  // The expected layout after set-up. Mirroring maps an anchor or pivot x to 1 - x and negates the
  // x position. Minimum and maximum also trade places, so that the minimum stays the smaller: 0.6
  // to 0.9 becomes 0.1 to 0.4.
  struct Case {
    bool leftHanded, floating;
    Vector2 baseAnchor, basePosition, hintMin, hintMax, hintPivot, hintPosition;
  };
  const Case cases[] = {
      {false, false, {0.8f, 0.2f}, {40, 10}, {0.6f, 0.1f}, {0.9f, 0.2f}, {0.25f, 0.5f}, {30, 5}},
      {true, false, {0.2f, 0.2f}, {-40, 10}, {0.1f, 0.1f}, {0.4f, 0.2f}, {0.75f, 0.5f}, {-30, 5}},
      {true, true, {0.8f, 0.2f}, {40, 10}, {0.1f, 0.1f}, {0.4f, 0.2f}, {0.75f, 0.5f}, {-30, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leftHanded ? "left-handed " : "right-handed ") +
                 (c.floating ? "floating" : "fixed"));
    // Set before the stick is made, because the mirroring belongs to the set-up that
    // MakeJoystick's frame runs.
    PlayerOptions::leftHanded(c.leftHanded);
    Joystick* j =
        c.floating ? static_cast<Joystick*>(MakeJoystick<FloatingJoystick>({40, 10}, {0.8f, 0.2f}))
                   : MakeJoystick<FixedJoystick>({40, 10}, {0.8f, 0.2f});
    // Compares with a tolerance, since 1 - 0.8f need not equal 0.2f exactly.
    auto near = [](Vector2 a, Vector2 b) { return (a - b).magnitude() < 1e-4f; };
    EXPECT_TRUE(near(j->background->anchorMin(), c.baseAnchor));
    EXPECT_TRUE(near(j->background->anchorMax(), c.baseAnchor));
    EXPECT_TRUE(near(j->background->anchoredPosition(), c.basePosition));
    auto* hint = hint_->GetComponent<engine::RectTransform>();
    EXPECT_TRUE(near(hint->anchorMin(), c.hintMin));
    EXPECT_TRUE(near(hint->anchorMax(), c.hintMax));
    EXPECT_TRUE(near(hint->pivot(), c.hintPivot));
    EXPECT_TRUE(near(hint->anchoredPosition(), c.hintPosition));
    // The canvas and manager go before the next case builds its own, and the frame below lets the
    // destruction take place.
    engine::Destroy(canvas_->gameObject());
    engine::Destroy(manager_->gameObject());
    rt.Frame();
  }
  // The option is static and does not end with the fixture, so it is put back for the tests that
  // follow.
  PlayerOptions::leftHanded(false);
}

// With both axes the angle from vertical decides which components count, and each that counts
// becomes 1 or -1 by its sign. With one axis the angle plays no part, so even 0.1 snaps to 1.
TEST(Joystick_SnapFloat, EightDirectionsWithBothAxesAndTheSignWithOne) {
  struct Case {
    Vector2 in;
    AxisOptions options;
    float wantX, wantY;
  };
  const Case cases[] = {
      {{0.3f, 0.9f}, AxisOptions::Both, 0, 1},  // about 18.4 degrees from up
      {{0.9f, 0.3f}, AxisOptions::Both, 1, 0},  // about 71.6 degrees: sideways
      {{0.6f, 0.6f}, AxisOptions::Both, 1, 1},  // the diagonal
      {{-0.5f, -0.6f}, AxisOptions::Both, -1, -1}, {{0, -0.8f}, AxisOptions::Both, 0, -1},
      {{0.1f, 0}, AxisOptions::Horizontal, 1, 0},  {{0, -0.1f}, AxisOptions::Vertical, 0, -1},
  };
  for (const Case& c : cases) {
    // The last argument tells which component is asked for, false for x and true for y. The value
    // passed beside the vector must be that same component, as its sign is what comes back.
    EXPECT_EQ(Joystick::SnapFloat(c.in, c.in.x, c.options, false), c.wantX)
        << c.in.x << "," << c.in.y;
    EXPECT_EQ(Joystick::SnapFloat(c.in, c.in.y, c.options, true), c.wantY)
        << c.in.x << "," << c.in.y;
  }
}

// An offset of (30, 90) is (0.3, 0.9) of the radius, about 18.4 degrees from up, so x drops to 0
// and y rises to 1. The manager must hand on the snapped values and not the raw input.
TEST_F(JoystickTest, SnappedAxisReadsThroughTheManager) {
  FixedJoystick* j = MakeJoystick<FixedJoystick>();
  j->snapX = j->snapY = true;
  Down(Centre({30, 90}));
  EXPECT_EQ(manager_->axis(), Vector2(0, 1));
}

// Counts deliveries over three taps at different places, then again after the stick is replaced.
// The counter's scene is not unloaded in between, so its total goes on from 1 to 2.
TEST_F(JoystickTest, OnlyTheFirstTouchOfALevelPublishesClickToPlay) {
  MakeJoystick<FloatingJoystick>();
  auto* counter = engine::GameObject::Create("Counter")->AddComponent<TopicCounter>();
  Observer::Instance().AddObserver(ObserverName::CLICK_TO_PLAY,
                                   CallBackObserver(counter, &TopicCounter::OnTopic));
  Tap(Centre());
  Tap(Centre({100, 0}));
  Tap(Centre({0, -300}));
  EXPECT_EQ(counter->count, 1);
  // A new level is a new joystick, whose first touch counts again.
  rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Next"));
  // Takes the old stick away with its canvas, so that the tap below can reach the new one alone.
  engine::Destroy(&canvas_->gameObject());
  rt.Frame();
  MakeJoystick<FloatingJoystick>();
  Tap(Centre());
  EXPECT_EQ(counter->count, 2);
}

// Only queues the event. The key counts as held or released once a frame has processed the queue,
// so callers run one before reading the axis.
void Key(engine::KeyCode key, bool down) {
  engine::InputEvent e;
  e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
  e.key = key;
  engine::Input::State().Queue(e);
}

// W and the right arrow together make (1, 1), which is brought to length 1: 0.7071 on each axis,
// so that a diagonal is no faster. The first push of the keys also sets firstClick, as a touch
// would.
TEST_F(JoystickTest, KeysAndTheStickFeedTheAxisAndTheFirstPushStartsTheLevel) {
  FloatingJoystick* j = MakeJoystick<FloatingJoystick>();
  Key(engine::KeyCode::W, true);
  Key(engine::KeyCode::RightArrow, true);
  rt.Frame();
  const Vector2 axis = manager_->axis();
  EXPECT_NEAR(axis.x, 0.70710678f, 1e-5);
  EXPECT_NEAR(axis.y, 0.70710678f, 1e-5);
  EXPECT_TRUE(j->firstClick);
  // A hidden stick (a box in front of play) steers nothing, keys held or not.
  manager_->SetActiveJoystick(false);
  // No frame runs between hiding the stick and this read, so the axis has to look at the stick's
  // state when it is asked. Showing the stick again brings the value back, because the keys are
  // still held.
  EXPECT_EQ(manager_->axis(), Vector2(0, 0));
  manager_->SetActiveJoystick(true);
  EXPECT_NEAR(manager_->axis().x, 0.70710678f, 1e-5);
  Key(engine::KeyCode::W, false);
  Key(engine::KeyCode::RightArrow, false);
  rt.Frame();
  EXPECT_EQ(manager_->axis(), Vector2(0, 0));
}

// Two separate switches: SetRaycast leaves the stick visible but deaf to touches, while
// SetActiveJoystick turns the whole object off.
TEST_F(JoystickTest, ManagerHidesTheStickAndGatesTouches) {
  FloatingJoystick* j = MakeJoystick<FloatingJoystick>();
  auto* image = j->GetComponent<engine::Image>();
  // The manager switches the touch area's own Image, the one that receives the touches for the
  // stick.
  manager_->raycast = image;
  manager_->SetRaycast(false);
  EXPECT_FALSE(image->raycastTarget);
  Down(Centre());
  EXPECT_FALSE(j->firstClick) << "no touch reaches the stick";
  Up(Centre());
  manager_->SetRaycast(true);
  manager_->SetActiveJoystick(false);
  EXPECT_FALSE(j->gameObject().activeSelf());
  manager_->SetActiveJoystick(true);
  EXPECT_TRUE(j->gameObject().activeSelf());
  // Showing the stick again must not bring up the floating base, which waits for a finger.
  EXPECT_FALSE(j->background->gameObject().activeSelf());
}

// The object has a RectTransform but no Canvas above it. The set-up in the first frame has to
// report this, and the message is matched word for word at error level.
TEST_F(JoystickTest, OutsideACanvasTheErrorIsLogged) {
  engine::LogCapture cap;
  engine::GameObject* go = engine::GameObject::Create("Loose");
  go->AddComponent<engine::RectTransform>();
  go->AddComponent<FixedJoystick>();
  rt.Frame();
  bool logged = false;
  for (auto& e : cap.Entries())
    logged |= e.level == engine::LogLevel::Error &&
              e.text == "The Joystick is not placed inside a canvas";
  EXPECT_TRUE(logged);
}

}  // namespace
