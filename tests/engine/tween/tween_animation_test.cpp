/*
 * Drives the TweenAnimation component the way content does: set fields, let autoPlay or one of its
 * DO methods start it, run frames, then look at the transform and the number of completions. The
 * fields are turned into a tween when playing starts, and changed fields take effect with
 * DORestart. The tween is kept after it finishes, so it can run backwards and forwards again. It
 * ends with the component or with the object it animates.
 */
#include "engine/tween/tween_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "tests/support/tween_fixture.h"

namespace engine {
namespace {

// Make fills in `go` and hooks `completes` up to the animation. pos() reads through `go`, so a
// test must create the object before calling it.
class TweenAnimationTest : public TweenFixture {
 protected:
  // A linear 0.5 s local move from `a` to `b` on a new object.
  TweenAnimation* Make(Vector4 a, Vector4 b, bool autoPlay = true) {
    go = GameObject::Create("door");
    TweenAnimation* anim = go->AddComponent<TweenAnimation>();
    anim->property = TweenProperty::LocalPosition;
    anim->from = a;
    anim->to = b;
    anim->duration = 0.5f;
    anim->ease = Ease::Linear;
    anim->autoPlay = autoPlay;
    anim->onComplete.AddListener([this] { ++completes; });
    return anim;
  }
  Vector3 pos() const { return go->transform().localPosition(); }

  GameObject* go = nullptr;
  int completes = 0;
};

TEST_F(TweenAnimationTest, AutoPlay_RunsFromToAfterStart_AndReportsCompletionOnce) {
  go = GameObject::Create("door");
  go->transform().SetLocalPosition({9, 9, 9});
  TweenAnimation* anim = go->AddComponent<TweenAnimation>();
  // Fields set after AddComponent still count: the animation starts at Start.
  anim->from = {0, 0, 0, 0};
  anim->to = {0, 2, 0, 0};
  anim->duration = 0.5f;
  anim->ease = Ease::Linear;
  anim->onComplete.AddListener([this] { ++completes; });
  // Nothing is written before the first frame, so the object is still where it was placed.
  EXPECT_EQ(pos(), (Vector3{9, 9, 9}));
  Frames(29);
  EXPECT_LT(pos().y, 2);
  // `from` has replaced the old position, so x shows 0 and no trace of the 9.
  EXPECT_EQ(pos().x, 0);
  Frames(1);
  EXPECT_EQ(pos(), (Vector3{0, 2, 0}));
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(anim->tween().IsActive());  // kept for replays
  Frames(10);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenAnimationTest, WithoutAutoPlay_WaitsForPlay_ThenPlaysBackwardsAndForward) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {4, 0, 0, 0}, false);
  Frames(10);
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  // Without autoPlay no tween exists until the first play call.
  EXPECT_FALSE(anim->tween().IsActive());
  anim->DOPlayBackwards();  // never played: nothing to go back over
  Frames(5);
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  anim->DOPlayForward();
  Frames(30);
  EXPECT_EQ(pos(), (Vector3{4, 0, 0}));
  anim->DOPlayBackwards();
  Frames(15);
  EXPECT_NEAR(pos().x, 2, 1e-5f);
  anim->DOPause();
  Frames(10);
  EXPECT_NEAR(pos().x, 2, 1e-5f);
  // DOPlay keeps the direction the tween had when it was paused, unlike DOPlayForward and
  // DOPlayBackwards, which set it.
  anim->DOPlay();  // resumes backwards
  Frames(15);
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  anim->DOPlayForward();
  Frames(30);
  EXPECT_EQ(pos(), (Vector3{4, 0, 0}));
  // The two forward runs count. Arriving back at the start does not count as a completion.
  EXPECT_EQ(completes, 2);
}

// The delay alone takes 30 frames. If `from` were written only when it ends, the object would
// stand at its old scale until then and jump to 0.
TEST_F(TweenAnimationTest, From_IsWrittenAtOnceAndHeldThroughTheDelay) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {1, 1, 1, 0}, false);
  anim->property = TweenProperty::Scale;
  anim->delay = 0.5f;
  // The property and delay were changed after Make, which works because nothing has been played
  // yet.
  anim->DORestart();
  EXPECT_EQ(go->transform().localScale(), (Vector3{0, 0, 0}));
  Frames(30);
  EXPECT_EQ(go->transform().localScale(), (Vector3{0, 0, 0}));
  Frames(30);
  EXPECT_EQ(go->transform().localScale(), (Vector3{1, 1, 1}));
}

