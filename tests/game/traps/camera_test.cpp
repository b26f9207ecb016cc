// Security cameras and camera-turn corridors. A camera that spots the player stops its
// sweep and keeps its lights on while the player stays in the watched circle; the lights
// go off 5 s after the player leaves, unless the player is spotted again first. A corridor
// turns the camera rig as the player pushes through it, keeps the turn at the far end,
// and works the same way back.

#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/render/render_components.h"
#include "game/player/camera_movement.h"
#include "game/player/camera_rig.h"
#include "game/player/joystick.h"
#include "game/player/joystick_manager.h"
#include "game/traps/camera_object.h"
#include "game/traps/rotate_camera_object.h"
#include "tests/game/traps/trap_world.h"

namespace {

using engine::Vector3;
using traps_test::TrapWorld;

// Builds the camera by hand, with the watched circle as a child of the head so that turning the
// head carries the circle over the floor. The duration, the colours and the delay before the
// lights go off keep the component's own defaults, and the tests' timings depend on them.
class SecurityCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject* root = engine::GameObject::Create("SecurityCamera");
    root->transform().SetPosition({0, 0, 0});
    camera_ = root->AddComponent<CameraObject>();
    auto point = [&](const char* name, Vector3 at) {
      engine::GameObject* p = engine::GameObject::Create(name, &root->transform());
      p->transform().SetPosition(at);
      return &p->transform();
    };
    camera_->startPoint = point("StartPoint", {-4, 0, 6});
    camera_->endPoint = point("EndPoint", {4, 0, 6});
    engine::Transform* head = point("Head", {0, 2.6f, 0});
    camera_->camGp = head;
    engine::GameObject* circle = engine::GameObject::Create("CircleCheck", head);
    // The head is 2.6 up, so with the head level the circle lies at a height of 0.02, just above
    // the floor, and 7.2 in front.
    circle->transform().SetLocalPosition({0, -2.58f, 7.2f});
    camera_->circleCamCheck = &circle->transform();
    circle->AddComponent<engine::MeshFilter>()->primitive = "cylinder";
    camera_->circle = circle->AddComponent<engine::MeshRenderer>();
    camera_->targetLayer = engine::LayerMask::GetMask({"Player"});
    engine::GameObject* red = engine::GameObject::Create("RedLight", &root->transform());
    light_ = red->AddComponent<RedLightObject>();
    engine::GameObject* glow = engine::GameObject::Create("Light", &red->transform());
    // Starts inactive, so LightOn() is false until the camera switches the light on.
    glow->SetActive(false);
    light_->fakeLight = glow;
    camera_->redLightObjects.push_back(light_);
    // Lets the components start, so that the head already faces the start point when a test first
    // reads Circle().
    world_.rt.Frame();
  }
  bool LightOn() const { return light_->fakeLight->activeSelf(); }
  Vector3 Circle() const { return camera_->circleCamCheck->position(); }

  TrapWorld world_;
  CameraObject* camera_ = nullptr;
  RedLightObject* light_ = nullptr;
};

TEST_F(SecurityCameraTest, TheSweepCarriesTheCircleFromStartToEndAndBack) {
  const Vector3 first = Circle();
  // A level turn towards (-4, 6) would put the circle at about x = -4 / 7.21 * 7.2, close to -4,
  // so the limit of 3 on either side leaves room for tilt and frame timing.
  EXPECT_LT(first.x, -3) << "looking at the start point";
  // Must match the camera's default duration, which the fixture does not set.
  world_.Seconds(3);
  EXPECT_GT(Circle().x, 3) << "at the end point after `duration`";
  world_.Seconds(3);
  EXPECT_LT(Circle().x, -3) << "and back";
}

TEST_F(SecurityCameraTest, LightsStayOnWhileThePlayerIsWatchedAndGoOffFiveSecondsAfter) {
  engine::GameObject* player = world_.Walker({20, 0, 0});
  world_.rt.Frame();
  EXPECT_FALSE(LightOn());
  player->transform().SetPosition(Circle());
  world_.rt.Frame();
  EXPECT_TRUE(LightOn());
  EXPECT_FALSE(camera_->isRotate);
  const Vector3 held = Circle();
  // Longer than the five seconds the lights outlast the player, so a countdown that wrongly ran
  // while the player is watched would show up here.
  world_.Seconds(8);
  EXPECT_TRUE(LightOn()) << "still watched";
  EXPECT_EQ(Circle(), held) << "the sweep waits";
  EXPECT_EQ(camera_->circle->material().color, camera_->colorWarning);

  player->transform().SetPosition({20, 0, 0});
  world_.rt.Frame();
  // The sweep and the normal colour return on the next frame; only the lights wait.
  EXPECT_TRUE(camera_->isRotate);
  EXPECT_EQ(camera_->circle->material().color, camera_->normalColor);
  // 4.8 s and then 0.4 s more bracket the five-second mark at 4.8 and 5.2, leaving some slack for
  // frame steps.
  world_.Seconds(4.8f);
  EXPECT_TRUE(LightOn());
  world_.Seconds(0.4f);
  EXPECT_FALSE(LightOn());
}

