// The boss, built from its real template in a walled-off arena with a navigation mesh: the
// two retreats and the pending rule, what it picks to fight, the three topics of its death
// in order, the victory dance two seconds of real time after the player's death (and none
// when the level is won first), the HUD's boss bar, and the fight itself.

#include "game/enemies/boss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/collider.h"
#include "game/ui/ui_manager.h"
#include "tests/support/enemy_world.h"

using enemy_test::Quarry;
using engine::Vector3;

namespace {

constexpr int kBossHp = 300;
constexpr int kBossGold = 150;

// The guards' yard with a boss record (U, 300 hit points) added to its catalogue, a
// navigation mesh, the game playing, and a recorder of the three topics a boss's death
// publishes.
class BossArena : public enemy_test::EnemyWorld {
 public:
  BossArena() {
    auto db = std::make_shared<CharacterDatabase>(*controller->characterDatabase);
    CharacterStatData boss;
    boss.characterType = CharacterType::U;
    boss.dmg = 40;
    boss.dps = 1.5f;
    boss.range = 0.3f;  // strikes within 3
    boss.hp = kBossHp;
    boss.goldReward = kBossGold;
    db->bossDatabases.push_back(boss);
    controller->characterDatabase.record = db;
    controller->gameState = GameState::PLAYING;
    auto* surface =
        engine::GameObject::Create("Navigation")->AddComponent<engine::NavMeshSurface>();
    surface->cellSize = 0.5f;
    surface->BuildNavMesh();

    for (const char* topic : {ObserverName::ENEMY_DIE, ObserverName::WIN, ObserverName::BOSS_DIE})
      Observer::Instance().AddObserver(
          topic, CallBackObserver::FromFunction([this, topic](const std::any& data) {
            topics.push_back(topic);
            payloads.push_back(data);
          }));
    rt.logger().AddListener(
        [this](engine::LogLevel, const std::string& text) { lines.push_back(text); });
  }

  // The Butcher's template at `pos`, facing down the arena, with the given waypoints. Its
  // set-up runs on the next frame.
  Boss* Butcher(Vector3 pos, const std::vector<Vector3>& waypoints = {}) {
    engine::GameObject* go = engine::Instantiate(*rt.resources().LoadTemplate("Bosses/Butcher"));
    go->transform().SetPosition(pos);
    go->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
    Boss* boss = go->GetComponent<Boss>();
    for (Vector3 w : waypoints) boss->movePath.emplace_back(Point(w));
    return boss;
  }

  // An ordinary guard; `ally` makes it one the player has bitten.
  Enemy* Guard(Vector3 pos, bool ally) {
    Enemy* enemy = EnemyWorld::Guard(ally ? "Ally" : "Guard", pos, false);
    if (ally) enemy->state = EnemyState::MindControl;
    return enemy;
  }

  void Seconds(float s) { rt.RunFrames(int64_t(s * 60 + 0.5f)); }
  template <class Fn>
  bool WithinSeconds(float limit, Fn&& done) {
    return RunUntil(std::forward<Fn>(done), int(limit * 60));
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }

  std::vector<std::string> topics;
  std::vector<std::any> payloads;
  std::vector<std::string> lines;
};

float FlatDistance(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

bool Retreating(const Boss* b) { return b->allowMovePath; }

// The retreat has run its course at `point`.
bool ArrivedAt(const Boss* b, Vector3 point) {
  return b->timeMove <= 0 &&
         FlatDistance(b->transform().position(), point) <= Boss::kArrivalDistance;
}

}  // namespace

TEST(BossSetUp, TakesItsBossRecordAndFillsTheHudBar) {
  BossArena a;
  auto* hud = engine::GameObject::Create("HUD")->AddComponent<UIManager>();
  hud->hpBoss = engine::GameObject::Create("BossBar")->AddComponent<HealthBar>();
  Boss* boss = a.Butcher({0, 0, 10});
  a.rt.Frame();
  EXPECT_FLOAT_EQ(boss->hp, kBossHp);
  EXPECT_FLOAT_EQ(boss->totalHp, kBossHp);
  EXPECT_EQ(boss->dmg, 40);
  EXPECT_FLOAT_EQ(boss->rangeAtk, 3);
  EXPECT_EQ(boss->goldReward, kBossGold);
  EXPECT_FLOAT_EQ(boss->baseAttack->atkCooldown, 1.5f);
  ASSERT_NE(boss->overrideController, nullptr);
  EXPECT_EQ(boss->animator->runtimeAnimatorController, boss->overrideController);
  ASSERT_EQ(boss->healthBar.get(), hud->hpBoss.get());
  EXPECT_FLOAT_EQ(hud->hpBoss->max(), kBossHp);
  boss->TakeDamage(40);
  EXPECT_FLOAT_EQ(hud->hpBoss->HP(), kBossHp - 40);
}

TEST(BossRetreat, ItRetreatsOnceBelowTwoThirdsAndOnceBelowOneThirdToItsWaypointsInOrder) {
  BossArena a;
  const Vector3 first{-8, 0, 10}, second{8, 0, 10};
  Boss* boss = a.Butcher({0, 0, 10}, {first, second});
  a.rt.Frame();

  boss->TakeDamage(50);  // 250: above 200
  EXPECT_FALSE(Retreating(boss));
  boss->TakeDamage(60);  // 190
  EXPECT_TRUE(boss->move1);
  EXPECT_FALSE(boss->move2);
  EXPECT_TRUE(Retreating(boss));
  EXPECT_FLOAT_EQ(boss->timeStateMove, Boss::kRetreatDelay);

  // It waits a second, then walks to the first waypoint; arriving ends the retreat.
  a.Seconds(0.9f);
  EXPECT_EQ(boss->currentIndexMove, -1);
  ASSERT_TRUE(a.WithinSeconds(8, [&] { return !Retreating(boss); }));
  EXPECT_EQ(boss->currentIndexMove, 0);
  EXPECT_LE(FlatDistance(boss->transform().position(), first), Boss::kArrivalDistance);

  boss->TakeDamage(40);  // 150: the first threshold again, no second retreat for it
  EXPECT_FALSE(Retreating(boss));
  EXPECT_FALSE(boss->move2);

  boss->TakeDamage(60);  // 90: below one third
  EXPECT_TRUE(boss->move2);
  EXPECT_TRUE(Retreating(boss));
  a.Seconds(1.1f);
  EXPECT_EQ(boss->currentIndexMove, 1);
  ASSERT_TRUE(a.WithinSeconds(10, [&] { return ArrivedAt(boss, second); }));

  boss->TakeDamage(10);
  boss->TakeDamage(10);
  EXPECT_FALSE(Retreating(boss)) << "two retreats at most";
  EXPECT_LE(boss->timeStateMove, 0) << "no retreat is on its way";
}

TEST(BossRetreat, AHitAcrossBothThresholdsStartsOnlyTheFirstAndTheSecondWaitsForArrival) {
  BossArena a;
  const Vector3 first{-8, 0, 10}, second{8, 0, 10};
  Boss* boss = a.Butcher({0, 0, 10}, {first, second});
  a.rt.Frame();

  boss->TakeDamage(250);  // 300 -> 50: below both
  EXPECT_TRUE(boss->move1);
  EXPECT_FALSE(boss->move2);

  a.Seconds(1.5f);  // on its way, not there yet: still pending
  ASSERT_TRUE(Retreating(boss));
  boss->TakeDamage(5);
  EXPECT_FALSE(boss->move2) << "a hit while a retreat is pending starts none";

  ASSERT_TRUE(a.WithinSeconds(8, [&] { return !Retreating(boss); }));
  EXPECT_LE(FlatDistance(boss->transform().position(), first), Boss::kArrivalDistance);
  EXPECT_FALSE(boss->move2) << "arriving alone starts nothing";
  boss->TakeDamage(5);
  EXPECT_TRUE(boss->move2);
  ASSERT_TRUE(a.WithinSeconds(3, [&] { return boss->currentIndexMove == 1; }));
}

TEST(BossRetreat, WithoutWaypointsItCountsDownButStaysPut) {
  BossArena a;
  Boss* boss = a.Butcher({0, 0, 10});
  boss->waitMove = 2;
  a.rt.Frame();
  const Vector3 start = boss->transform().position();
  boss->TakeDamage(110);
  a.Seconds(4);
  EXPECT_LE(boss->timeMove, 0);
  EXPECT_LT(FlatDistance(boss->transform().position(), start), 0.01f);
  // Nothing was reached, so the retreat stays pending: no second one.
  boss->TakeDamage(100);
  EXPECT_FALSE(boss->move2);
}

TEST(BossTargets, ItPicksTheNearestPlayerOrAllyAndLeavesOrdinaryGuardsAlone) {
  struct Case {
    const char* what;
    bool guardNear, allyMid, playerFar, playerDead;
    const char* expected;  // name of the pick, or "" for none
  };
  const Case cases[] = {
      {"a guard nearer than the player", true, false, true, false, "Player"},
      {"an ally nearer than the player", false, true, true, false, "Ally"},
      {"only a guard", true, false, false, false, ""},
      {"a dead player behind a guard", true, false, true, true, ""},
      {"a dead player behind an ally", false, true, true, true, "Ally"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BossArena a;
    Boss* boss = a.Butcher({0, 0, 0});
    a.controller->gameState = GameState::IDLE;  // it looks, but does not act
    if (c.guardNear) a.Guard({1.5f, 0, 0}, false);
    if (c.allyMid) a.Guard({0, 0, 3}, true);
    if (c.playerFar) a.Player({0, 0, 6})->isDead = c.playerDead;
    a.Player({0, 0, 14});  // beyond lookRadius (10): never picked
    a.rt.Frame();
    for (Enemy* e : Enemy::GetAll())
      if (e->gameObject().name() == "Ally") e->state = EnemyState::MindControl;
    engine::Transform* pick = boss->FindTargetAttack();
    EXPECT_EQ(pick ? pick->gameObject().name() : std::string(), c.expected);
  }
}

// The attack clip's event asks the boss to strike whenever the clip plays, which it does on
// as the boss breaks off: retreating, it strikes no one.
TEST(BossRetreat, BreakingOffItStrikesNoOneEvenWhenItsAttackClipAsks) {
  BossArena a;
  Boss* boss = a.Butcher({0, 0, 10}, {{-8, 0, 10}});
  Quarry* player = a.Player({0, 0, 8});
  ASSERT_TRUE(a.WithinSeconds(6, [&] { return player->taken > 0; })) << "it fights";
  boss->TakeDamage(110);  // 190: the first retreat
  ASSERT_TRUE(Retreating(boss));
  a.Seconds(0.5f);  // a blow already winding up still lands
  const int32_t before = player->taken;
  for (int i = 0; i < 4 && boss->timeMove > 0; ++i) {
    boss->Attack();  // the clip's event
    a.Seconds(0.5f);
  }
  EXPECT_EQ(player->taken, before);
}

TEST(BossFight, ItWalksToThePlayerAndStrikesOncePerCooldownOnlyWhilePlaying) {
  BossArena a;
  a.controller->gameState = GameState::IDLE;
  Boss* boss = a.Butcher({0, 0, 10});
  Quarry* player = a.Player({0, 0, 3});
  a.Seconds(1);
  EXPECT_EQ(a.Count("Boss Atk"), 0) << "idle: nothing";
  EXPECT_EQ(player->taken, 0);

  a.controller->gameState = GameState::PLAYING;
  ASSERT_TRUE(a.WithinSeconds(6, [&] { return a.Count("Boss Atk") > 0; }));
  EXPECT_LT(FlatDistance(boss->transform().position(), player->transform().position()),
            boss->rangeAtk);
  a.Seconds(3);
  // The boss tries every second (its own cooldown) and the cleaver swings when its own 1.5 s
  // cooldown is over, so every 2 s, landing 0.3 s after the swing.
  EXPECT_GE(player->taken, 2 * boss->dmg);
  EXPECT_LE(player->taken, 3 * boss->dmg);
}

TEST(BossDeath, TheKillingHitPublishesEnemyDieWinAndBossDieInThatOrderOnce) {
  BossArena a;
  Boss* boss = a.Butcher({2, 0, 10});
  a.rt.Frame();
  boss->TakeDamage(kBossHp - 1);
  EXPECT_TRUE(a.topics.empty());
  boss->TakeDamage(5);
  ASSERT_EQ(a.topics, (std::vector<std::string>{"ENEMY_DIE", "WIN", "BOSS_DIE"}));
  const auto dead = std::any_cast<EnemyDeadData>(a.payloads[0]);
  EXPECT_EQ(dead.goldReward, kBossGold);
  EXPECT_FLOAT_EQ(dead.pos.x, 2);
  EXPECT_TRUE(std::any_cast<bool>(a.payloads[1]));
  EXPECT_FALSE(a.payloads[2].has_value());
  EXPECT_TRUE(boss->isDead);
  EXPECT_FLOAT_EQ(boss->hp, 0);
  EXPECT_FALSE(boss->GetComponent<engine::Collider>()->enabled());

  boss->TakeDamage(5);
  a.Seconds(0.5f);
  EXPECT_EQ(a.topics.size(), 3u) << "a dead boss publishes nothing more";
}

TEST(BossVictory, TwoSecondsOfRealTimeAfterThePlayerDiesItDancesUnlessTheLevelWasWon) {
  struct Case {
    const char* what;
    float timeScale;
    bool wonAtOneSecond;
    bool dances;
  };
  const Case cases[] = {
      {"the player died and stayed dead", 1, false, true},
      {"the game clock slowed down", 0.25f, false, true},
      {"the level was won within the two seconds", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BossArena a;
    Boss* boss = a.Butcher({0, 0, 10});
    a.rt.Frame();
    engine::Time::SetTimeScale(c.timeScale);
    Observer::Instance().Notify(ObserverName::LOSES);
    a.Seconds(1);
    if (c.wonAtOneSecond)  // the HUD records the win
      engine::GameObject::Create("HUD")->AddComponent<UIManager>()->win = true;
    a.Seconds(0.95f);
    EXPECT_FALSE(boss->animator->GetCurrentAnimatorStateInfo(0).IsName("Victory"));
    a.Seconds(0.6f);
    const bool dancing = boss->animator->GetCurrentAnimatorStateInfo(0).IsName("Victory") ||
                         boss->animator->GetNextAnimatorStateInfo(0).IsName("Victory");
    EXPECT_EQ(dancing, c.dances);
    const engine::AnimationClipPtr clip = boss->overrideController->Get(Boss::kVictoryClip);
    if (c.dances) {
      ASSERT_NE(clip, nullptr);
      EXPECT_NE(std::find(boss->victoryAnims.begin(), boss->victoryAnims.end(), clip),
                boss->victoryAnims.end());
    } else {
      EXPECT_EQ(clip, nullptr);
    }
    engine::Time::SetTimeScale(1);
  }
}

TEST(BossVictory, ARevivedPlayerSendsItBackToIdle) {
  BossArena a;
  Boss* boss = a.Butcher({0, 0, 10});
  a.controller->gameState = GameState::IDLE;
  a.rt.Frame();
  Observer::Instance().Notify(ObserverName::LOSES);
  a.Seconds(2.5f);
  ASSERT_TRUE(boss->animator->GetCurrentAnimatorStateInfo(0).IsName("Victory"));
  Observer::Instance().Notify(ObserverName::REVIVE);
  a.Seconds(0.5f);
  EXPECT_TRUE(boss->animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST(BossHost, BeingTakenAsAHostChangesNothing) {
  BossArena a;
  Boss* boss = a.Butcher({0, 0, 10});
  a.rt.Frame();
  IHost* host = boss->gameObject().GetComponent<IHost>();
  ASSERT_NE(host, nullptr);
  host->OnChange(&a.Player({0, 0, 8})->transform());
  EXPECT_TRUE(boss->enabled());
  EXPECT_FALSE(boss->isDead);
  EXPECT_TRUE(a.topics.empty());
}
