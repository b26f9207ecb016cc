// The player: set-up numbers, movement with the clamp, armor, death and revival with its
// immunity, the end-point walk, the health bar's two seconds, the host's fight with the
// lethal damage, the blocked shot, skins and skills.

#include "game/player/player_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/render_components.h"
#include "game/player/camera_movement.h"
#include "game/ui/select_skill_box.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::Vector3;
using player_test::PlayerTest;
using player_test::RecordingAttack;
using player_test::RecordingHealth;

// The skill box's choice: a card carrying the skill, as the box publishes it.
void ChooseSkill(MainSkill skill) {
  // The payload is a pointer to the slot component, and a std::any gives its content back only
  // under that exact type. Each call makes a new card that stays in the scene.
  auto* card = engine::GameObject::Create("Card")->AddComponent<SelectSkillSlot>();
  card->skillType = skill;
  Observer::Instance().Notify(ObserverName::SELLECT_SKILL, card);
}

// The key changes state when the next frame takes the event from the queue, not at this call.
void PressKey(engine::KeyCode key, bool down) {
  engine::InputEvent e;
  e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
  e.key = key;
  engine::Input::State().Queue(e);
}

class PlayerControllerTest : public PlayerTest {
 protected:
  // A recording health model in place of the bar CreateController would make.
  RecordingHealth* AttachHealth() {
    engine::GameObject* bar = engine::GameObject::Create("HealthBar");
    // Starts hidden, so a bar seen later was brought up by a hit.
    bar->SetActive(false);
    auto* health = bar->AddComponent<RecordingHealth>();
    player_->healthBar = bar;
    player_->healthModel = health;
    return health;
  }
};

// On an ordinary level the damage is a constant of the controller, while the hit points come from
// the catalogue. The starting range is copied to firstRangeAtk, from which a later return to the
// default skill can restore it. Enemies may not see the player until the skill choice is complete.
TEST_F(PlayerControllerTest, SetUpTakesTheCatalogueNumbersAndHidesThePlayerFromEnemies) {
  MakePlayer(2);
  const CharacterStatData* a = controller_->characterDatabase->GetCharacterObject(CharacterType::A);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(player_->allowMindControll);
  EXPECT_EQ(player_->dmg, PlayerController::kOrdinaryLevelDmg);
  EXPECT_EQ(player_->hp, float(a->hp));
  EXPECT_EQ(player_->totalHp, float(a->hp));
  EXPECT_EQ(player_->firstRangeAtk, player_->rangeAtk);
  ASSERT_TRUE(player_->visionTarget);
  EXPECT_FALSE(player_->visionTarget->visible);
  Observer::Instance().Notify(ObserverName::SELLECT_SKILL_COMPLETE);
  EXPECT_TRUE(player_->visionTarget->visible);
}

// The third level counts as a boss level, where mind control is allowed and the catalogue's damage
// replaces the constant.
TEST_F(PlayerControllerTest, OnABossLevelTheBiteDealsTheCataloguesDamage) {
  MakePlayer(3);
  EXPECT_TRUE(player_->allowMindControll);
  EXPECT_EQ(player_->dmg,
            controller_->characterDatabase->GetCharacterObject(CharacterType::A)->damage);
}

// The limit is on the vector's length, not on each component: (1, 0, 1) has length 1.41 and is cut
// to 1, (-3, 0, 4) has length 5 and is cut too, while 0.5 is kept. The velocity is set inside the
// call, so no frame is needed between cases.
TEST_F(PlayerControllerTest, MoveSetsSpeedTimesTheDirectionClampedToOne) {
  MakePlayer();
  const float speed = player_->speed;
  ASSERT_GT(speed, 0);
  struct Case {
    Vector3 dir;
    float wantSpeed;
  };
  const Case cases[] = {
      {{0.5f, 0, 0}, speed / 2},  // half deflection: half speed
      {{0, 0, 1}, speed},         // full deflection
      {{1, 0, 1}, speed},         // a corner of the square input: still exactly speed
      {{0, 0, 0}, 0},             // stop at once
      {{-3, 0, 4}, speed},        // beyond full
  };
  for (const Case& c : cases) {
    player_->Move(c.dir);
    EXPECT_NEAR(player_->rb->velocity().magnitude(), c.wantSpeed, 1e-4f)
        << c.dir.x << "," << c.dir.z;
  }
  player_->Move({0, 0, 1});
  // The flag makes Move do nothing at all, not even stop the body. Code that wants the player to
  // stand still has to clear the velocity itself.
  player_->allowMove = false;
  player_->Move({1, 0, 0});
  EXPECT_NEAR(player_->rb->velocity().z, speed, 1e-4f) << "a frozen player keeps its velocity";
}

