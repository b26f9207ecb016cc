// The four attack kinds: the cooldown and wind-up rhythm, blows that miss a dead target,
// shots and rockets winding up past a vanished target, the laser's one beam that ends
// with its owner, and damage that a laser will not take.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "game/audio/music_manager.h"
#include "game/combat/bullet.h"
#include "game/combat/grenade.h"
#include "game/combat/lazer.h"
#include "game/combat/lazer_attack.h"
#include "game/combat/melee_attack.h"
#include "game/combat/rocket_attack.h"
#include "game/combat/shoot_attack.h"
#include "game/core/game_controller.h"
#include "game/core/simple_pool.h"
#include "tests/support/combat_world.h"

namespace {

using combat_test::Dummy;
using engine::Vector3;

// Asks its attack to strike the target on every frame the attack allows.
class Striker : public Dummy {
 public:
  engine::Ref<BaseAttack> attack;
  // While this is unset the striker does nothing, so a test can arm it first and choose the foe
  // later.
  engine::Ref<engine::Transform> foe;
  BulletOwner side = BulletOwner::Enemy;
  // Tests that call DoAttack themselves turn this off, so that no attack of the striker's own gets
  // in between.
  bool eager = true;
  std::vector<float> startTimes;
  void Update() override {
    // doAtk is set while an attack is under way and, for most kinds, until the cooldown is over.
    // Waiting for it to clear makes startTimes show the attack's own rhythm.
    if (!eager || !attack || !foe || attack->doAtk) return;
    startTimes.push_back(engine::Time::time());
    attack->DoAttack(foe.get(), side);
  }
};

class AttacksTest : public ::testing::Test {
 protected:
  // Makes a Striker with an attack of type A on the same object. The attack is returned and the
  // striker comes back through the reference, so callers pass in a null pointer to be filled.
  template <class A>
  A* Arm(Striker*& striker, Vector3 pos = {0, 0, 0}) {
    striker = world_.Character<Striker>("Attacker", "Enemy", pos);
    auto* attack = striker->gameObject().AddComponent<A>();
    striker->attack = attack;
    return attack;
  }
  combat_test::CombatWorld world_;
};

TEST_F(AttacksTest, OneAttackASecond_EachLandingThreeTenthsAfterItStarts) {
  Striker* striker = nullptr;
  auto* melee = Arm<MeleeAttack>(striker);
  melee->SetUp(5, 1.0f);
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 1});
  striker->foe = &foe->transform();
  // Five seconds hold starts near 0, 1, 2, 3 and 4 s. The last blow lands about 0.3 s after its
  // start, still inside the run, so there are as many hits as starts.
  world_.rt.RunFrames(60 * 5);

  ASSERT_EQ(striker->startTimes.size(), 5u) << "five seconds, one attack a second";
  for (size_t i = 1; i < striker->startTimes.size(); ++i) {
    const float gap = striker->startTimes[i] - striker->startTimes[i - 1];
    EXPECT_GE(gap, 1.0f - 1e-4f);
    // The cooldown can run out between two frames, so the gap may be up to one frame longer than a
    // second. The bound of 1.5 frames, 1.025 s, adds half a frame for rounding.
    EXPECT_LE(gap, 1.0f + 1.5f / 60) << "the next attack starts in the frame after the cooldown";
  }
  ASSERT_EQ(foe->hitTimes.size(), 5u);
  for (size_t i = 0; i < foe->hitTimes.size(); ++i)
    EXPECT_NEAR(foe->hitTimes[i] - striker->startTimes[i], 0.3f, 1e-4f);
  // Five blows of 5 damage each.
  EXPECT_EQ(foe->taken, 25);
}

// Adds the music manager and the game controller with its sound database, which a blow needs in
// order to be heard. The other attack tests do without them.
class MeleeSoundTest : public AttacksTest {
 protected:
  void SetUp() override {
    engine::GameObject* go = engine::GameObject::Create("MusicManager");
    // Inactive until the sources are in place, so that the manager does not become active half
    // wired.
    go->SetActive(false);
    music_ = go->AddComponent<MusicManager>();
    music_->soundSource = go->AddComponent<engine::AudioSource>();
    music_->effectSource.emplace_back(go->AddComponent<engine::AudioSource>());
    for (auto* s : go->GetComponents<engine::AudioSource>()) s->playOnAwake = false;
    go->SetActive(true);
    auto* game = engine::GameObject::Create("GameController")->AddComponent<GameController>();
    auto sounds = std::make_shared<SoundDatabase>();
    // The record is made in memory with only this path filled in, so the knife is the one sound
    // that can be heard here.
    sounds->Knife = "Sounds/Knife";
    game->soundDatabase.record = sounds;
  }
  int Playing() const {
    int n = 0;
    for (auto& s : music_->effectSource) n += s && s->isPlaying() ? 1 : 0;
    return n;
  }
  MusicManager* music_ = nullptr;
};

