// Transform: local and world poses, re-parenting, LookAt, point and direction transforms,
// Euler angles (z, then x, then y; left-handed, y up, z forward).

#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float eps = kEps) {
  // The tolerance applies to the length of the difference, not to each component. Nothing wraps,
  // so angles of 0 and 360 count as far apart.
  if ((actual - expected).magnitude() <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
         << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult SameRotation(Quaternion a, Quaternion b) {
  // Compares the turn between the two rotations, in degrees, rather than their components.
  float angle = Quaternion::Angle(a, b);
  if (angle < 0.05f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// The declaration order matters: the runtime comes first, then parent, whose address the
// initialiser of child uses.
class TransformTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
  Transform& parent = GameObject::Create("Parent")->transform();
  Transform& child = GameObject::Create("Child", &parent)->transform();

  // With this pose a local point (x, y, z) lands at world (1 + 2z, 2 + 2y, 3 - 2x): scaled by 2,
  // turned a quarter about y, then moved. The expected values in the tests that call it follow
  // from this.
  void PoseParent() {
    parent.SetPosition({1, 2, 3});
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
  }
};

TEST_F(TransformTest, WorldPoseOfAChildComposesTheParentsPose) {
  PoseParent();
  child.SetLocalPosition({1, 0, 0});
  // A quarter turn about y takes +x to -z; the parent's scale doubles the offset.
  EXPECT_TRUE(Near(child.position(), {1, 2, 1}));
  // The child's own rotation and scale are untouched, so its world values are the parent's, and
  // its forward is +z turned to +x.
  EXPECT_TRUE(SameRotation(child.rotation(), Quaternion::Euler(0, 90, 0)));
  EXPECT_TRUE(Near(child.lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(child.forward(), {1, 0, 0}));
}

TEST_F(TransformTest, SettingTheWorldPositionOfAChildStoresTheLocalOne) {
  PoseParent();
  child.SetPosition({1, 2, 1});
  // The inverse path: (1, 2, 1) less the parent's position is (0, 0, -2), turned back (2, 0, 0),
  // and halved (1, 0, 0).
  EXPECT_TRUE(Near(child.localPosition(), {1, 0, 0}));
  // To stand unrotated in the world, the child has to cancel the parent's 90 degrees with -90 of
  // its own.
  child.SetRotation(Quaternion::identity());
  EXPECT_TRUE(SameRotation(child.localRotation(), Quaternion::Euler(0, -90, 0)));
}

TEST_F(TransformTest, MovingTheParentMovesTheChildsCachedWorldPose) {
  child.SetLocalPosition({0, 0, 1});
  EXPECT_TRUE(Near(child.position(), {0, 0, 1}));  // fills the cache
  parent.SetPosition({5, 0, 0});
  EXPECT_TRUE(Near(child.position(), {5, 0, 1}));
  // The preceding read filled the cache again, so this checks that a rotation invalidates it as a
  // move does. The offset (0, 0, 1) turns to (0, 0, -1) around the parent at x = 5.
  parent.Rotate({0, 180, 0});
  EXPECT_TRUE(Near(child.position(), {5, 0, -1}));
}

TEST_F(TransformTest, SetParentWithWorldPositionStaysKeepsTheWorldPose) {
  PoseParent();
  Transform& free = GameObject::Create("Free")->transform();
  free.SetPosition({4, 0, 0});
  free.SetRotation(Quaternion::Euler(0, 45, 0));
  // Keeping the world pose means rewriting the local one: a world scale of 1 under a parent scaled
  // by 2 becomes 0.5, and the position becomes (1.5, -1, 1.5).
  free.SetParent(&parent, true);
  EXPECT_TRUE(Near(free.position(), {4, 0, 0}));
  EXPECT_TRUE(SameRotation(free.rotation(), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(Near(free.lossyScale(), {1, 1, 1}));
  EXPECT_TRUE(Near(free.localScale(), {0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(free.parent(), &parent);
}

TEST_F(TransformTest, SetParentWithoutWorldPositionStaysKeepsTheLocalPose) {
  PoseParent();
  Transform& free = GameObject::Create("Free")->transform();
  free.SetPosition({1, 0, 0});
  // The local (1, 0, 0) is kept and now read through the parent's pose, so the object jumps to (1,
  // 2, 1) in the world.
  free.SetParent(&parent, false);
  EXPECT_TRUE(Near(free.localPosition(), {1, 0, 0}));
  EXPECT_TRUE(Near(free.position(), {1, 2, 1}));

  free.SetParent(nullptr, false);  // back to a root: local becomes world
  EXPECT_TRUE(Near(free.position(), {1, 0, 0}));
  EXPECT_EQ(free.parent(), nullptr);
}

TEST_F(TransformTest, SetParentRefusesToMoveAParentUnderItsOwnDescendant) {
  // Accepting this would make a cycle in which a walk up the parents has no end. The refused call
  // has to leave both existing links as they were.
  parent.SetParent(&child);
  EXPECT_EQ(parent.parent(), nullptr);
  EXPECT_EQ(child.parent(), &parent);
}

TEST_F(TransformTest, SetParentUnderAnInactiveParentDeactivatesInTheHierarchy) {
  parent.gameObject().SetActive(false);
  Transform& free = GameObject::Create("Free")->transform();
  free.SetParent(&parent);
  // The object's own flag is not changed by the inactive parent; just the combined state is, which
  // is why detaching it brings it back without a SetActive call.
  EXPECT_TRUE(free.gameObject().activeSelf());
  EXPECT_FALSE(free.gameObject().activeInHierarchy());
  free.SetParent(nullptr);
  EXPECT_TRUE(free.gameObject().activeInHierarchy());
}

TEST_F(TransformTest, LookAtTurnsForwardTowardTheTarget) {
  struct Case {
    Vector3 from, target, forward;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 5}, {0, 0, 1}},
      {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}},
      {{1, 1, 1}, {1, 1, -3}, {0, 0, -1}},
      {{0, 0, 0}, {3, 4, 0}, {0.6f, 0.8f, 0}},
  };
  for (auto& c : cases) {
    child.SetParent(nullptr);
    child.SetPosition(c.from);
    // The expected forward is the unit vector from position to target: (3, 4, 0) has length 5 and
    // gives (0.6, 0.8, 0).
    child.LookAt(c.target);
    EXPECT_TRUE(Near(child.forward(), c.forward));
    // A right vector at a right angle to world up is level, which rules out a roll that the
    // forward check cannot see.
    EXPECT_NEAR(Vector3::Dot(child.right(), Vector3::up()), 0.0f, kEps) << "no roll";
  }
}

TEST_F(TransformTest, LookAtUnderARotatedParentAimsInWorldSpace) {
  PoseParent();
  child.SetLocalPosition({0, 0, 0});
  // The child sits at the parent's position, (1, 2, 3). Its world rotation must be identity, so
  // the local yaw is -90, read back as 270.
  child.LookAt(Vector3{1, 2, 13});  // ten units along world +z
  EXPECT_TRUE(Near(child.forward(), {0, 0, 1}));
  EXPECT_TRUE(Near(child.localEulerAngles(), {0, 270, 0}));
}

TEST_F(TransformTest, TransformPointAndDirectionAndTheirInverses) {
  PoseParent();
  EXPECT_TRUE(Near(parent.TransformPoint({1, 0, 0}), {1, 2, 1}));
  EXPECT_TRUE(Near(parent.InverseTransformPoint({1, 2, 1}), {1, 0, 0}));
  // Directions turn with the rotation only; vectors are scaled too.
  EXPECT_TRUE(Near(parent.TransformDirection({1, 0, 0}), {0, 0, -1}));
  EXPECT_TRUE(Near(parent.InverseTransformDirection({0, 0, -1}), {1, 0, 0}));
  EXPECT_TRUE(Near(parent.TransformVector({1, 0, 0}), {0, 0, -2}));
  // A point with no zero component, so that scale, turn and offset all take part: it goes to (15,
  // -2, 2.4) and back.
  const Vector3 p{0.3f, -2, 7};
  EXPECT_TRUE(Near(parent.InverseTransformPoint(parent.TransformPoint(p)), p));
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  // Each row reads back as written (angles in [0, 360)).
  const Vector3 rows[] = {{0, 0, 0},    {30, 0, 0},    {0, 45, 0},     {0, 0, 60},    {10, 20, 30},
                          {350, 10, 5}, {45, 180, 90}, {80, 300, 200}, {300, 1, 359}, {0, 270, 0}};
  for (Vector3 e : rows) {
    Quaternion q = Quaternion::Euler(e);
    // No x here lies between 90 and 270, where the same turn can also be written with another x
    // and with y and z shifted by 180. The tolerance is wider than kEps because these are degrees
    // recovered from a quaternion.
    EXPECT_TRUE(Near(q.eulerAngles(), e, 2e-3f)) << e.x << " " << e.y << " " << e.z;
    parent.SetEulerAngles(e);
    EXPECT_TRUE(SameRotation(parent.rotation(), q));
  }
}

TEST_F(TransformTest, EulerAnglesWrapNegativeAnglesAndAreRotationSafeAtTheLock) {
  EXPECT_TRUE(Near(Quaternion::Euler(-10, -20, -30).eulerAngles(), {350, 340, 330}, 2e-3f));
  // At x = +-90 degrees y and z describe the same turn: the angles may change, the
  // rotation may not.
  const Vector3 locked[] = {{90, 30, 0}, {90, 30, 20}, {270, 10, 40}};
  for (Vector3 e : locked) {
    Quaternion q = Quaternion::Euler(e);
    // Compares the rotation rebuilt from the angles, since the angles themselves need not match
    // the row.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q))
        << e.x << " " << e.y << " " << e.z;
  }
}

TEST_F(TransformTest, EulerAppliesZThenXThenY) {
  const Vector3 e{20, 40, 60};
  // In a quaternion product the rightmost factor acts on a vector first, so z stands last in the
  // expression.
  Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up()) *
                        Quaternion::AngleAxis(e.x, Vector3::right()) *
                        Quaternion::AngleAxis(e.z, Vector3::forward());
  EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed));
  // Left-handed: a positive turn about y takes forward to right.
  EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right()));
}

TEST_F(TransformTest, SiblingOrderAndFindByPath) {
  Transform& second = GameObject::Create("Second", &parent)->transform();
  Transform& grand = GameObject::Create("Grand", &second)->transform();
  EXPECT_EQ(second.GetSiblingIndex(), 1);
  // Moving second to index 0 pushes child from 0 to 1.
  second.SetAsFirstSibling();
  EXPECT_EQ(parent.GetChild(0), &second);
  EXPECT_EQ(child.GetSiblingIndex(), 1);
  // Find takes a path relative to the transform it is called on, without that transform's own
  // name, while HierarchyPath below starts at the root's name.
  EXPECT_EQ(parent.Find("Second/Grand"), &grand);
  EXPECT_EQ(parent.Find("Second/Missing"), nullptr);
  EXPECT_EQ(grand.root(), &parent);
  // IsChildOf holds for deeper descendants too: grand is two levels below parent.
  EXPECT_TRUE(grand.IsChildOf(parent));
  EXPECT_FALSE(parent.IsChildOf(grand));
  EXPECT_EQ(grand.gameObject().HierarchyPath(), "Parent/Second/Grand");
}

}  // namespace
