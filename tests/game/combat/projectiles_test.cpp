// Projectiles in flight: the owner rules of bullets, bullets ignoring each other, an
// explodable set off, the bullet's life back to the pool, the beam against walls and its
// damage tick, and "WIN" exploding rockets and ending beams.

#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/bullet.h"
#include "game/combat/grenade.h"
#include "game/combat/lazer.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/core/simple_pool.h"
#include "tests/support/combat_world.h"

namespace {

using combat_test::Dummy;
using engine::Vector3;

// Each test gets its own CombatWorld with its templates, factory and frame loop. Nothing moves
// until frames are run through world_.
class ProjectilesTest : public ::testing::Test {
 protected:
  // A bullet fired from `from` along `dir`.
  Bullet* Fire(Vector3 from, Vector3 dir, BulletOwner owner, int32_t damage = 10,
               engine::GameObject* shooter = nullptr) {
    Bullet* b =
        SimplePool::Spawn<Bullet>(world_.bulletTemplate, from, engine::Quaternion::identity());
    // A pooled bullet may have flown before, so it is reset first and only then given this shot's
    // direction, damage and owner.
    b->ResetBullet();
    b->OnSpawn(dir, from, damage, owner, shooter);
    return b;
  }
  combat_test::CombatWorld world_;
};

// One row of the owner table: who fired, who stands in the way, and whether the bullet should go
// through. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct OwnerCase {
  const char* name;
  BulletOwner owner;
  const char* tag;  // of the character in the way
  bool mindControlled;
  bool passes;
};

class BulletOwnerRulesTest : public ProjectilesTest,
                             public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(BulletOwnerRulesTest, PassesItsOwnSideAndHitsTheOthers) {
  const OwnerCase& c = GetParam();
  Dummy* inWay = world_.Character("InTheWay", c.tag, {0, 0, 4});
  inWay->mindControlled = c.mindControlled;
  // Both characters stand on the line of fire, at 4 and 9. The untagged one belongs to no side, so
  // each of the three owners can hit it and a bullet that passed the first is sure to leave a
  // mark.
  Dummy* behind = world_.Character("Behind", "Untagged", {0, 0, 9});
  Fire({0, 1, 0}, {0, 0, 1}, c.owner);
  // Stops at the first damage to either character, or after 120 frames (2 s).
  world_.RunUntil([&] { return inWay->taken + behind->taken > 0; }, 120);
  // A few more frames give a bullet that has already struck the chance to strike again, which the
  // exact totals below would show.
  world_.rt.RunFrames(5);
  EXPECT_EQ(inWay->taken, c.passes ? 0 : 10);
  EXPECT_EQ(behind->taken, c.passes ? 10 : 0) << "a bullet that passes keeps flying";
}

