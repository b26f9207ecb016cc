// The character base: turning by frame time x 10 toward a direction, the allowRotate
// freeze, the catalogue numbers it takes over, and the interfaces found on what is hit.

#include "game/player/base_character.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "game/player/character_interfaces.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// The least character: it turns every frame toward `heading`.
class Turner : public BaseCharacter, public IDamageable {
 public:
  // Points along +x, 90 degrees from the +z an unrotated transform faces, so a turn is under way
  // from the first Update.
  Vector3 heading{1, 0, 0};
  int32_t taken = 0;
  void Move(Vector3) override {}
  void Attack() override {}
  void Update() override { Rotate(heading); }
  void TakeDamage(int32_t damage) override { taken += damage; }
};

// Each test gets its own Runtime, scene and Turner. No frame has run when a test body starts, so
// fields set there are in place before the first Update.
class BaseCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_.scenes().SetActiveScene(&rt_.scenes().CreateScene("Test"));
    turner_ = engine::GameObject::Create("Turner")->AddComponent<Turner>();
  }
  engine::Runtime rt_{testing_support::QuietOptions()};
  Turner* turner_ = nullptr;
};

// The bounds are loose on purpose: from 90 degrees a step leaves 5/6 of the angle, 75 after one
// and 62.5 after two, and both lie between 1 and 90. After 120 more frames the rest is far below
// 0.1 degrees.
TEST_F(BaseCharacterTest, Rotate_TurnsPartOfTheWayEachFrame_AndArrivesOverTime) {
  const Quaternion goal = Quaternion::LookRotation({1, 0, 0});
  rt_.Frame();  // the Start pass; Update runs in this frame too
  rt_.Frame();
  // One frame is 1/60 s: a slerp factor of 1/6 of the remaining angle.
  const float afterOne = Quaternion::Angle(turner_->transform().rotation(), goal);
  EXPECT_GT(afterOne, 1.0f);
  EXPECT_LT(afterOne, 90.0f);
  rt_.RunFrames(120);
  EXPECT_LT(Quaternion::Angle(turner_->transform().rotation(), goal), 0.1f);
}

TEST_F(BaseCharacterTest, Rotate_WithAllowRotateFalse_LeavesTheRotationUnchanged) {
  turner_->allowRotate = false;
  const Quaternion before = turner_->transform().rotation();
  rt_.RunFrames(30);
  EXPECT_FLOAT_EQ(Quaternion::Angle(turner_->transform().rotation(), before), 0.0f);
}

// A zero vector has no direction to look along, so the rotation set beforehand must survive ten
// calls of Rotate.
TEST_F(BaseCharacterTest, Rotate_TowardNoDirection_KeepsTheHeading) {
  turner_->transform().SetRotation(Quaternion::LookRotation({0, 0, -1}));
  turner_->heading = {0, 0, 0};
  rt_.RunFrames(10);
  EXPECT_LT(
      Quaternion::Angle(turner_->transform().rotation(), Quaternion::LookRotation({0, 0, -1})),
      0.01f);
}

// A null record must leave the fields as they were. The values all differ, so a number landing in
// the wrong field would show.
TEST_F(BaseCharacterTest, LoadCharaterData_TakesTheRecordsNumbers_OrKeepsTheEditorValues) {
  turner_->dmg = 7;
  turner_->hp = 40;
  turner_->rangeAtk = 2;
  turner_->totalHp = 55;
  turner_->LoadCharaterData(nullptr);
  EXPECT_EQ(turner_->Dmg(), 7);
  EXPECT_EQ(turner_->Hp(), 40);
  EXPECT_EQ(turner_->RangeAtk(), 2);

  CharacterStatData stat;
  stat.dmg = 12;
  stat.hp = 300;
  // The record's range counts tenfold in the character: 0.3 becomes a RangeAtk of 3.
  stat.range = 0.3f;
  turner_->LoadCharaterData(&stat);
  EXPECT_EQ(turner_->Dmg(), 12);
  EXPECT_EQ(turner_->Hp(), 300);
  EXPECT_FLOAT_EQ(turner_->RangeAtk(), 3.0f);
  EXPECT_EQ(turner_->TotalHp(), 55) << "the base version leaves totalHp alone";
}

// The lookup goes by interface type: Turner implements IDamageable and is found through it, while
// the two interfaces it lacks give null, which a caller has to test for.
TEST_F(BaseCharacterTest, Interfaces_AreFoundOnTheObjectHit_AndMissingOnesAreSkipped) {
  engine::GameObject& go = turner_->gameObject();
  IDamageable* damageable = go.GetComponent<IDamageable>();
  ASSERT_NE(damageable, nullptr);
  damageable->TakeDamage(5);
  EXPECT_EQ(turner_->taken, 5);
  EXPECT_EQ(go.GetComponent<IExplodable>(), nullptr);
  EXPECT_EQ(go.GetComponent<IHost>(), nullptr);
}

}  // namespace
