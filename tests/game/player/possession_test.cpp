// Possession: the hunt finds the nearest live body in reach, the host bite's two stages
// and takeover, "NEW_HOST" above level 1 only, a body never taken twice, the weapon-skill
// bite, KillHost with and without a host, and the boss level's mind-control bites.

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/render/render_components.h"
#include "game/ui/select_skill_box.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::Vector3;
using player_test::PlayerTest;

// A boss: hurt by the bite, never taken.
class TestBoss : public BaseCharacter, public IHost, public IDamageable {
 public:
  // One entry per hit in call order; the spacing test subtracts neighbouring frame numbers, so the
  // order matters.
  std::vector<int64_t> hitFrames;
  int32_t lastDamage = 0;
  void Move(Vector3) override {}
  void Attack() override {}
  void OnChange(engine::Transform*) override {}
  void TakeDamage(int32_t damage) override {
    lastDamage = damage;
    hitFrames.push_back(engine::Time::frameCount());
  }
};

// RunBite's 47 frames are 30 of growth and 15 of shrinking at 60 frames a second, plus two over.
// If either stage grows longer, this count must grow too, or the tests look at the player before
// the takeover.
class PossessionTest : public PlayerTest {
 protected:
  // The whole bite: 0.5 s grow, 0.25 s shrink, and a frame to spare.
  void RunBite() { rt_->RunFrames(47); }
};

TEST_F(PossessionTest, FindHostPicksTheNearestLiveBodyInReach) {
  MakePlayer();
  player_->rangeAtk = 3;
  // The dead body is closest at distance 1, so distance alone would pick it. Of the live ones, 2
  // beats 2.5, and 6 is beyond the reach of 3. The winner is created after "Farther", so taking
  // the first live body found would fail as well.
  EnemyBody* dead = MakeBody({0, 0, 1}, "Dead");
  dead->isDead = true;
  MakeBody({2.5f, 0, 0}, "Farther");
  EnemyBody* nearest = MakeBody({0, 0, -2}, "Nearest");
  MakeBody({0, 0, 6}, "OutOfReach");
  EXPECT_EQ(player_->FindHost(), &nearest->transform());
}

TEST_F(PossessionTest, TheHostBiteTakesTheBodyAfterBothStages) {
  MakePlayer(2);
  EnemyBody* body = MakeBody({0, 0, 1}, "Thug");
  // Kept from before the bite, because the test later expects the player to hold this very weapon
  // object, not an equal one.
  auto* weapon = body->baseAttack.get();
  rt_->Frame();  // the body takes its catalogue numbers; the hunt starts the bite
  ASSERT_EQ(player_->target.get(), &body->transform());
  EXPECT_TRUE(player_->hasTargetHost);
  EXPECT_FALSE(player_->allowMove);
  EXPECT_FALSE(body->allowAtk) << "the victim does not hit back";
  // With the frame above this makes 30 frames, the full 0.5 s of growth. The scale is then near
  // its peak, and the state is still normal because the takeover belongs to the end of the second
  // stage.
  rt_->RunFrames(29);
  EXPECT_GT(player_->transform().localScale().x, 1.5f) << "grown toward twice its size";
  EXPECT_EQ(player_->playerState, PlayerState::normal);
  RunBite();

  EXPECT_EQ(player_->playerState, PlayerState::parasitic);
  EXPECT_NEAR(player_->transform().localScale().x, 1, 1e-3f);
  EXPECT_EQ(player_->currentHost.get(), body);
  EXPECT_EQ(player_->baseAttack.get(), weapon);
  EXPECT_TRUE(body->allowAtk);
  EXPECT_EQ(player_->rangeAtkparasitic, body->rangeAtk);
  EXPECT_EQ(player_->dmg, body->dmg);
  EXPECT_TRUE(body->visionRemoved);
  EXPECT_TRUE(body->parasitized);
  EXPECT_EQ(body->parasite, &player_->transform());
  // The body rides along as a child at local zero with its collider off, so moving the player
  // moves both.
  EXPECT_EQ(body->transform().parent(), &player_->transform());
  EXPECT_EQ(body->transform().localPosition(), Vector3::zero());
  EXPECT_FALSE(body->GetComponent<engine::Collider>()->enabled());
  EXPECT_TRUE(player_->allowMove);
  EXPECT_TRUE(player_->allowRotate);
  EXPECT_FALSE(player_->target);
  for (auto* r : player_->renderer->GetComponentsInChildren<engine::MeshRenderer>(true))
    EXPECT_FALSE(r->enabled()) << "the parasite is inside";
  EXPECT_EQ(Published(ObserverName::NEW_HOST), 1);
}