// A mind-controlled enemy is let through by player and enemy bullets alike. A boss's bullet spares
// other bosses but not ordinary enemies.
INSTANTIATE_TEST_SUITE_P(
    Owners, BulletOwnerRulesTest,
    ::testing::Values(
        OwnerCase{"PlayerThroughPlayer", BulletOwner::Player, "Player", false, true},
        OwnerCase{"PlayerThroughMindControlledAlly", BulletOwner::Player, "Enemy", true, true},
        OwnerCase{"PlayerHitsEnemy", BulletOwner::Player, "Enemy", false, false},
        OwnerCase{"PlayerHitsBoss", BulletOwner::Player, "Boss", false, false},
        OwnerCase{"EnemyThroughEnemy", BulletOwner::Enemy, "Enemy", false, true},
        OwnerCase{"EnemyThroughMindControlledEnemy", BulletOwner::Enemy, "Enemy", true, true},
        OwnerCase{"EnemyHitsPlayer", BulletOwner::Enemy, "Player", false, false},
        OwnerCase{"BossThroughBoss", BulletOwner::Boss, "Boss", false, true},
        OwnerCase{"BossHitsEnemy", BulletOwner::Boss, "Enemy", false, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ProjectilesTest, AnUnknownOwnerValueIsConsumedWithoutDamage) {
  Dummy* foe = world_.Character("Foe", "Untagged", {0, 0, 4});
  // 7 matches none of the owners used in these tests. The bullet must still be taken out of play
  // on contact, and 120 frames is far below its ten-second life, so the timeout can't be what
  // deactivates it.
  Bullet* b = Fire({0, 1, 0}, {0, 0, 1}, BulletOwner(7));
  ASSERT_TRUE(world_.RunUntil([&] { return !b->gameObject().activeSelf(); }, 120));
  EXPECT_EQ(foe->taken, 0);
}

TEST_F(ProjectilesTest, TwoBulletsThatMeetIgnoreEachOther) {
  Dummy* east = world_.Character("East", "Untagged", {8, 0, 0});
  Dummy* west = world_.Character("West", "Untagged", {-8, 0, 0});
  // The bullets fly head-on along the same line and would meet around x = 0. Different damages
  // tell them apart: east must receive the 1 fired from the west side, and west the 2.
  Fire({-3, 1, 0}, {1, 0, 0}, BulletOwner::Enemy, 1);
  Fire({3, 1, 0}, {-1, 0, 0}, BulletOwner::Enemy, 2);
  ASSERT_TRUE(world_.RunUntil([&] { return east->taken > 0 && west->taken > 0; }, 120));
  EXPECT_EQ(east->taken, 1);
  EXPECT_EQ(west->taken, 2);
}

TEST_F(ProjectilesTest, AnEnemyBulletSetsOffAnExplodableAndIsConsumed) {
  engine::GameObject* tnt = engine::GameObject::Create("TNT");
  tnt->transform().SetPosition({0, 1, 4});
  tnt->AddComponent<engine::BoxCollider>();
  auto* barrel = tnt->AddComponent<combat_test::Barrel>();
  // Tagged as a player, so an enemy bullet that survived the barrel would hurt this character.
  Dummy* behind = world_.Character("Behind", "Player", {0, 0, 9});
  Bullet* b = Fire({0, 1, 0}, {0, 0, 1}, BulletOwner::Enemy);
  ASSERT_TRUE(world_.RunUntil([&] { return barrel->exploded > 0; }, 120));
  // Half a second more shows that the barrel isn't set off twice and that nothing flies on to the
  // character behind.
  world_.rt.RunFrames(30);
  EXPECT_EQ(barrel->exploded, 1);
  EXPECT_FALSE(b->gameObject().activeSelf()) << "back in the pool";
  EXPECT_EQ(behind->taken, 0);
}

// Triggers don't block movement, so the tag alone decides whether a shot is stopped. Each row puts
// one tagged zone between the shooter and a foe and fires either a bullet or a rocket.
TEST_F(ProjectilesTest, AnInvisibleZoneStopsNoShotButADoorsSensorDoes) {
  struct Case {
    const char* tag;  // of the trigger across the line of fire
    bool rocket;
    bool passes;
  };
  const Case cases[] = {
      {"CameraTurn", false, true}, {"CameraTurn", true, true}, {"LaserDoor", false, true},
      {"Coin", true, true},        {"Door", false, false},     {"LockDoor", true, false},
  };
  for (const Case& c : cases) {
    engine::GameObject* zone = engine::GameObject::Create(c.tag);
    zone->SetTag(c.tag);
    zone->transform().SetPosition({0, 1, 4});
    auto* box = zone->AddComponent<engine::BoxCollider>();
    // Centred at z = 4 and 2 deep, the zone spans z 3 to 5 and is wider and taller than the path,
    // so a shot at height 1 can't miss it.
    box->SetSize({4, 3, 2});
    box->SetIsTrigger(true);
    Dummy* foe = world_.Character("Foe", "Enemy", {0, 0, 9});
    if (c.rocket) {
      auto* r = world_.factory->CreateLazerRocket({0, 1, 0})->GetComponent<Grenade>();
      // The rocket's damage equals the default of Fire, so one expected value of 10 serves both
      // kinds.
      r->InitSpawn({0, 0, 1}, {0, 1, 0}, &foe->transform(), nullptr, 10, BulletOwner::Player);
    } else {
      Fire({0, 1, 0}, {0, 0, 1}, BulletOwner::Player);
    }
    // The result is ignored on purpose: in rows where the shot is stopped, the wait is meant to
    // run out.
    world_.RunUntil([&] { return foe->taken > 0; }, 120);
    EXPECT_EQ(foe->taken, c.passes ? 10 : 0) << c.tag << (c.rocket ? " (rocket)" : " (bullet)");
    engine::Destroy(zone);
    engine::Destroy(&foe->gameObject());
    // Destroy only marks an object, so a frame has to run before the next row; otherwise the old
    // zone and foe would still stand in the line of fire.
    world_.rt.Frame();
  }
}

TEST_F(ProjectilesTest, ABulletThatHitsNothingGoesBackToThePoolAfterTenSeconds) {
  Bullet* b = Fire({0, 1, 0}, {0, 0, 1}, BulletOwner::Enemy);
  // 598 frames is about 9.97 s, just short of the limit; the 3 that follow bring it to about 10.02
  // s.
  world_.rt.RunFrames(60 * 10 - 2);
  EXPECT_TRUE(b->gameObject().activeSelf());
  world_.rt.RunFrames(3);
  EXPECT_FALSE(b->gameObject().activeSelf());
  // The bullet is parked for reuse, not destroyed, so the pool of its template holds exactly one.
  EXPECT_EQ(SimplePool::Find(*world_.bulletTemplate)->parkedCount(), 1u);
}

TEST_F(ProjectilesTest, ARocketIsRemovedAfterTenSeconds_DestroyedSinceNoPoolMadeIt) {
  engine::LogCapture log;
  engine::GameObject* rocket = world_.factory->CreateLazerRocket({0, 1, 0});
  world_.rt.RunFrames(60 * 10 - 2);
  EXPECT_FALSE(rocket->IsDestroyPending());
  // The handle is taken while the rocket is still alive and turns false once it is destroyed. The
  // raw pointer would dangle by then and must not be read.
  engine::Ref<engine::GameObject> handle(rocket);
  world_.rt.RunFrames(3);
  EXPECT_FALSE(handle);
  EXPECT_TRUE(log.ContainsSubstring("wasn't spawned from a pool. Destroying it instead."));
}

TEST_F(ProjectilesTest, AnExplodableIsSetOffByARocketEvenWhenItIsAlsoAProjectile) {
  // A bullet that is explodable: the rocket tests for explodables before projectiles.
  Bullet* b = Fire({0, 1, 6}, {0, 0, 1}, BulletOwner::Enemy);
  // Kinematic, so physics doesn't carry the bullet away from the rocket coming up behind it.
  b->rb->isKinematic = true;
  auto* barrel = b->gameObject().AddComponent<combat_test::Barrel>();
  auto* rocket = world_.factory->CreateLazerRocket({0, 1, 0})->GetComponent<Grenade>();
  rocket->InitSpawn({0, 0, 1}, {}, nullptr, nullptr, 5, BulletOwner::Enemy);
  ASSERT_TRUE(world_.RunUntil([&] { return barrel->exploded > 0; }, 120));
  world_.rt.Frame();
  // The rocket is still there a frame after the explosion: it set the barrel off without being
  // used up.
  EXPECT_EQ(engine::FindObjectsOfType<Grenade>().size(), 1u) << "a projectile never stops it";
}

TEST_F(ProjectilesTest, MoveStepsATenthOfTheWayAlongDirectionTimesSpeedTimesFrameTime) {
  auto* mover = engine::GameObject::Create("Mover")->AddComponent<MoveController>();
  mover->speed = 12;
  // Move is called between frames and uses the time of the last one, so a frame must run first.
  // The step is then 12 / 60 * 0.1 = 0.02.
  world_.rt.Frame();
  mover->Move({1, 0, 0});
  EXPECT_NEAR(mover->transform().position().x, 12.0f / 60 * 0.1f, 1e-6f);
}

// Beams here are fired by an enemy at characters tagged Player, which makes the target a valid
// victim.
class BeamTest : public ProjectilesTest {
 protected:
  // A beam from a muzzle at the origin toward `target`, as a laser attack starts one.
  Lazer* Beam(Dummy* target) {
    muzzle_ = engine::GameObject::Create("Muzzle");
    muzzle_->transform().SetPosition({0, 1, 0});
    Lazer* beam = world_.factory->CreateLazerBullet({0, 1, 0})->GetComponent<Lazer>();
    beam->damage = 3;
    // The beam gets transforms, not points, so it keeps depending on its target while it runs, and
    // the damage is set before it starts.
    beam->StartLazerBeam(&target->transform(), &muzzle_->transform(), BulletOwner::Enemy);
    return beam;
  }
  engine::GameObject* muzzle_ = nullptr;
};

// One beam goes through three stages: a wall on the Obstacle layer, the same wall on Default, and
// no wall. Only the layer changes between the first two, so it alone accounts for the different
// picture.
TEST_F(BeamTest, AnObstacleWallStopsTheBeamWithoutDamage_AnyOtherBlockerHidesIt) {
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 8});
  engine::GameObject* wall = world_.Wall(4, "Obstacle");
  Lazer* beam = Beam(foe);
  world_.rt.RunFrames(30);
  EXPECT_EQ(foe->taken, 0);
  ASSERT_EQ(beam->lazerLine->positions.size(), 2u);
  EXPECT_NEAR(beam->lazerLine->positions[1].z, 3.8f, 0.05f) << "the line ends at the wall";
  EXPECT_TRUE(beam->particleEnd->gameObject().activeSelf());

  wall->SetLayer(engine::LayerMask::NameToLayer("Default"));
  world_.rt.RunFrames(5);
  EXPECT_EQ(beam->lazerLine->positions[1], Vector3::zero()) << "blocked: no line";
  EXPECT_FALSE(beam->particleEnd->gameObject().activeSelf());
  EXPECT_EQ(foe->taken, 0);

  engine::Destroy(wall);
  // Five frames is far less than the half-second tick, so a beam that was blocked hurts its target
  // promptly instead of waiting out an interval.
  world_.rt.RunFrames(5);
  EXPECT_GT(foe->taken, 0) << "the way is clear again";
}