// Follows the velocity through the physics to a distance: half the speed for 60 frames of 1/60 s
// is speed / 2. The 0.15 leaves room for the frames in which the body gets going.
TEST_F(PlayerControllerTest, HalfDeflectionWalksHalfAsFarOverASecond) {
  MakePlayer();
  player_->allowRotate = false;
  const Vector3 start = player_->transform().position();
  for (int i = 0; i < 60; ++i) {
    player_->Move({0, 0, 0.5f});
    rt_->Frame();
  }
  EXPECT_NEAR(player_->transform().position().z - start.z, player_->speed / 2, 0.15f);
}

// Heading +z is 0 degrees, so the player must face 15. The velocity has to follow the turned
// facing rather than the input, hence the same 15 from atan2(x, z), converted from radians.
TEST_F(PlayerControllerTest, MoveToCamAngleFacesTheHeadingPlusFifteenAndWalksForward) {
  MakePlayer();
  player_->MoveToCamAngle({0, 0, 1});
  EXPECT_NEAR(player_->transform().eulerAngles().y, 15, 1e-3f);
  const Vector3 v = player_->rb->velocity();
  EXPECT_NEAR(std::atan2(v.x, v.z) * 57.29578f, 15, 1e-2f);
  EXPECT_NEAR(v.magnitude(), player_->speed, 1e-4f);
}

// Armor of 5.7 counts as 5, so a hit of 8 costs 3 hit points and leaves the armor at 0, with the
// fraction gone as well.
TEST_F(PlayerControllerTest, ArmorTakesTheHitFirstTruncatedToAnInt) {
  MakePlayer();
  struct Case {
    float armor;
    int32_t damage;
    float wantArmor, wantLoss;
  };
  const Case cases[] = {
      {5, 8, 0, 3},     // armor gone, the rest hurts
      {5, 5, 0, 0},     // exactly the armor: nothing hurts
      {5.7f, 8, 0, 3},  // armor truncated: 8 - 5
      {10, 4, 6, 0},    // armor left over
  };
  for (const Case& c : cases) {
    // The cases share one player, so both values are set afresh or losses would add up.
    player_->hp = 100;
    player_->armor = c.armor;
    player_->TakeDamage(c.damage);
    EXPECT_FLOAT_EQ(player_->armor, c.wantArmor) << c.armor << " vs " << c.damage;
    EXPECT_FLOAT_EQ(player_->hp, 100 - c.wantLoss) << c.armor << " vs " << c.damage;
  }
}

// The player and the model each keep their own account. With 5 armor a hit of 8 costs the player
// 3, but the model gets the full 8; handing it 3 would take the shields off twice. Armor and
// healing are passed on in the same way.
TEST_F(PlayerControllerTest, EveryHitGoesWholeToTheHealthModel) {
  MakePlayer();
  RecordingHealth* health = AttachHealth();
  player_->armor = 5;
  player_->TakeDamage(8);
  ASSERT_EQ(health->hits.size(), 1u);
  EXPECT_EQ(health->hits[0], 8) << "the model runs its own shields";
  player_->ChangeArmor(7);
  EXPECT_EQ(health->shields, 7);
  // The hit used up the old 5, so the armor is exactly the 7 just added.
  EXPECT_EQ(player_->armor, 7);
  const float before = player_->hp;
  player_->ChangeHP(1000);
  EXPECT_EQ(health->gained, 1000);
  EXPECT_EQ(player_->hp, before + 1000) << "healing may go past totalHp";
}

