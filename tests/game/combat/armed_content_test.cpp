// The weapon content: every character kind's armed template builds cleanly and its attack
// hurts a target with its own projectile; every skill weapon names its skill and its
// swing; the weapon range scene runs without a content error.

#include <gtest/gtest.h>

#include <string>

#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/base_attack.h"
#include "game/combat/lazer.h"
#include "game/combat/lazer_attack.h"
#include "game/combat/melee_attack.h"
#include "game/combat/rocket_attack.h"
#include "game/combat/shoot_attack.h"
#include "game/combat/weapon.h"
#include "tests/support/combat_world.h"

namespace {

using combat_test::Dummy;

// Picks which BaseAttack subclass the template must carry and which of its references are checked.
enum class Kind { Melee, Shoot, Rocket, Laser };

struct ArmedCase {
  // Serves both as the template's name under Combat/Armed/ and as the test's name suffix, so it
  // may hold only letters, digits and underscores and must be unique in the list.
  const char* model;
  Kind kind;
};

class ArmedContentTest : public ::testing::TestWithParam<ArmedCase> {};

TEST_P(ArmedContentTest, BuildsCleanlyAndItsAttackHurtsATarget) {
  combat_test::CombatWorld world;
  engine::LogCapture log;
  // Rocket and laser attacks get their projectile from the scene's factory, so it needs the real
  // templates here. A ShootAttack carries its bullet itself, which is why that case checks the
  // reference below.
  world.factory->rocket = engine::Resources::Load("Combat/Projectiles/Rocket");
  world.factory->lazer = engine::Resources::Load("Combat/Projectiles/LaserBeam");
  engine::TemplatePtr armed =
      engine::Resources::Load(std::string("Combat/Armed/") + GetParam().model);
  ASSERT_NE(armed, nullptr);
  engine::GameObject* shooter = engine::Instantiate(*armed);
  auto* attack = shooter->GetComponent<BaseAttack>();
  ASSERT_NE(attack, nullptr);
  switch (GetParam().kind) {
    case Kind::Melee:
      EXPECT_NE(dynamic_cast<MeleeAttack*>(attack), nullptr);
      break;
    case Kind::Shoot: {
      auto* shoot = dynamic_cast<ShootAttack*>(attack);
      ASSERT_NE(shoot, nullptr);
      EXPECT_TRUE(shoot->shootPoint && shoot->bullet && shoot->muzzleFlash);
      break;
    }
    case Kind::Rocket:
      ASSERT_NE(dynamic_cast<RocketAttack*>(attack), nullptr);
      EXPECT_TRUE(static_cast<RocketAttack*>(attack)->shootPoint);
      break;
    case Kind::Laser:
      ASSERT_NE(dynamic_cast<LazerAttack*>(attack), nullptr);
      EXPECT_TRUE(static_cast<LazerAttack*>(attack)->shootPoint);
      break;
  }
  // The target stands 6 units away even for melee kinds. That works because a blow has no range
  // check when it lands.
  Dummy* target = world.Character("Target", "Player", {0, 0, 6});
  attack->SetUp(4, 1.0f);
  attack->DoAttack(&target->transform(), BulletOwner::Enemy);
  // 180 frames are three seconds, which must cover the wind-up and the projectile's flight. The
  // run ends at the first damage.
  EXPECT_TRUE(world.RunUntil([&] { return target->taken > 0; }, 180));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  // The count above only says that something went wrong; this loop puts each error's text into the
  // test output.
  for (const engine::LogEntry& e : log.Entries())
    if (e.level == engine::LogLevel::Error) ADD_FAILURE() << e.text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArmedContentTest,
    ::testing::Values(ArmedCase{"Thug", Kind::Melee}, ArmedCase{"Brute", Kind::Melee},
                      ArmedCase{"Guard", Kind::Shoot}, ArmedCase{"Sniper", Kind::Shoot},
                      ArmedCase{"LaserTrooper", Kind::Laser}, ArmedCase{"Rocketeer", Kind::Rocket},
                      ArmedCase{"Shotgunner", Kind::Shoot}, ArmedCase{"Butcher", Kind::Melee},
                      ArmedCase{"Warden", Kind::Shoot}, ArmedCase{"Prism", Kind::Laser},
                      ArmedCase{"Bombardier", Kind::Rocket}, ArmedCase{"Juggernaut", Kind::Melee},
                      ArmedCase{"Overseer", Kind::Laser}),
    [](const auto& tested) { return std::string(tested.param.model); });

TEST(SkillWeaponContentTest, EverySkillWeaponNamesItsSkillAndPlaysItsSwing) {
  combat_test::CombatWorld world;
  engine::LogCapture log;
  // The loop follows the enum itself, so a skill added to MainSkill needs a template of exactly
  // that name under Combat/SkillWeapons/ or this test fails. Default is the one value left out.
  for (const auto& [name, value] : engine::EnumNames<MainSkill>::Get()) {
    if (value == int32_t(MainSkill::Default)) continue;
    engine::TemplatePtr t = engine::Resources::Load("Combat/SkillWeapons/" + name);
    ASSERT_NE(t, nullptr) << name;
    auto* weapon = engine::Instantiate(*t)->GetComponent<Weapon>();
    ASSERT_NE(weapon, nullptr) << name;
    EXPECT_EQ(int32_t(weapon->weaponType), value) << name;
    ASSERT_TRUE(weapon->effect) << name;
    // The effect must be idle first, or the check after AttackEffect would prove nothing.
    EXPECT_FALSE(weapon->effect->isPlaying());
    weapon->AttackEffect();
    EXPECT_TRUE(weapon->effect->isPlaying()) << name;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST(WeaponRangeSceneTest, RunsWithoutContentErrorsAndItsLasersFire) {
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::LogCapture log;
  rt.scenes().LoadScene("WeaponRange");
  rt.RunFrames(90);
  // A beam stays until its attack is stopped, and each attack keeps just one. After 90 frames, or
  // 1.5 s, three shooters therefore mean three beams, not one for every cooldown that has passed.
  EXPECT_EQ(engine::FindObjectsOfType<Lazer>().size(), 3u) << "three laser shooters";
  for (const engine::LogEntry& e : log.Entries())
    if (e.level == engine::LogLevel::Error) ADD_FAILURE() << e.text;
}

}  // namespace