TEST_F(BeamTest, ABeamOnALivingTargetDealsItsDamageOncePerTick) {
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 8});
  Beam(foe);
  world_.RunUntil([&] { return foe->taken > 0; }, 30);
  // Two seconds after the first hit. With exact half-second gaps that makes hits at 0, 0.5, 1, 1.5
  // and 2 s, five in all; with gaps of 0.55 s the fifth falls outside, so four are accepted too.
  world_.rt.RunFrames(120);
  ASSERT_GE(foe->hitTimes.size(), 4u);
  EXPECT_LE(foe->hitTimes.size(), 5u);
  for (size_t i = 1; i < foe->hitTimes.size(); ++i) {
    const float gap = foe->hitTimes[i] - foe->hitTimes[i - 1];
    EXPECT_GE(gap, 0.5f - 1e-4f);
    // A tick is noticed only on a frame, so it may come up to three frames late but never early.
    EXPECT_LE(gap, 0.5f + 3.0f / 60);
  }
  EXPECT_EQ(foe->taken, 3 * int32_t(foe->hitTimes.size()));

  foe->isDead = true;
  const size_t before = foe->hitTimes.size();
  // A full second covers two more ticks, so an unchanged count can't be put down to the interval.
  world_.rt.RunFrames(60);
  EXPECT_EQ(foe->hitTimes.size(), before) << "a dead target takes no more";
}