TEST_F(MeleeSoundTest, ATargetThatDiesDuringTheWindUpTakesNothingAndHearsNothing) {
  Striker* striker = nullptr;
  auto* melee = Arm<MeleeAttack>(striker);
  melee->SetUp(5, 1.0f);
  striker->eager = false;
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 1});
  melee->DoAttack(&foe->transform(), BulletOwner::Enemy);
  // 10 frames are about 0.17 s, inside the 0.3 s wind-up, so the target dies before the blow. The
  // 20 frames after that bring the total to 0.5 s, past the moment it would have landed.
  world_.rt.RunFrames(10);
  foe->isDead = true;
  world_.rt.RunFrames(20);
  EXPECT_EQ(foe->taken, 0);
  EXPECT_EQ(Playing(), 0);

  // The same blow on a living target lands with the knife sound.
  Dummy* other = world_.Character("Other", "Player", {0, 0, 50});
  // Lets the one-second cooldown of the first attack run out before the next is asked for.
  world_.rt.RunFrames(60);
  melee->DoAttack(&other->transform(), BulletOwner::Enemy);
  // 20 frames are 0.33 s: the blow landed only about 0.03 s ago, so its sound is still playing
  // when it is counted.
  world_.rt.RunFrames(20);
  EXPECT_EQ(other->taken, 5) << "no range check at the moment of the blow";
  EXPECT_EQ(Playing(), 1);
}

TEST_F(AttacksTest, AShotWhoseTargetVanishesDuringTheWindUpIsNotFired_OthersFlyFromTheMuzzle) {
  Striker* striker = nullptr;
  auto* shoot = Arm<ShootAttack>(striker);
  shoot->bullet = world_.bulletTemplate;
  shoot->SetUp(3, 1.0f);
  striker->eager = false;
  engine::GameObject* muzzle = engine::GameObject::Create("Muzzle", &striker->transform());
  muzzle->transform().SetLocalPosition({0, 1, 0});
  shoot->shootPoint = &muzzle->transform();

  Dummy* gone = world_.Character("Gone", "Player", {0, 0, 6});
  shoot->DoAttack(&gone->transform(), BulletOwner::Enemy);
  // The target is destroyed 5 frames, about 0.08 s, into the wind-up, and the 30 frames that
  // follow run past the shot's moment.
  world_.rt.RunFrames(5);
  engine::Destroy(&gone->gameObject());
  world_.rt.RunFrames(30);
  // A template's pool comes into being when the first copy is taken, so finding no pool shows that
  // no bullet was ever made.
  EXPECT_EQ(SimplePool::Find(*world_.bulletTemplate), nullptr) << "no bullet was taken";

  // The next shot starts inside its own shooter's box and passes it to hit the target.
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 6});
  // The shot that was not fired still used its cooldown, so a second has to pass before the next
  // one.
  world_.rt.RunFrames(60);
  shoot->DoAttack(&foe->transform(), BulletOwner::Enemy);
  ASSERT_TRUE(world_.RunUntil([&] { return foe->taken > 0; }, 120));
  EXPECT_EQ(foe->taken, 3);
  EXPECT_EQ(striker->taken, 0);
  const SimplePool::Pool* pool = SimplePool::Find(*world_.bulletTemplate);
  ASSERT_NE(pool, nullptr);
  // The only bullet ever taken is parked again, which shows that it was returned after the hit and
  // not destroyed.
  EXPECT_EQ(pool->parkedCount(), 1u) << "the bullet went back to the pool";
}

