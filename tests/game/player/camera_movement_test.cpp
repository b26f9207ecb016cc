// The camera rig: "OPEN_SELLECT_SKILL" one second after "CLICK_TO_PLAY", the orbit closing
// on targetAngel at 1/12 of the gap a frame at 60 fps, the manual follow with its freezes,
// the brain blending from the start view to the free-look view, and CameraFollow.

#include "game/player/camera_movement.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/camera_follow.h"
#include "game/player/camera_rig.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::Vector3;

// Stores the frame number of each delivery, so a test can measure a delay in frames as well as
// count the calls.
class TopicFrames : public engine::Behaviour {
 public:
  std::vector<int64_t> frames;
  void OnTopic(const std::any&) { frames.push_back(engine::Time::frameCount()); }
};

class CameraMovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_.scenes().SetActiveScene(&rt_.scenes().CreateScene("Test"));
    target_ = &engine::GameObject::Create("Player")->transform();
    target_->SetPosition({2, 0, 5});

    camera_ = engine::GameObject::Create("Main Camera");
    brain_ = camera_->AddComponent<CameraBrain>();

    engine::GameObject* rigObject = engine::GameObject::Create("CameraRig");
    // The rig stays inactive until its views and target are assigned, so that its set-up does not
    // run with these fields still empty.
    rigObject->SetActive(false);
    rig_ = rigObject->AddComponent<CameraMovement>();
    // The start view is a child of the rig, so its local position is an offset from wherever the
    // manual follow puts the rig. The play view below has no such parent.
    start_ = engine::GameObject::Create("StartView", &rigObject->transform());
    start_->AddComponent<VirtualCamera>()->priority = 20;
    start_->transform().SetLocalPosition({0, 10, -5});
    normal_ = engine::GameObject::Create("PlayView");
    freeLook_ = normal_->AddComponent<FreeLookCamera>();
    rig_->freeLook = freeLook_;
    rig_->camViewStart = start_;
    rig_->camViewNormal = normal_;
    rig_->targetFollow = target_;
    rigObject->SetActive(true);

    open_ = engine::GameObject::Create("Listener")->AddComponent<TopicFrames>();
    Observer::Instance().AddObserver(ObserverName::OPEN_SELLECT_SKILL,
                                     CallBackObserver(open_, &TopicFrames::OnTopic));
    // Runs the set-up and the first follow, so each test begins with the rig already in place and
    // the start view showing.
    rt_.Frame();
  }

  engine::Runtime rt_{testing_support::QuietOptions()};
  engine::Transform* target_ = nullptr;
  engine::GameObject* camera_ = nullptr;
  CameraBrain* brain_ = nullptr;
  CameraMovement* rig_ = nullptr;
  engine::GameObject* start_ = nullptr;
  engine::GameObject* normal_ = nullptr;
  FreeLookCamera* freeLook_ = nullptr;
  TopicFrames* open_ = nullptr;
};

// Both views hang on activeSelf: the brain takes its camera from the view that is switched on,
// here the start view. The free look already has its target although its object is still off, so
// it is ready when the game begins.
TEST_F(CameraMovementTest, FirstFrameShowsTheStartViewAndFollowsTheTarget) {
  EXPECT_TRUE(start_->activeSelf());
  EXPECT_FALSE(normal_->activeSelf());
  EXPECT_EQ(brain_->activeCamera(), start_->GetComponent<VirtualCamera>());
  EXPECT_EQ(freeLook_->follow.get(), target_);
  EXPECT_EQ(freeLook_->lookAt.get(), target_);
  // Manual follow: the rig at target + offset, turned to eulerAngle; the camera at the view.
  EXPECT_EQ(rig_->transform().position(), target_->position() + rig_->offset);
  // Compared with a small tolerance because the camera's position comes out of the brain's own
  // calculation.
  EXPECT_NEAR(Vector3::Distance(camera_->transform().position(), start_->transform().position()), 0,
              1e-4);
}

// At 1/60 s a frame, one second is 60 frames. Nothing may arrive in the first 59, the next one
// delivers, and 120 further frames show that the delay does not repeat. The views, in contrast,
// swap inside the Notify call, before any frame runs.
TEST_F(CameraMovementTest, OpenSelectSkillComesExactlyOneSecondAfterClickToPlayOnce) {
  rt_.RunFrames(10);
  // Taken before Notify, so the difference from the recorded frame is the delay itself.
  const int64_t clickFrame = engine::Time::frameCount();
  Observer::Instance().Notify(ObserverName::CLICK_TO_PLAY);
  EXPECT_FALSE(start_->activeSelf());
  EXPECT_TRUE(normal_->activeSelf());
  rt_.RunFrames(59);
  EXPECT_TRUE(open_->frames.empty());
  EXPECT_FALSE(rig_->openSelectSkill);
  rt_.RunFrames(1);
  ASSERT_EQ(open_->frames.size(), 1u);
  EXPECT_EQ(open_->frames[0] - clickFrame, 60);
  EXPECT_TRUE(rig_->openSelectSkill);
  rt_.RunFrames(120);
  EXPECT_EQ(open_->frames.size(), 1u);
}