TEST_F(PossessionTest, NewHostIsPublishedAboveLevelOneOnly) {
  struct Case {
    int level;
    int want;
  };
  // Level 3 is left out because it is a boss level, where the bite takes no body and the state
  // would stay normal.
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{4, 1}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Tearing down first closes the world gtest has already set up, and the last SetUp is closed
    // by gtest's own TearDown, so the calls stay paired. Without the rebuild, the earlier player,
    // body and message count would leak into the next level's case.
    TearDown();
    SetUp();
    MakePlayer(c.level);
    MakeBody({0, 0, 1});
    rt_->Frame();
    RunBite();
    EXPECT_EQ(player_->playerState, PlayerState::parasitic);
    EXPECT_EQ(Published(ObserverName::NEW_HOST), c.want);
  }
}

TEST_F(PossessionTest, KillHostPopsTheParasiteOutAndTheBodyIsNeverTakenAgain) {
  MakePlayer(2);
  EnemyBody* body = MakeBody({0, 0, 1}, "Thug");
  rt_->Frame();
  RunBite();
  ASSERT_EQ(player_->playerState, PlayerState::parasitic);
  // Walk away with the host, then leave it.
  player_->transform().SetPosition({0, 0, 3});
  player_->KillHost();
  EXPECT_EQ(player_->playerState, PlayerState::normal);
  EXPECT_FALSE(player_->currentHost);
  EXPECT_FALSE(player_->hasTargetHost);
  EXPECT_EQ(Published(ObserverName::KILL_HOST), 1);
  EXPECT_EQ(body->transform().parent(), nullptr);
  EXPECT_TRUE(body->isDead);
  EXPECT_EQ(player_->animator.get(), player_->firstAnimator.get());
  for (auto* r : player_->renderer->GetComponentsInChildren<engine::MeshRenderer>(true))
    EXPECT_TRUE(r->enabled());
  // The scale drops to zero within the KillHost call itself, with no frame in between; the pop-out
  // then grows it back to one.
  EXPECT_EQ(player_->transform().localScale(), Vector3::zero());
  // 47 frames and another half second come to about 77, past the 60 that the one-second pop-out
  // needs.
  RunBite();
  RunSeconds(0.5f);
  EXPECT_NEAR(player_->transform().localScale().x, 1, 1e-3f) << "popped out in a second";
  // The last host's numbers stay until the next host.
  EXPECT_EQ(player_->rangeAtkparasitic, body->rangeAtk);

  // Even alive and in reach again, a body once taken is never chosen again.
  body->isDead = false;
  // The takeover had switched this collider off. With it on, the body alive and the distance zero,
  // only the earlier takeover is left to keep the hunt away.
  body->GetComponent<engine::Collider>()->SetEnabled(true);
  player_->transform().SetPosition(body->transform().position());
  rt_->RunFrames(60);
  EXPECT_FALSE(player_->target);
  EXPECT_FALSE(player_->hasTargetHost);
  EXPECT_EQ(player_->mindControll.size(), 1u);
}

TEST_F(PossessionTest, KillHostWithoutAHostStillResetsPublishesAndPopsOut) {
  MakePlayer(2);
  // Set by hand with no body in the scene, so KillHost has to clear the flag while currentHost is
  // empty.
  player_->hasTargetHost = true;
  player_->KillHost();
  EXPECT_FALSE(player_->hasTargetHost);
  EXPECT_EQ(player_->playerState, PlayerState::normal);
  EXPECT_EQ(Published(ObserverName::KILL_HOST), 1);
  EXPECT_EQ(player_->transform().localScale(), Vector3::zero());
  RunSeconds(1.05f);
  EXPECT_NEAR(player_->transform().localScale().x, 1, 1e-3f);
}