// The sum is capped at kMaxPoints, so repeated large gains stop there. At the other end a hit far
// beyond the 10 points left gives 0, not a negative number.
TEST_F(PlayerControllerTest, HitPointsStayBetweenZeroAndTwoToTheThirtyOne) {
  MakePlayer();
  player_->ChangeHP(2147483647);
  player_->ChangeHP(2147483647);
  EXPECT_EQ(player_->hp, PlayerController::kMaxPoints);
  player_->hp = 10;
  player_->TakeDamage(2147483647);
  EXPECT_EQ(player_->hp, 0);
}

// Follows one death and revival. Dying switches the collider off and returns the game to IDLE, and
// further hits publish nothing. The revive restores both the points and the collider, and then
// shields the player: a hit at 2.9 seconds costs nothing, one at 3.1 costs its full 50.
TEST_F(PlayerControllerTest, DeathLogsDiePublishesLosesOnceAndRevivalGivesThreeSafeSeconds) {
  MakePlayer();
  // Set to PLAYING first, so that the fall back to IDLE is seen as the work of the death.
  controller_->gameState = GameState::PLAYING;
  engine::LogCapture log;
  player_->TakeDamage(int32_t(player_->hp));
  EXPECT_TRUE(player_->isDead);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Die"));
  EXPECT_EQ(Published(ObserverName::LOSES), 1);
  EXPECT_EQ(controller_->gameState, GameState::IDLE);
  EXPECT_FALSE(player_->collider->enabled());
  player_->TakeDamage(10);
  EXPECT_EQ(Published(ObserverName::LOSES), 1) << "a dead player does not die again";

  Observer::Instance().Notify(ObserverName::REVIVE);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "revive"));
  EXPECT_FALSE(player_->isDead);
  EXPECT_EQ(player_->hp, player_->totalHp);
  EXPECT_TRUE(player_->collider->enabled());
  RunSeconds(2.9f);
  player_->TakeDamage(50);
  EXPECT_EQ(player_->hp, player_->totalHp) << "immune for 3 seconds after a revive";
  RunSeconds(0.2f);
  player_->TakeDamage(50);
  EXPECT_EQ(player_->hp, player_->totalHp - 50);
}

// The model keeps its own points, so the revive has to hand it the current and the maximum value,
// both full.
TEST_F(PlayerControllerTest, ReviveResetsTheHealthModelToFull) {
  MakePlayer();
  RecordingHealth* health = AttachHealth();
  player_->TakeDamage(int32_t(player_->hp));
  Observer::Instance().Notify(ObserverName::REVIVE);
  EXPECT_EQ(health->reviveCurrent, player_->totalHp);
  EXPECT_EQ(health->reviveMax, player_->totalHp);
}

// The payload is the end point's Transform. The wait and the walk take 1.5 seconds, so at 1.6 the
// player stands at z = 4 with WIN still to come; it follows before 2.7. Damage is refused as soon
// as the walk is announced, even during the wait.
TEST_F(PlayerControllerTest, TheEndPointWalkTakesNoDamageAndEndsWithWinFalse) {
  MakePlayer();
  engine::GameObject* end = engine::GameObject::Create("EndPoint");
  end->transform().SetPosition({0, 0, 4});
  Observer::Instance().Notify(ObserverName::MOVE_TO_END_POINT, &end->transform());
  EXPECT_TRUE(player_->moveToEndPoint);
  const float hp = player_->hp;
  player_->TakeDamage(100);
  EXPECT_EQ(player_->hp, hp);
  RunSeconds(1.6f);  // 1 s wait, 0.5 s walk
  EXPECT_NEAR(player_->transform().position().z, 4, 1e-3f);
  EXPECT_EQ(Published(ObserverName::WIN), 0);
  RunSeconds(1.1f);
  ASSERT_EQ(Published(ObserverName::WIN), 1);
  const std::any& payload = counters_.at(ObserverName::WIN)->payloads[0];
  // The pointer form of any_cast gives null for another type, so the payload's type is settled
  // before its value is read.
  ASSERT_NE(std::any_cast<bool>(&payload), nullptr);
  EXPECT_FALSE(std::any_cast<bool>(payload));
}