TEST_F(AttacksTest, ARocketIsMadeEvenWhenItsTargetIsGone_ButOnlyAimedWhenItIsThere) {
  Striker* striker = nullptr;
  auto* rocket = Arm<RocketAttack>(striker);
  rocket->SetUp(4, 1.0f);
  striker->eager = false;
  // The launcher's mouth, clear of the shooter's own box.
  engine::GameObject* muzzle = engine::GameObject::Create("Muzzle", &striker->transform());
  muzzle->transform().SetLocalPosition({0, 1, 1.5f});
  rocket->shootPoint = &muzzle->transform();
  Dummy* gone = world_.Character("Gone", "Player", {0, 0, 6});
  rocket->DoAttack(&gone->transform(), BulletOwner::Enemy);
  world_.rt.RunFrames(5);
  engine::Destroy(&gone->gameObject());
  // With the 5 frames before, this makes 25 frames or about 0.42 s, past the 0.3 s wind-up, so the
  // rocket exists by now.
  world_.rt.RunFrames(20);
  auto rockets = engine::FindObjectsOfType<Grenade>();
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_FALSE(rockets[0]->target) << "left as created";
  EXPECT_FALSE(rockets[0]->owner);
  // Removed so that the search after the second attack finds exactly one rocket, the new one.
  engine::Destroy(&rockets[0]->gameObject());

  // Placed 4 units to the side of the launcher's forward line, so that a rocket flying straight
  // ahead would miss and a hit shows homing.
  Dummy* foe = world_.Character("Foe", "Player", {4, 0, 8});
  world_.rt.RunFrames(60);
  rocket->DoAttack(&foe->transform(), BulletOwner::Enemy);
  // Just past the wind-up: the rocket has been made but is still on its way, so its target, owner
  // and damage can be read before it hits.
  world_.rt.RunFrames(20);
  rockets = engine::FindObjectsOfType<Grenade>();
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_EQ(rockets[0]->target.get(), &foe->transform());
  EXPECT_EQ(rockets[0]->owner.get(), &striker->gameObject());
  EXPECT_EQ(rockets[0]->damage, 4);
  ASSERT_TRUE(world_.RunUntil([&] { return foe->taken > 0; }, 300)) << "it homes in";
  EXPECT_EQ(foe->taken, 4);
  // RunUntil stops as soon as the damage is seen; one more frame lets the rocket's destruction
  // take effect.
  world_.rt.Frame();
  EXPECT_TRUE(engine::FindObjectsOfType<Grenade>().empty()) << "destroyed on the hit";
}

TEST_F(AttacksTest, ALaserKeepsOneBeamUntilStopped_AndItEndsWithinAFrameOfItsOwnersDeath) {
  Striker* striker = nullptr;
  auto* laser = Arm<LazerAttack>(striker);
  laser->SetUp(2, 1.0f);
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 6});
  striker->foe = &foe->transform();
  // Three seconds at a one-second cooldown would give another kind of attack three starts. The
  // laser keeps doAtk set as long as its beam lives, so the striker never gets to ask again.
  world_.rt.RunFrames(60 * 3);
  EXPECT_EQ(striker->startTimes.size(), 1u) << "doAtk stays set: no second attack";
  EXPECT_TRUE(laser->doAtk);
  EXPECT_EQ(engine::FindObjectsOfType<Lazer>().size(), 1u);
  ASSERT_TRUE(laser->lazer);
  EXPECT_GT(foe->taken, 0);

  striker->isDead = true;
  // When the beam ends, doAtk clears. An eager striker would start a new attack at once and spoil
  // the checks below.
  striker->eager = false;
  world_.rt.Frame();
  EXPECT_TRUE(engine::FindObjectsOfType<Lazer>().empty());
  EXPECT_FALSE(laser->doAtk);
  EXPECT_FALSE(laser->targetAttack);
}

TEST_F(AttacksTest, ALaserOnADeadTargetStartsNoBeam) {
  Striker* striker = nullptr;
  auto* laser = Arm<LazerAttack>(striker);
  striker->eager = false;
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 6});
  foe->isDead = true;
  laser->DoAttack(&foe->transform(), BulletOwner::Enemy);
  // DoAttack takes the order even for a dead target. The target's death counts only when the
  // wind-up ends, within the 20 frames below, and doAtk is then cleared without a beam.
  EXPECT_TRUE(laser->doAtk);
  world_.rt.RunFrames(20);
  EXPECT_TRUE(engine::FindObjectsOfType<Lazer>().empty());
  EXPECT_FALSE(laser->doAtk);
}