TEST_F(PossessionTest, TheBiteUsesCanAndGrowsWithoutASkillAttackAndNoScalingWithOne) {
  struct Case {
    MainSkill skill;
    const char* state;  // the skin animator's state the trigger leads to
    bool grows;
  };
  for (const Case c :
       {Case{MainSkill::Default, "Bite", true}, Case{MainSkill::Sword, "Attack", false}}) {
    SCOPED_TRACE(c.state);
    TearDown();
    SetUp();
    MakePlayer(2);
    if (c.skill != MainSkill::Default) {
      // The skill is chosen by sending a card through the observer, before the body exists, so the
      // very first bite already uses it.
      auto* card = engine::GameObject::Create("Card")->AddComponent<SelectSkillSlot>();
      card->skillType = c.skill;
      Observer::Instance().Notify(ObserverName::SELLECT_SKILL, card);
    }
    const SkillDataObject* record = controller_->characterDatabase->GetSkillDataObject(c.skill);
    EXPECT_EQ(player_->BiteSound(), c.grows ? controller_->soundDatabase->Bite : record->atkSound);
    MakeBody({0, 0, 1});
    rt_->RunFrames(3);
    // After three frames the animator may still be blending into the new state, so either the
    // current or the next state counts.
    EXPECT_TRUE(player_->animator->GetCurrentAnimatorStateInfo(0).IsName(c.state) ||
                player_->animator->GetNextAnimatorStateInfo(0).IsName(c.state));
    // 3 + 25 = 28 frames, just inside the 30 of growth, when a growing player is well over 1.5 and
    // the sword case must still be exactly one.
    rt_->RunFrames(25);
    if (c.grows)
      EXPECT_GT(player_->transform().localScale().x, 1.5f);
    else
      EXPECT_EQ(player_->transform().localScale(), Vector3::one());
    RunBite();
    EXPECT_EQ(player_->playerState, PlayerState::parasitic);
  }
}

TEST_F(PossessionTest, DeathDuringTheBiteCancelsIt) {
  MakePlayer(2);
  EnemyBody* body = MakeBody({0, 0, 1});
  // Ten frames is a third of the way through the growth, so the scale has already changed when
  // death comes. The 47 frames that follow would have been enough to finish the bite.
  rt_->RunFrames(10);
  player_->TakeDamage(int32_t(player_->hp));
  RunBite();
  EXPECT_EQ(player_->playerState, PlayerState::normal);
  EXPECT_FALSE(body->parasitized);
  EXPECT_EQ(player_->transform().localScale(), Vector3::one());
}

TEST_F(PossessionTest, OnABossLevelTheBiteTurnsAnEnemyIntoAnAlly) {
  MakePlayer(3);
  EnemyBody* body = MakeBody({0, 0, 1});
  rt_->Frame();
  EXPECT_TRUE(player_->isParasitic);
  EXPECT_FALSE(player_->allowMove);
  RunBite();
  EXPECT_EQ(body->controlledBy.get(), &player_->gameObject());
  EXPECT_TRUE(body->visionRemoved);
  EXPECT_FALSE(body->parasitized) << "no body is taken on a boss level";
  EXPECT_EQ(player_->playerState, PlayerState::normal);
  EXPECT_FALSE(player_->isParasitic);
  EXPECT_TRUE(player_->allowMove);
  EXPECT_EQ(Published(ObserverName::NEW_HOST), 0);
  // Two seconds is longer than the 1.75 s between bites on a boss, so a second bite would have had
  // time to land and add an entry.
  rt_->RunFrames(120);
  EXPECT_EQ(player_->mindControll.size(), 1u) << "an ally is not bitten again";
}

TEST_F(PossessionTest, TheBossIsBittenAgainAndAgainAtLeastOnePointSevenFiveSecondsApart) {
  MakePlayer(3);
  engine::GameObject* go = engine::GameObject::Create("Boss");
  go->transform().SetPosition({0, 0, 1});
  go->AddComponent<engine::CapsuleCollider>()->SetCenter({0, 1, 0});
  TestBoss* boss = go->AddComponent<TestBoss>();
  // Six seconds is 360 frames. Bites 105 frames apart leave room for hits at about 0, 105, 210 and
  // 315, so asking for three allows for a late start, and the loop below has at least two gaps to
  // compare.
  RunSeconds(6);
  ASSERT_GE(boss->hitFrames.size(), 3u);
  EXPECT_EQ(boss->lastDamage, player_->dmg);
  for (size_t i = 1; i < boss->hitFrames.size(); ++i)
    EXPECT_GE(boss->hitFrames[i] - boss->hitFrames[i - 1], 105) << "1.75 s at 60 frames";
  EXPECT_TRUE(player_->mindControll.empty()) << "the boss never enters the list";
  EXPECT_TRUE(player_->allowMove) << "the boss bite does not freeze the player";
}

}  // namespace