TEST_F(SecurityCameraTest, SpottedAgainBeforeTheFiveSecondsTheLightsStayOn) {
  engine::GameObject* player = world_.Walker(Circle());
  world_.rt.Frame();
  ASSERT_TRUE(LightOn());
  player->transform().SetPosition({20, 0, 0});
  world_.Seconds(3);
  // The sweep has been moving since the player left, so the circle's position has to be read
  // afresh.
  player->transform().SetPosition(Circle());
  world_.rt.Frame();
  world_.rt.Frame();
  ASSERT_FALSE(camera_->isRotate) << "spotted again";
  player->transform().SetPosition({20, 0, 0});
  // By now more than six seconds have passed since the first escape but only three since the
  // second. Lights still on mean the first countdown was cancelled, not merely joined by another.
  world_.Seconds(3);
  EXPECT_TRUE(LightOn()) << "the first stop was called off";
  // 5.5 s after the second escape, so the new countdown has run out.
  world_.Seconds(2.5f);
  EXPECT_FALSE(LightOn());
}

TEST_F(SecurityCameraTest, SomethingOffTheTargetLayerIsNotSeen) {
  engine::GameObject* guard = world_.Walker({20, 0, 0});
  guard->SetLayer(engine::LayerMask::NameToLayer("Enemy"));
  guard->transform().SetPosition(Circle());
  // If the guard were spotted, the lights would still be burning after one second, so checking
  // once at the end is enough.
  world_.Seconds(1);
  EXPECT_FALSE(LightOn());
  EXPECT_TRUE(camera_->isRotate);
}

// A corridor along z from 0 to 12 turning the camera from 0 to 90, with the rig's free
// look and a stick pushed by hand.
class CorridorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject* look = engine::GameObject::Create("PlayView");
    freeLook_ = look->AddComponent<FreeLookCamera>();
    rig_ = engine::GameObject::Create("CameraRig")->AddComponent<CameraMovement>();
    rig_->freeLook = freeLook_;
    engine::GameObject* stick = engine::GameObject::Create("Joystick");
    stick_ = stick->AddComponent<FixedJoystick>();
    auto* sticks = engine::GameObject::Create("JoystickManager")->AddComponent<JoystickManager>();
    sticks->joystick = stick_;

    // Centred on z = 6 with a length of 12. The start volume below covers z 0 to 2 and the end
    // volume z 10 to 12, so a walk through meets them in that order, and in reverse on the way
    // back.
    corridor_ = world_.Volume<RotateCameraObject>("CameraTurn", {0, 1, 6}, {4, 2, 12});
    corridor_->startRo = 0;
    corridor_->toRotate = 90;
    corridor_->speedRotate = 3;
    corridor_->startRotateObject =
        world_.Volume<StartRotateObject>("StartRotate", {0, 1, 1}, {4, 2, 2});
    corridor_->endRotateObject = world_.Volume<EndRotateObject>("EndRotate", {0, 1, 11}, {4, 2, 2});
    player_ = world_.Walker({0, 0, -6});
    world_.rt.Frame();
  }
  // Walks from z0 to z1 in steps, the stick held at `stickY`.
  void Walk(float z0, float z1, float stickY) {
    // The stick does not move the player here; positions are set directly. Its sign has to agree
    // with the direction of the walk, since it tells the game which way the player is pushing.
    stick_->input = {0, stickY};
    // A walk from -6 to 18 advances 24 / 60 = 0.4 per frame, so each two-unit end volume is met on
    // several frames. Much longer steps could jump over one.
    const int steps = 60;
    for (int i = 0; i <= steps; ++i) {
      player_->transform().SetPosition({0, 0, z0 + (z1 - z0) * float(i) / steps});
      world_.rt.Frame();
    }
    world_.Seconds(1);  // the rig eases onto its target
  }
  // The angle the view has really reached. It trails targetAngel while the rig eases, hence the
  // looser tolerance of 0.5 in the checks.
  float Angle() const { return freeLook_->xAxisValue; }

  TrapWorld world_;
  FreeLookCamera* freeLook_ = nullptr;
  CameraMovement* rig_ = nullptr;
  Joystick* stick_ = nullptr;
  RotateCameraObject* corridor_ = nullptr;
  engine::GameObject* player_ = nullptr;
};

TEST_F(CorridorTest, TheTurnIsKeptAtTheFarEndAndUndoneTheWholeWayBack) {
  Walk(-6, 18, 1);
  EXPECT_NEAR(rig_->targetAngel, 90, 1e-3f);
  EXPECT_NEAR(Angle(), 90, 0.5f);
  // Reaching the far end swaps the two angles, so the same corridor turns from 90 to 0 on the
  // return walk.
  EXPECT_FLOAT_EQ(corridor_->startRo, 90) << "set up for the way back";
  EXPECT_FLOAT_EQ(corridor_->toRotate, 0);

  // Back down the corridor, the stick pulled: the camera turns back to 0.
  Walk(18, -6, -1);
  EXPECT_NEAR(rig_->targetAngel, 0, 1e-3f);
  EXPECT_NEAR(Angle(), 0, 0.5f);
  EXPECT_FLOAT_EQ(corridor_->startRo, 0) << "the right way round again";
  EXPECT_FLOAT_EQ(corridor_->toRotate, 90);

  // And forward once more, as the first time.
  Walk(-6, 18, 1);
  EXPECT_NEAR(rig_->targetAngel, 90, 1e-3f);
}

TEST_F(CorridorTest, TurningBackBeforeTheEndUndoesTheTurn) {
  // Stops at z = 7, past the middle but short of the end volume at 10, so the angles are not
  // swapped and walking back undoes the partial turn.
  Walk(-6, 7, 1);
  EXPECT_GT(rig_->targetAngel, 10) << "turning on the way";
  Walk(7, -6, -1);
  EXPECT_NEAR(rig_->targetAngel, 0, 1e-3f);
  EXPECT_FLOAT_EQ(corridor_->startRo, 0);
  EXPECT_FLOAT_EQ(corridor_->toRotate, 90);
}

}  // namespace