// Each hit starts the two seconds again. At 2.5 seconds the first hit's time is over but the
// second's is not, and 2.1 seconds after the second hit the bar is hidden.
TEST_F(PlayerControllerTest, TheHealthBarStaysTwoSecondsAfterTheLastHit) {
  MakePlayer();
  AttachHealth();
  player_->TakeDamage(1);
  EXPECT_TRUE(player_->healthBarShown());
  RunSeconds(1);
  player_->TakeDamage(1);
  RunSeconds(1.5f);
  EXPECT_TRUE(player_->healthBarShown()) << "2.5 s after the first hit, 1.5 s after the second";
  RunSeconds(0.6f);
  EXPECT_FALSE(player_->healthBarShown());
}

// Puts the player inside `host` by hand: what the bite's takeover leaves behind. Done
// before the player's next frame, so that its hunt never starts a bite on the host.
void Wear(PlayerController& player, EnemyBody& host) {
  player.playerState = PlayerState::parasitic;
  player.currentHost = &host;
  player.baseAttack = host.baseAttack;
  // Passing false keeps the host's local position instead of its place in the world, so it moves
  // with the player from its new parent's origin.
  host.transform().SetParent(&player.transform(), false);
  // With its collider off the host is no longer met by physics queries, so the player's search
  // cannot pick the body it is wearing.
  host.GetComponent<engine::Collider>()->SetEnabled(false);
}

// Both enemies are in reach, and the one at 1.2 must be chosen over the one at 1.9. The host's
// weapon carries out the attack, but as the player's and with kLethalDamage already set when the
// call is made.
TEST_F(PlayerControllerTest, TheHostFightsTheNearestEnemyWithTheLargestIntAsPlayer) {
  MakePlayer();
  EnemyBody* host = MakeBody({0, 0, 0}, "Host");
  Wear(*player_, *host);
  EnemyBody* far = MakeBody({1.9f, 0, 0}, "Far");
  EnemyBody* near = MakeBody({0, 0, 1.2f}, "Near");
  rt_->Frame();
  auto* attack = static_cast<RecordingAttack*>(host->baseAttack.get());
  ASSERT_EQ(attack->calls, 1);
  EXPECT_EQ(attack->lastTarget, &near->transform());
  EXPECT_EQ(attack->lastOwner, BulletOwner::Player);
  EXPECT_EQ(attack->damageAtCall, PlayerController::kLethalDamage);
  EXPECT_EQ(player_->target.get(), &near->transform());
  // The recorded attack still counts as running, so ten more frames may not start another.
  rt_->RunFrames(10);
  EXPECT_EQ(attack->calls, 1) << "no new attack while the weapon is busy";
  // The target dies: the weapon stops and the next one is picked.
  near->TakeDamage(100000);
  // Marks the weapon as free by hand. Without this the dead target alone would not show whether
  // the next attack can begin.
  attack->doAtk = false;
  rt_->RunFrames(2);
  EXPECT_EQ(attack->lastTarget, &far->transform());
}

