/*
 * Runs the DO shortcuts on real transforms, or on plain variables through getter and setter pairs,
 * and checks where the animated value ends up. The large table test covers the transform shortcuts
 * in world and local form with one shared procedure. The other tests each take one behaviour:
 * landing on the right frame, independent axes, relative targets, delays and destroyed targets.
 * Sixty frames make a second, so the common 0.5 s tween has 30 frames.
 */
#include "engine/tween/shortcuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "tests/support/tween_fixture.h"

namespace engine {
namespace {

class ShortcutsTest : public TweenFixture {};

float Distance(Vector3 a, Vector3 b) { return Vector3::Distance(a, b); }

TEST_F(ShortcutsTest, DOMove_ReachesTheTargetExactlyOnTheRightFrame_AndCompletesOnce) {
  GameObject* go = GameObject::Create("mover");
  go->transform().SetPosition({1, 2, 3});
  const Vector3 target{4, -5, 6.5f};
  int completes = 0;
  DOMove(go->transform(), target, 0.75f).OnComplete([&] { ++completes; });
  // 0.75 s is 45 frames, so frame 44 is the last one on which the object may still be short of the
  // target.
  Frames(44);
  EXPECT_NE(go->transform().position(), target);
  EXPECT_EQ(completes, 0);
  Frames(1);
  EXPECT_EQ(go->transform().position(), target);
  EXPECT_EQ(completes, 1);
  // More frames after the end would expose a second completion or a late write.
  Frames(10);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(go->transform().position(), target);
}

// One table row: `make` starts the tween and `miss` measures the remaining error. Returning a
// distance instead of a yes or no lets the test ask for a clear error halfway and almost none at
// the end.
struct ShortcutCase {
  const char* name;
  std::function<TweenHandle(Transform&)> make;
  // How far the transform is from where the tween should leave it.
  std::function<float(const Transform&)> miss;
};

// Each case runs on a child at local (1, 2, 3) under a parent moved to (10, 0, 0) and
// turned 90 degrees about y, so world and local forms differ.
TEST_F(ShortcutsTest, EveryTransformShortcut_EndsOnItsTarget) {
  // The turn sends (x, y, z) to (z, y, -x). Local (1, 2, 3) becomes (3, 2, -1), and the parent's
  // offset of (10, 0, 0) makes it (13, 2, -1) in the world.
  const Quaternion spin = Quaternion::Euler(0, 90, 0);
  const std::vector<ShortcutCase> cases = {
      {"DOMove",
       [](Transform& t) {
         return DOMove(t, {4, 5, 6}, 0.5f);
       },
       [](const Transform& t) {
         return Distance(t.position(), {4, 5, 6});
       }},
      {"DOLocalMove",
       [](Transform& t) {
         return DOLocalMove(t, {4, 5, 6}, 0.5f);
       },
       [](const Transform& t) {
         return Distance(t.localPosition(), {4, 5, 6});
       }},
      {"DOMoveX", [](Transform& t) { return DOMoveX(t, 7, 0.5f); },
       [](const Transform& t) {
         // The parent's turn maps local (1, 2, 3) to world (13, 2, -1).
         return Distance(t.position(), {7, 2, -1});
       }},
      {"DOMoveY", [](Transform& t) { return DOMoveY(t, 7, 0.5f); },
       [](const Transform& t) {
         // Only the named world axis may change; the other two keep the child's starting world
         // coordinates.
         return Distance(t.position(), {13, 7, -1});
       }},
      {"DOMoveZ", [](Transform& t) { return DOMoveZ(t, 7, 0.5f); },
       [](const Transform& t) {
         return Distance(t.position(), {13, 2, 7});
       }},
      {"DOLocalMoveX", [](Transform& t) { return DOLocalMoveX(t, 7, 0.5f); },
       [](const Transform& t) {
         // In the local form the parent's turn plays no part, so the untouched axes stay at 2 and
         // 3.
         return Distance(t.localPosition(), {7, 2, 3});
       }},
      {"DOLocalMoveY", [](Transform& t) { return DOLocalMoveY(t, 7, 0.5f); },
       [](const Transform& t) {
         return Distance(t.localPosition(), {1, 7, 3});
       }},
      {"DOLocalMoveZ", [](Transform& t) { return DOLocalMoveZ(t, 7, 0.5f); },
       [](const Transform& t) {
         return Distance(t.localPosition(), {1, 2, 7});
       }},
      {"DOScale(float)", [](Transform& t) { return DOScale(t, 2.5f, 0.5f); },
       [](const Transform& t) {
         return Distance(t.localScale(), {2.5f, 2.5f, 2.5f});
       }},
      {"DOScale(Vector3)",
       [](Transform& t) {
         return DOScale(t, Vector3{1, 2, 3}, 0.5f);
       },
       [](const Transform& t) {
         return Distance(t.localScale(), {1, 2, 3});
       }},
      {"DORotate",
       [](Transform& t) {
         return DORotate(t, {0, 30, 0}, 0.5f);
       },
       [](const Transform& t) {
         // Rotations are compared by the angle between them, because a quaternion and its negation
         // describe the same rotation and would differ by component. The error is in degrees here.
         return Quaternion::Angle(t.rotation(), Quaternion::Euler(0, 30, 0));
       }},
      {"DORotateQuaternion",
       [](Transform& t) { return DORotateQuaternion(t, Quaternion::Euler(20, 0, 0), 0.5f); },
       [](const Transform& t) {
         return Quaternion::Angle(t.rotation(), Quaternion::Euler(20, 0, 0));
       }},
      {"DOLocalRotate",
       [](Transform& t) {
         return DOLocalRotate(t, {0, 0, 45}, 0.5f);
       },
       [](const Transform& t) {
         return Quaternion::Angle(t.localRotation(), Quaternion::Euler(0, 0, 45));
       }},
      {"DOLocalRotateQuaternion",
       [](Transform& t) { return DOLocalRotateQuaternion(t, Quaternion::Euler(0, -60, 0), 0.5f); },
       [](const Transform& t) {
         return Quaternion::Angle(t.localRotation(), Quaternion::Euler(0, -60, 0));
       }},
      {"DOLookAt",
       [](Transform& t) {
         // The point lies straight ahead along world z from the child at (13, 2, -1), so the
         // forward vector must end as (0, 0, 1).
         return DOLookAt(t, {13, 2, 20}, 0.5f);
       },
       [](const Transform& t) {
         // The factor tightens the shared limit: an error below 1e-3 after scaling means less than
         // 1e-5 in the direction itself.
         return Distance(t.forward(), {0, 0, 1}) * 100;
       }},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pair for each case, so no case starts from where the previous one ended.
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetRotation(spin);
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->transform().SetLocalPosition({1, 2, 3});
    // The expected world positions in the table rest on this starting point, so the test stops
    // here if it is wrong.
    ASSERT_LT(Distance(child->transform().position(), {13, 2, -1}), 1e-4f);
    int completes = 0;
    c.make(child->transform()).OnComplete([&] { ++completes; });
    Frames(15);
    // Rules out a shortcut that jumps to its target at once and would still pass the check at the
    // end.
    EXPECT_GT(c.miss(child->transform()), 1e-3f);  // on its way, not there yet
    Frames(15);
    EXPECT_LT(c.miss(child->transform()), 1e-3f);
    EXPECT_EQ(completes, 1);
    // The child goes with its parent, and the extra frame lets the destruction take effect before
    // the next case builds its own objects.
    Destroy(parent);
    rt.Frame();
  }
}

// Both tweens drive the same position. If one wrote the whole vector from its own start, it would
// undo the other on each frame. The x tween ends on frame 30, and x must stay at 3 while y goes on
// to frame 60.
TEST_F(ShortcutsTest, AxisShortcuts_LeaveTheOtherAxesToOtherTweens) {
  GameObject* go = GameObject::Create("mover");
  DOMoveX(go->transform(), 3, 0.5f);
  DOMoveY(go->transform(), -2, 1.0f);
  Frames(60);
  EXPECT_EQ(go->transform().position(), (Vector3{3, -2, 0}));
}

TEST_F(ShortcutsTest, DORotate_PassesTheHalfwayAngleHalfwayThrough) {
  GameObject* go = GameObject::Create("turner");
  DORotate(go->transform(), {0, 90, 0}, 1.0f).SetEase(Ease::Linear);
  Frames(30);
  // Frame 30 of 60 with a linear ease is half of the 90 degree turn.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), go->transform().rotation()), 45, 0.1f);
}

TEST_F(ShortcutsTest, DOPunchScale_SwingsAndEndsOnTheStartScale) {
  GameObject* go = GameObject::Create("button");
  go->transform().SetLocalScale({2, 2, 2});
  DOPunchScale(go->transform(), {0.5f, 0.5f, 0.5f}, 0.5f, 4);
  float maxUp = 0;
  float maxDown = 0;
  // Stops one frame before the end and gathers the extremes relative to the start scale of 2. The
  // scale has to swing to both sides of it, and the last frame must bring it back.
  for (int i = 0; i < 29; ++i) {
    rt.Frame();
    const float d = go->transform().localScale().x - 2;
    maxUp = std::fmax(maxUp, d);
    maxDown = std::fmin(maxDown, d);
  }
  EXPECT_GT(maxUp, 0.2f);
  EXPECT_LT(maxDown, -0.1f);
  rt.Frame();
  EXPECT_EQ(go->transform().localScale(), (Vector3{2, 2, 2}));
}

TEST_F(ShortcutsTest, Relative_MovesByTheGivenOffset) {
  GameObject* go = GameObject::Create("mover");
  go->transform().SetPosition({1, 1, 1});
  DOMove(go->transform(), {0, 2, 0}, 0.5f).SetRelative();
  Frames(30);
  // The offset is added to the start: (1, 1, 1) + (0, 2, 0). Taken as an absolute target it would
  // end at (0, 2, 0).
  EXPECT_EQ(go->transform().position(), (Vector3{1, 3, 1}));
}

// The object is moved on frame 20, while the delay lasts until frame 30. The start is read at that
// point, so 30 of 60 frames later x is 4 + (10 - 4) / 2 = 7. A start read at creation would give
// 5.
TEST_F(ShortcutsTest, Delay_StartsFromWhereTheObjectIsWhenTheDelayEnds) {
  GameObject* go = GameObject::Create("mover");
  DOMove(go->transform(), {10, 0, 0}, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
  Frames(20);
  go->transform().SetPosition({4, 0, 0});
  Frames(10 + 30);
  EXPECT_NEAR(go->transform().position().x, 7, 1e-4f);
}

// The tweens belong to the child but only the parent is destroyed. The move reports its kill, and
// the scale tween must end without reporting completion, so the list holds a single event.
TEST_F(ShortcutsTest, DestroyingTheParent_KillsTheChildsTweensWithoutTouchingThem) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", &parent->transform());
  DOMove(child->transform(), {5, 5, 5}, 1.0f).OnKill(Rec("move killed"));
  DOScale(child->transform(), 3, 1.0f).OnComplete(Rec("scale done"));
  Frames(10);
  Destroy(parent);
  Frames(60);  // a write to the freed transforms would be caught by the sanitizer
  EXPECT_EQ(events, std::vector<std::string>{"move killed@12"});
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(ShortcutsTest, GenericFadeFillAndColor_DriveTheirSetters) {
  float alpha = 1;
  float fill = 0;
  Color tint = Color::white();
  DOFade([&] { return alpha; }, [&](float a) { alpha = a; }, 0, 0.5f);
  DOFillAmount([&] { return fill; }, [&](float f) { fill = f; }, 1, 0.5f);
  DOColor([&] { return tint; }, [&](Color c) { tint = c; }, Color::red(), 0.5f);
  Frames(15);
  // Only asks for a value strictly between the ends, because no ease is set here that would fix
  // the midpoint.
  EXPECT_GT(alpha, 0);
  EXPECT_LT(alpha, 1);
  Frames(15);
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(fill, 1);
  EXPECT_EQ(tint, Color::red());
}

}  // namespace
}  // namespace engine