// Half a second in, the camera must be away from both ends of the blend; after 70 frames in all it
// must sit on the free-look view. A blend length outside roughly 0.5 to 1.17 seconds would fail
// here.
TEST_F(CameraMovementTest, BrainBlendsFromTheStartViewToTheFreeLookView) {
  const Vector3 startPos = camera_->transform().position();
  Observer::Instance().Notify(ObserverName::CLICK_TO_PLAY);
  rt_.RunFrames(30);
  EXPECT_TRUE(brain_->isBlending());
  // Read again from State() at each comparison instead of being kept, so the camera is measured
  // against where the view stands at that moment.
  const Vector3 goal = freeLook_->State().position;
  const Vector3 mid = camera_->transform().position();
  EXPECT_GT(Vector3::Distance(mid, startPos), 0.1f);
  EXPECT_GT(Vector3::Distance(mid, goal), 0.1f);
  rt_.RunFrames(40);
  EXPECT_FALSE(brain_->isBlending());
  EXPECT_NEAR(Vector3::Distance(camera_->transform().position(), freeLook_->State().position), 0,
              1e-3);
  // The free-look view looks down at a point ahead of the target: the target below the
  // screen's middle, the way ahead above it.
  const Vector3 forward = camera_->transform().rotation() * Vector3{0, 0, 1};
  // With y below -0.5 the view is tilted down by more than 30 degrees, and the positive z shows it
  // still looks ahead along the level.
  EXPECT_LT(forward.y, -0.5f);
  EXPECT_GT(forward.z, 0.1f);
}

// Each frame leaves 11/12 of the gap. From 0 toward 90 the first step gives 7.5, and after eight
// steps the value is 90 * (1 - (11/12)^8), about 45.13, just past half.
TEST_F(CameraMovementTest, OrbitClosesATwelfthOfTheGapPerFrameAtSixtyFps) {
  rig_->targetAngel = 90;
  rt_.Frame();
  EXPECT_NEAR(freeLook_->xAxisValue, 90.0f / 12, 1e-3);
  rt_.RunFrames(7);
  EXPECT_NEAR(freeLook_->xAxisValue, 90 * (1 - std::pow(11.0 / 12, 8)), 1e-2);
  EXPECT_GE(freeLook_->xAxisValue, 45) << "half the change is covered after 8 frames";
  EXPECT_FLOAT_EQ(rig_->Angle(), freeLook_->xAxisValue);
}

// The two freezes have different results: with x frozen the rig is expected at x = 0, while
// UnFollow keeps whatever depth the rig had at that moment.
TEST_F(CameraMovementTest, ManualFollowFreezes) {
  rig_->freezeX = true;
  target_->SetPosition({7, 0, 9});
  rt_.Frame();
  EXPECT_EQ(rig_->transform().position().x, 0);
  EXPECT_NEAR(rig_->transform().position().z, 9 + rig_->offset.z, 1e-4);

  rig_->freezeX = false;
  rig_->UnFollow();  // holds the depth
  EXPECT_FALSE(normal_->activeSelf());
  const float heldZ = rig_->transform().position().z;
  // The large jump in z makes a depth that still followed easy to tell from the held one, while x
  // must go on following.
  target_->SetPosition({3, 0, 30});
  rt_.Frame();
  EXPECT_NEAR(rig_->transform().position().x, 3 + rig_->offset.x, 1e-4);
  EXPECT_EQ(rig_->transform().position().z, heldZ);

  // Undoes UnFollow: the play view comes back on and the depth is released. It also sets
  // openSelectSkill, without waiting for the delayed topic.
  rig_->FollowPLayer();
  EXPECT_TRUE(normal_->activeSelf());
  EXPECT_TRUE(rig_->openSelectSkill);
  EXPECT_FALSE(rig_->freezeZ);
}

// Runs four seconds and looks at x after each frame: it may not fall back or pass 10, apart from
// 1e-4 for rounding. The final distance also covers the offset, so the camera has to end at (10,
// 5, 0).
TEST(CameraFollowTest, GlidesToTheTargetPlusOffsetWithoutOvershoot) {
  engine::Runtime rt(testing_support::QuietOptions());
  rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Test"));
  engine::Transform* target = &engine::GameObject::Create("Target")->transform();
  target->SetPosition({10, 0, 0});
  auto* follow = engine::GameObject::Create("Camera")->AddComponent<CameraFollow>();
  follow->follow_target = target;
  follow->follow_offset = {0, 5, 0};
  EXPECT_EQ(CameraFollow::Get(), follow);
  float lastX = 0;
  for (int i = 0; i < 240; ++i) {
    rt.Frame();
    const float x = follow->transform().position().x;
    EXPECT_GE(x, lastX - 1e-4f);
    EXPECT_LE(x, 10 + 1e-4f);
    lastX = x;
  }
  EXPECT_NEAR(Vector3::Distance(follow->transform().position(), {10, 5, 0}), 0, 1e-2);
}

}  // namespace