TEST_F(PlayerControllerTest, ATargetBehindAWallIsNotAttackedAndTheWallIsLogged) {
  MakePlayer();
  // Wide enough to reach the enemy at 4, so it is the wall and not the distance that keeps it from
  // being chosen.
  player_->rangeAtkparasitic = 5;
  EnemyBody* host = MakeBody({0, 0, 0}, "Host");
  Wear(*player_, *host);
  MakeBody({0, 0, 4}, "Behind");
  engine::GameObject* wall = engine::GameObject::Create("Wall 7");
  wall->SetLayer(engine::LayerMask::NameToLayer("Wall"));
  // The wall fills z from 1.75 to 2.25 and y from 0 to 2, squarely between the player and the
  // enemy.
  wall->transform().SetPosition({0, 1, 2});
  wall->AddComponent<engine::BoxCollider>()->SetSize({4, 2, 0.5f});
  engine::LogCapture log;
  EXPECT_EQ(player_->FindTargetAttack(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Wall 7"));
  rt_->RunFrames(3);
  EXPECT_EQ(static_cast<RecordingAttack*>(host->baseAttack.get())->calls, 0);
  // With the wall gone the same enemy is found, which shows that nothing else stood in the way.
  // The frame lets the destruction take effect first.
  engine::Destroy(wall);
  rt_->Frame();
  EXPECT_NE(player_->FindTargetAttack(), nullptr);
}

// Every level is walled round, so a shot's line always ends at some wall: the guard in front
// of that wall is what the shot meets first, and it is fought.
TEST_F(PlayerControllerTest, ATargetInFrontOfAWallIsAttacked) {
  MakePlayer();
  player_->rangeAtkparasitic = 5;
  EnemyBody* host = MakeBody({0, 0, 0}, "Host");
  Wear(*player_, *host);
  // The guard at 3 stands before the wall, whose near face is at 5.75. What the line meets first
  // decides, so a wall farther along it must not stop the attack or be logged.
  EnemyBody* guard = MakeBody({0, 0, 3}, "Guard");
  engine::GameObject* wall = engine::GameObject::Create("Wall 8");
  wall->SetLayer(engine::LayerMask::NameToLayer("Wall"));
  wall->transform().SetPosition({0, 1, 6});
  wall->AddComponent<engine::BoxCollider>()->SetSize({4, 2, 0.5f});
  rt_->Frame();
  engine::LogCapture log;
  EXPECT_EQ(player_->FindTargetAttack(), &guard->transform());
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "Wall 8"));
  rt_->RunFrames(2);
  EXPECT_GE(static_cast<RecordingAttack*>(host->baseAttack.get())->calls, 1);
}