// The stored `from` of 100 has to be ignored. Halfway from the current 3 to 5 is 4; starting at
// 100 would give 52.5.
TEST_F(TweenAnimationTest, FromCurrent_StartsWhereThePropertyIs) {
  TweenAnimation* anim = Make({100, 100, 100, 0}, {5, 0, 0, 0}, false);
  anim->fromCurrent = true;
  go->transform().SetLocalPosition({3, 0, 0});
  anim->DOPlay();
  Frames(15);
  EXPECT_NEAR(pos().x, 4, 1e-5f);
  Frames(15);
  EXPECT_EQ(pos(), (Vector3{5, 0, 0}));
}

TEST_F(TweenAnimationTest, Restart_PicksUpChangedFields) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {1, 0, 0, 0});
  Frames(30);
  ASSERT_EQ(pos(), (Vector3{1, 0, 0}));
  anim->to = {0, 5, 0, 0};
  anim->duration = 1;
  anim->DORestart();
  // The restart writes `from` within the call, before any frame runs.
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  // The new duration of 1 s needs 60 frames. The second completion shows that the listener
  // survives the rebuild.
  Frames(60);
  EXPECT_EQ(pos(), (Vector3{0, 5, 0}));
  EXPECT_EQ(completes, 2);
}

TEST_F(TweenAnimationTest, Disabling_PausesAndReenablingRestartsWithAutoPlay) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {3, 0, 0, 0});
  Frames(10);
  anim->SetEnabled(false);
  const Vector3 held = pos();
  Frames(20);
  EXPECT_EQ(pos(), held);
  // Make left autoPlay on, so enabling starts over from `from` instead of going on from the held
  // position.
  anim->SetEnabled(true);
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  // A full run of 30 frames is needed, not the 20 that were left. The interrupted run adds no
  // completion.
  Frames(30);
  EXPECT_EQ(pos(), (Vector3{3, 0, 0}));
  EXPECT_EQ(completes, 1);
}

// As quaternions 0 and 360 degrees are the same rotation, so blending between them would not move
// at all. Interpolating the angles gives 90 degrees after 15 of 60 frames and 180 after 30.
TEST_F(TweenAnimationTest, Rotation_GoesAngleByAngleSoAFullTurnSpins) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {0, 360, 0, 0}, false);
  anim->property = TweenProperty::LocalRotation;
  anim->duration = 1;
  anim->DOPlay();
  Frames(15);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), go->transform().localRotation()), 90, 0.1f);
  Frames(15);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), go->transform().localRotation()), 180,
              0.1f);
  Frames(30);
  EXPECT_LT(Quaternion::Angle(Quaternion::identity(), go->transform().localRotation()), 0.1f);
}

TEST_F(TweenAnimationTest, CustomProperty_DrivesTheSetterOrReportsItsAbsence) {
  TweenAnimation* anim = Make({1, 0, 0, 0}, {0.25f, 0, 0, 0}, false);
  anim->property = TweenProperty::Custom;
  LogCapture cap;
  // With no setter this call logs the error and creates no tween. The component stays usable: once
  // the setter is there, the same call plays.
  anim->DOPlay();
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "TweenAnimation on door (engine::TweenAnimation): property Custom has "
                           "no setter, so there is nothing to animate"));
  EXPECT_FALSE(anim->tween().IsActive());
  // Starts outside the animated range of 1 to 0.25, so the first write can be told apart from the
  // initial value.
  float alpha = -1;
  anim->customSetter = [&](Vector4 v) { alpha = v.x; };
  anim->DOPlay();
  EXPECT_EQ(alpha, 1);  // `from` written at once
  Frames(30);
  EXPECT_EQ(alpha, 0.25f);
}

TEST_F(TweenAnimationTest, Target_AnimatesTheOtherObjectAndDiesWithIt) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {2, 0, 0, 0}, false);
  GameObject* other = GameObject::Create("panel");
  anim->target = other;
  anim->duration = 1;
  anim->DOPlay();
  Frames(30);
  EXPECT_NEAR(other->transform().localPosition().x, 1, 1e-5f);
  // With a target set, the component's own object must not move.
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  Destroy(other);
  Frames(60);  // a write to the freed panel would be caught by the sanitizer
  EXPECT_FALSE(anim->tween().IsActive());
  // Losing the target kills the tween, and a kill is not reported as a completion.
  EXPECT_EQ(completes, 0);
  LogCapture cap;
  // A destroyed target is not treated like one that was never set: the component warns instead of
  // animating its own object.
  anim->DORestart();
  EXPECT_TRUE(cap.Contains(LogLevel::Warning,
                           "TweenAnimation on door (engine::TweenAnimation): its target has been "
                           "destroyed"));
}