TEST_F(AttacksTest, SetUpAndDoAttackLogTheirLines_AShotLeavesTheTargetAlone) {
  Striker* striker = nullptr;
  auto* shoot = Arm<ShootAttack>(striker);
  striker->eager = false;
  // Both attacks sit on one object, so the same striker and foe show how they differ: the melee
  // attack logs its order and remembers the target, the shot does neither.
  auto* melee = striker->gameObject().AddComponent<MeleeAttack>();
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 30});
  engine::LogCapture log;
  melee->SetUp(3, 0.5f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Set up"));
  EXPECT_EQ(melee->dmg, 3);
  EXPECT_EQ(melee->atkCooldown, 0.5f);
  melee->DoAttack(&foe->transform(), BulletOwner::Enemy);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Do Attack"));
  EXPECT_EQ(melee->targetAttack.get(), &foe->transform());
  melee->StopTargetAttack();
  EXPECT_FALSE(melee->targetAttack);

  // The melee attack's own "Do Attack" line must go first, or the check below would find it.
  log.Clear();
  shoot->DoAttack(&foe->transform(), BulletOwner::Enemy);
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "Do Attack"));
  EXPECT_FALSE(shoot->targetAttack) << "a shot does not remember its target";
  EXPECT_TRUE(shoot->doAtk);
}

TEST_F(AttacksTest, ARocketOrBeamTheSceneCannotMakeIsAnErrorNamingTheAttack) {
  // Without these templates the factory has nothing to make. The attacks notice this only when
  // their wind-up ends, which is why the test runs 30 frames before it reads the log.
  world_.factory->rocket = nullptr;
  world_.factory->lazer = nullptr;
  Striker* striker = nullptr;
  auto* rocket = Arm<RocketAttack>(striker);
  striker->eager = false;
  auto* laser = striker->gameObject().AddComponent<LazerAttack>();
  Dummy* foe = world_.Character("Foe", "Player", {0, 0, 30});
  engine::LogCapture log;
  rocket->DoAttack(&foe->transform(), BulletOwner::Enemy);
  laser->DoAttack(&foe->transform(), BulletOwner::Enemy);
  world_.rt.RunFrames(30);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "RocketAttack on 'Attacker': the scene's CreateController made no "
                           "rocket with a Grenade"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "LazerAttack on 'Attacker': the scene's CreateController made no "
                           "beam with a Lazer"));
}

struct SetDamageCase {
  const char* kind;
  // A plain function pointer, so the lambdas in the list below cannot capture anything.
  BaseAttack* (*make)(engine::GameObject&);
  // The value dmg should hold after SetDamage, not the value passed in.
  int32_t expected;
};

class SetDamageTest : public ::testing::TestWithParam<SetDamageCase> {};

TEST_P(SetDamageTest, SetsTheDamageOfEveryKindButTheLaser) {
  combat_test::CombatWorld world;
  BaseAttack* attack = GetParam().make(*engine::GameObject::Create("Armed"));
  // The starting 7 is what the laser case expects to find unchanged; the other kinds must replace
  // it.
  attack->SetUp(7, 1.0f);
  // The largest int32_t value, which must be stored exactly as it is: adding to it or scaling it
  // on the way would overflow.
  attack->SetDamage(2147483647);
  EXPECT_EQ(attack->dmg, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SetDamageTest,
                         ::testing::Values(SetDamageCase{"Melee",
                                                         [](engine::GameObject& go) -> BaseAttack* {
                                                           return go.AddComponent<MeleeAttack>();
                                                         },
                                                         2147483647},
                                           SetDamageCase{"Shoot",
                                                         [](engine::GameObject& go) -> BaseAttack* {
                                                           return go.AddComponent<ShootAttack>();
                                                         },
                                                         2147483647},
                                           SetDamageCase{"Rocket",
                                                         [](engine::GameObject& go) -> BaseAttack* {
                                                           return go.AddComponent<RocketAttack>();
                                                         },
                                                         2147483647},
                                           SetDamageCase{"Lazer",
                                                         [](engine::GameObject& go) -> BaseAttack* {
                                                           return go.AddComponent<LazerAttack>();
                                                         },
                                                         7}),
                         [](const auto& tested) { return std::string(tested.param.kind); });

}  // namespace