TEST_F(BeamTest, ABeamWhoseTargetIsGoneEndsItself) {
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 8});
  Beam(foe);
  world_.rt.RunFrames(3);
  // Nothing tells the beam to stop. It has to notice by itself, within three frames, that the
  // target's transform is gone.
  engine::Destroy(&foe->gameObject());
  world_.rt.RunFrames(3);
  EXPECT_TRUE(engine::FindObjectsOfType<Lazer>().empty());
}

TEST_F(BeamTest, WinExplodesEveryRocketInPlaceAndEndsEveryBeam) {
  // At 40 units the foe is too far for a rocket to arrive in the few frames run here, yet the beam
  // reaches it.
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 40});
  Beam(foe);
  for (float x : {-2.0f, 2.0f}) {
    auto* rocket = world_.factory->CreateLazerRocket({x, 1, 0})->GetComponent<Grenade>();
    rocket->InitSpawn({0, 0, 1}, foe->transform().position(), &foe->transform(), nullptr, 5,
                      BulletOwner::Enemy);
  }
  world_.rt.RunFrames(3);
  // Makes sure both rockets are still flying before the event, so that finding none afterwards
  // means something.
  ASSERT_EQ(engine::FindObjectsOfType<Grenade>().size(), 2u);
  Observer::Instance().Notify(ObserverName::WIN, false);
  world_.rt.RunFrames(2);
  EXPECT_TRUE(engine::FindObjectsOfType<Grenade>().empty());
  EXPECT_TRUE(engine::FindObjectsOfType<Lazer>().empty());
  // Five frames hold a single beam tick of 3. A rocket that reached the foe would add its own 5.
  EXPECT_EQ(foe->taken, 3) << "the beam's first tick; no rocket reached the target";
}

}  // namespace