TEST_F(TweenAnimationTest, DestroyingTheComponent_KillsItsTween) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {2, 0, 0, 0});
  Frames(5);
  // The handle is copied out because `anim` may not be used after its destruction, while a handle
  // can still be asked whether its tween is active.
  TweenHandle t = anim->tween();
  ASSERT_TRUE(t.IsActive());
  Destroy(anim);
  // Gives the destruction a frame to take effect. Only the component goes; the object stays, so
  // pos() remains valid.
  rt.Frame();
  EXPECT_FALSE(t.IsActive());
  const Vector3 held = pos();
  Frames(30);
  EXPECT_EQ(pos(), held);
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweenAnimationTest, EndlessYoyo_KeepsGoingWithoutCompleting) {
  TweenAnimation* anim = Make({0, 0, 0, 0}, {1, 0, 0, 0}, false);
  anim->loops = -1;
  anim->loopType = LoopType::Yoyo;
  anim->DOPlay();
  // Two legs of 30 frames, out and back, end at the start; 15 frames later the third leg is
  // halfway.
  Frames(60);
  EXPECT_EQ(pos(), (Vector3{0, 0, 0}));
  Frames(15);
  EXPECT_NEAR(pos().x, 0.5f, 1e-5f);
  EXPECT_EQ(completes, 0);
  // With endless loops the total has no finite value, so the length of one loop is reported.
  EXPECT_FLOAT_EQ(anim->TotalDuration(), 0.5f);
}

// Content reaches the component by names held as text, so renaming a field or method would break
// it without a compile error. The lookups here catch that, and the last part sets a field and
// calls methods through the registry alone.
TEST_F(TweenAnimationTest, Registry_DeclaresTheFieldsAndMethodsContentUses) {
  const RecordType* type = TypeRegistry::Instance().Find<TweenAnimation>();
  ASSERT_NE(type, nullptr);
  // Lookup by type and lookup by name must lead to the same record.
  EXPECT_EQ(TypeRegistry::Instance().Find("TweenAnimation"), type);
  const char* fields[] = {
      "target", "property", "from",     "to",       "fromCurrent",     "duration",  "ease",
      "delay",  "loops",    "loopType", "autoPlay", "ignoreTimeScale", "onComplete"};
  for (const char* f : fields) EXPECT_NE(type->FindField(f), nullptr) << f;
  EXPECT_EQ(type->FindField("target")->type->kind, FieldKind::ObjectRef);
  EXPECT_EQ(type->FindField("onComplete")->type->kind, FieldKind::Event);
  const FieldInfo* ease = type->FindField("ease");
  ASSERT_EQ(ease->type->kind, FieldKind::Enum);
  // Held in a local so that begin() and end() in the search below belong to the same container.
  const auto names = ease->type->enumNames();
  auto outQuad =
      std::find_if(names.begin(), names.end(), [](const auto& n) { return n.first == "OutQuad"; });
  ASSERT_NE(outQuad, names.end());
  EXPECT_EQ(outQuad->second, static_cast<int32_t>(Ease::OutQuad));
  EXPECT_EQ(type->FindField("loopType")->type->enumNames().size(), 3u);

  // A content event calls a method by name.
  TweenAnimation* anim = Make({0, 0, 0, 0}, {1, 0, 0, 0}, false);
  *static_cast<float*>(type->FindField("duration")->access(anim)) = 1;
  for (const char* m :
       {"DOPlay", "DOPlayForward", "DOPlayBackwards", "DORestart", "DOPause", "DOKill"})
    EXPECT_NE(type->FindMethod(m), nullptr) << m;
  // Calls through the registry with an empty argument. The duration written above is 1 s, which is
  // why 60 frames follow.
  type->FindMethod("DORestart")->invoke(anim, MethodArg{});
  Frames(60);
  EXPECT_EQ(pos(), (Vector3{1, 0, 0}));
  type->FindMethod("DOKill")->invoke(anim, MethodArg{});
  EXPECT_FALSE(anim->tween().IsActive());
}

}  // namespace
}  // namespace engine