TEST_F(PlayerControllerTest, TheWornSkinIsTheOnlyActiveOneAndItsAnimatorDrivesThePlayer) {
  // Chosen before MakePlayer, because the player puts on the stored skin during its set-up.
  DataManager::currentSkin(SkinType::skin3);
  MakePlayer();
  ASSERT_EQ(player_->playerSkins.size(), 7u);
  for (const engine::Ref<PlayerSkin>& skin : player_->playerSkins)
    EXPECT_EQ(skin->gameObject().activeSelf(), skin->skinType == SkinType::skin3)
        << skin->gameObject().name();
  ASSERT_TRUE(player_->currentSkin);
  EXPECT_EQ(player_->currentSkin->skinType, SkinType::skin3);
  ASSERT_TRUE(player_->animator);
  // The player must use the worn skin's own animator, and remember the same one as its first.
  EXPECT_EQ(player_->animator.get(), player_->currentSkin->animator.get());
  EXPECT_EQ(player_->firstAnimator.get(), player_->animator.get());
  // Its own colour on the shared model: the body in the tint, the limbs a shade darker.
  const PlayerSkin& worn = *player_->currentSkin;
  ASSERT_GT(worn.tint.a, 0);
  EXPECT_EQ(worn.transform().Find("Body/Blob")->GetComponent<engine::MeshRenderer>()->color,
            worn.tint);
  const engine::Color leg =
      worn.transform().Find("LegL/Leg")->GetComponent<engine::MeshRenderer>()->color;
  // Limbs take 0.8 of the body's colour; the green channel stands for the rest.
  EXPECT_NEAR(leg.g, worn.tint.g * 0.8f, 1e-5f);
  EXPECT_NE(dynamic_cast<const engine::AnimatorOverrideController*>(
                player_->animator->runtimeAnimatorController.get()),
            nullptr)
      << "skills swap clips through an override set";
  // Walking with the keys drives the worn skin's animator.
  PressKey(engine::KeyCode::W, true);
  // Twenty frames give the animator time to finish its change of state, so the name is read after
  // the transition and not in the middle of it.
  rt_->RunFrames(20);
  EXPECT_FLOAT_EQ(player_->animator->GetFloat("speedPercent"), 1);
  EXPECT_TRUE(player_->animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
  EXPECT_GT(player_->transform().position().z, 0.5f);
  PressKey(engine::KeyCode::W, false);
  rt_->RunFrames(20);
  EXPECT_TRUE(player_->animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

// The factor of 1.5 is applied to the current ranges and not to the starting ones, so a skin
// change under a skill gives 1.5 * 1.5 = 2.25. Going back to Default restores the starting ranges,
// but the axe's damage stays.
TEST_F(PlayerControllerTest, ASkillShowsItsWeaponTakesItsDamageAndGrowsBothRangesByHalf) {
  MakePlayer();
  // Read before the first skill, as the later values are all multiples of these.
  const float range = player_->rangeAtk, rangeHost = player_->rangeAtkparasitic;
  const SkillDataObject* axe = controller_->characterDatabase->GetSkillDataObject(MainSkill::Axe);
  ASSERT_NE(axe, nullptr);
  ChooseSkill(MainSkill::Axe);
  EXPECT_EQ(player_->skillType, MainSkill::Axe);
  EXPECT_EQ(player_->dmg, axe->damage);
  EXPECT_FLOAT_EQ(player_->rangeAtk, range * 1.5f);
  EXPECT_FLOAT_EQ(player_->rangeAtkparasitic, rangeHost * 1.5f);
  for (const engine::Ref<Weapon>& w : player_->currentSkin->weapons)
    EXPECT_EQ(w->gameObject().activeSelf(), w->weaponType == MainSkill::Axe)
        << w->gameObject().name();

  // Changing the skin in the shop applies the factor once more.
  Observer::Instance().Notify(ObserverName::USE_SKIN);
  EXPECT_FLOAT_EQ(player_->rangeAtk, range * 2.25f);
  EXPECT_FLOAT_EQ(player_->rangeAtkparasitic, rangeHost * 2.25f);

  // The bare parasite again: the starting ranges, the damage left as it was.
  ChooseSkill(MainSkill::Default);
  EXPECT_FLOAT_EQ(player_->rangeAtk, range);
  EXPECT_FLOAT_EQ(player_->rangeAtkparasitic, rangeHost);
  EXPECT_EQ(player_->dmg, axe->damage);
  for (const engine::Ref<Weapon>& w : player_->currentSkin->weapons)
    EXPECT_EQ(w->gameObject().activeSelf(), w->weaponType == MainSkill::Default);
}

// A topic may arrive without a card. The handler then has to leave the skill and the range as they
// are.
TEST_F(PlayerControllerTest, ASkillWithoutAPayloadChangesNothing) {
  MakePlayer();
  const float range = player_->rangeAtk;
  Observer::Instance().Notify(ObserverName::SELLECT_SKILL);
  EXPECT_EQ(player_->skillType, MainSkill::Default);
  EXPECT_EQ(player_->rangeAtk, range);
}

TEST_F(PlayerControllerTest, WinFreezesThePlayerAndSwitchesOffEveryEnemyItTook) {
  MakePlayer(3);  // a boss level: the bite turns the enemy, which stays in the level
  EnemyBody* ally = MakeBody({0, 0, 1}, "Ally");
  // Added here so that there is an animator on the ally for WIN to switch off.
  auto* animator = ally->gameObject().AddComponent<engine::Animator>();
  // Gives the hunt and the bite time to finish; the list below must hold the ally before WIN is
  // sent.
  rt_->RunFrames(50);
  ASSERT_EQ(player_->mindControll.size(), 1u);
  Observer::Instance().Notify(ObserverName::WIN, true);
  EXPECT_FALSE(player_->allowMove);
  EXPECT_FALSE(ally->enabled());
  EXPECT_FALSE(animator->enabled());
  // Move is ignored now, and the zero velocity shows that WIN also stopped the body, since a
  // frozen player would otherwise keep its speed.
  player_->Move({0, 0, 1});
  EXPECT_EQ(player_->rb->velocity(), Vector3::zero());
}

// The trigger spans z from 1.5 to 2.5, and the player walks through it along +z. Entering must act
// like UnFollow on the rig and leaving like FollowPLayer.
TEST_F(PlayerControllerTest, LimitXVolumesStopAndRestartTheCamerasFollow) {
  MakePlayer();
  engine::GameObject* rigObject = engine::GameObject::Create("CameraRig");
  CameraMovement* rig = rigObject->AddComponent<CameraMovement>();
  // Set beforehand, so that entering the volume can be seen to clear it.
  rig->openSelectSkill = true;
  engine::GameObject* volume = engine::GameObject::Create("Narrow");
  volume->SetTag("LimitX");
  volume->transform().SetPosition({0, 0.5f, 2});
  auto* box = volume->AddComponent<engine::BoxCollider>();
  box->SetSize({4, 2, 1});
  box->SetIsTrigger(true);
  rt_->Frame();
  player_->allowRotate = false;
  // One counter limits both loops, 60 frames to get in and 120 in all to get out, so a trigger
  // that does not fire ends in a failed check instead of an endless loop.
  int frames = 0;
  while (!rig->freezeZ && frames++ < 60) {
    player_->Move({0, 0, 1});
    rt_->Frame();
  }
  EXPECT_TRUE(rig->freezeZ) << "entering the volume: manual follow, depth held";
  EXPECT_FALSE(rig->openSelectSkill);
  while (rig->freezeZ && frames++ < 120) {
    player_->Move({0, 0, 1});
    rt_->Frame();
  }
  EXPECT_FALSE(rig->freezeZ) << "leaving it: the free look again";
  EXPECT_TRUE(rig->openSelectSkill);
  // The player must have left by the far side, beyond the volume's end at 2.5.
  EXPECT_GT(player_->transform().position().z, 2.5f);
}

// GetCurrentWeapon is what the attack animation calls. It copies the player's chosen skill into
// the skin and plays the effect of the matching weapon, so the sword stays dark under Default and
// flashes once Sword is chosen.
TEST_F(PlayerControllerTest, TheSkinsAttackEventFlashesTheWeaponOfTheChosenSkill) {
  MakePlayer();
  PlayerSkin* skin = player_->currentSkin.get();
  ASSERT_NE(skin, nullptr);
  engine::ParticleSystem* flash = nullptr;
  for (const engine::Ref<Weapon>& w : skin->weapons)
    if (w->weaponType == MainSkill::Sword) {
      flash = w->gameObject().AddComponent<engine::ParticleSystem>();
      // Keeps the effect from starting by itself when the weapon is shown, which would make
      // isPlaying true without an attack.
      flash->main.playOnAwake = false;
      w->effect = flash;
    }
  ASSERT_NE(flash, nullptr);
  skin->GetCurrentWeapon();
  EXPECT_EQ(skin->mainSkill, MainSkill::Default);
  EXPECT_FALSE(flash->isPlaying());
  ChooseSkill(MainSkill::Sword);
  skin->GetCurrentWeapon();
  EXPECT_EQ(skin->mainSkill, MainSkill::Sword);
  EXPECT_TRUE(flash->isPlaying());
}

// Other listeners may hold the same topics, so the counts are compared before and after: each must
// drop by exactly one. A handler left behind would be called for a player that no longer exists.
TEST_F(PlayerControllerTest, SixTopicsAreHeldWhileThePlayerLivesAndDroppedWithIt) {
  MakePlayer();
  const char* topics[] = {ObserverName::REVIVE,        ObserverName::MOVE_TO_END_POINT,
                          ObserverName::USE_SKIN,      ObserverName::WIN,
                          ObserverName::SELLECT_SKILL, ObserverName::SELLECT_SKILL_COMPLETE};
  std::vector<size_t> before;
  for (const char* t : topics)
    before.push_back(Observer::Instance().CreateListObserverForTopic(t).Count());
  for (size_t n : before) EXPECT_GE(n, 1u);
  engine::Destroy(&player_->gameObject());
  // The player leaves the topics as it is destroyed, which this frame carries out.
  rt_->Frame();
  for (size_t i = 0; i < std::size(topics); ++i)
    EXPECT_EQ(Observer::Instance().CreateListObserverForTopic(topics[i]).Count(), before[i] - 1)
        << topics[i];
}

}  // namespace
