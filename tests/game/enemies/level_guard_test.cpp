// The guards as the game builds them (their templates, animator and attack clip included,
// on a navigation mesh). The thug of level 1 on its compiled map: a target that walks into
// its cone is seen, alerted, chased and hit; one that comes up behind it is never noticed.
// Every guard kind, for or against the player: the weapon's cooldown bounds its blows.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/combat/base_attack.h"
#include "game/core/data/character_database.h"
#include "game/core/data/sound_database.h"
#include "game/core/spawn_level_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/support/enemy_world.h"

using enemy_test::Quarry;
using engine::Vector3;

namespace {

// Stands still and writes down when each blow lands.
class Victim : public Quarry {
 public:
  std::vector<float> hitTimes;
  void TakeDamage(int32_t damage) override {
    Quarry::TakeDamage(damage);
    hitTimes.push_back(engine::Time::time());
  }
};

// A scene with the game's own catalogues; what stands in it is up to the test.
struct ContentWorld {
  ContentWorld() {
    rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Level"));
    auto* game = engine::GameObject::Create("GameController")->AddComponent<GameController>();
    game->characterDatabase.record =
        rt.resources().LoadRecord<CharacterDatabase>(CharacterDatabase::kResourcePath);
    game->soundDatabase.record =
        rt.resources().LoadRecord<SoundDatabase>(SoundDatabase::kResourcePath);
  }

  // The navigation mesh over everything built so far.
  void BuildNavigation() {
    auto* surface =
        engine::GameObject::Create("Navigation")->AddComponent<engine::NavMeshSurface>();
    surface->cellSize = 0.5f;
    surface->BuildNavMesh();
  }

  // A character the size of the parasite. `tag` is its side, which decides whose bullets
  // pass through it; `seen` makes it something the guards look for.
  Victim* Target(Vector3 pos, const char* tag = "Player", bool seen = true) {
    engine::GameObject* go = engine::GameObject::Create(tag);
    go->SetTag(tag);
    go->SetLayer(engine::LayerMask::NameToLayer("Player"));
    go->transform().SetPosition(pos);
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, 0.45f, 0});
    capsule->SetRadius(0.3f);
    capsule->SetHeight(0.9f);
    if (seen) go->AddComponent<VisionTarget>();
    return go->AddComponent<Victim>();
  }

  engine::Runtime rt{testing_support::QuietOptions()};
};

struct LevelOne : ContentWorld {
  LevelOne() {
    map = engine::Instantiate(*rt.resources().LoadTemplate(SpawnLevelManager::MapPath(1)));
    BuildNavigation();
    guard = Enemy::GetAll().empty() ? nullptr : Enemy::GetAll()[0];
    rt.logger().AddListener(
        [this](engine::LogLevel, const std::string& text) { lines.push_back(text); });
  }

  std::vector<EnemyState> StatesFor(int frames) {
    std::vector<EnemyState> seen;
    for (int i = 0; i < frames; ++i) {
      rt.Frame();
      if (seen.empty() || seen.back() != guard->GetState()) seen.push_back(guard->GetState());
    }
    return seen;
  }

  engine::GameObject* map = nullptr;
  Enemy* guard = nullptr;
  std::vector<std::string> lines;
};

// An open floor with the navigation mesh over it.
struct Yard : ContentWorld {
  Yard() {
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->SetLayer(engine::LayerMask::NameToLayer("Ground"));
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({40, 1, 40});
    BuildNavigation();
  }

  Enemy* Spawn(const std::string& model, Vector3 pos) {
    engine::GameObject* go = engine::Instantiate(*rt.resources().LoadTemplate("Enemies/" + model),
                                                 pos, engine::Quaternion::identity());
    return go->GetComponent<Enemy>();
  }
};

}  // namespace

TEST(LevelOneGuard, ATargetWalkingIntoTheConeIsSeenAlertedChasedAndHit) {
  LevelOne level;
  ASSERT_NE(level.guard, nullptr);
  level.rt.Frame();
  // The thug faces up the screen (+z); the target steps in 6 units ahead of it.
  const Vector3 at = level.guard->transform().position() + level.guard->transform().forward() * 6;
  Victim* target = level.Target(at);
  const std::vector<EnemyState> states = level.StatesFor(60 * 6);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0], EnemyState::Alert);
  EXPECT_EQ(states[1], EnemyState::Chase);
  EXPECT_GT(target->taken, 0) << "the thug should have reached and hit the target; at "
                              << Vector3::Distance(level.guard->transform().position(), at)
                              << " range " << level.guard->rangeAtk << " nav "
                              << level.guard->using_navmesh << " agent "
                              << (level.guard->agent ? level.guard->agent->enabled() : false)
                              << " onmesh "
                              << (level.guard->agent ? level.guard->agent->isOnNavMesh() : false);
  EXPECT_NE(std::find(level.lines.begin(), level.lines.end(), "ATK"), level.lines.end());
}

TEST(LevelOneGuard, ATargetComingUpBehindIsNeverNoticed) {
  LevelOne level;
  ASSERT_NE(level.guard, nullptr);
  level.rt.Frame();
  engine::Transform& g = level.guard->transform();
  Victim* target = level.Target(g.position() - g.forward() * 6);
  for (int i = 0; i < 60 * 3; ++i) {
    // Creeps up to just beyond touch range behind its back.
    const float d = std::max(1.3f, 6 - float(i) / 30);
    target->transform().SetPosition(g.position() - g.forward() * d);
    level.rt.Frame();
    ASSERT_EQ(level.guard->GetState(), EnemyState::Patrol) << "noticed at frame " << i;
  }
  EXPECT_EQ(target->taken, 0);
}

namespace {

// Blows landed in the `seconds` that follow the first one (the first included).
int HitsInWindow(const std::vector<float>& times, float seconds) {
  if (times.empty()) return 0;
  int n = 0;
  for (float t : times) n += t - times.front() < seconds;
  return n;
}

enum class Side { Guard, Ally };

struct RateCase {
  const char* model;
  Side side;
};
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.model << (c.side == Side::Guard ? " against the player" : " for the player");
}

class GuardAttackRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(GuardAttackRate, NoMoreBlowsThanTheCooldownAllows) {
  Yard yard;
  Enemy* guard = yard.Spawn(GetParam().model, {0, 0, 0});
  ASSERT_NE(guard, nullptr);
  yard.rt.Frame();  // set-up
  if (GetParam().side == Side::Ally) {
    Victim* owner = yard.Target({0, 0, -3}, "Player", false);
    guard->OnControlled(&owner->gameObject());
  }
  // The player when it guards, the boss when it fights for the player.
  Victim* victim = yard.Target({0, 0, 1.5f}, GetParam().side == Side::Guard ? "Player" : "Boss");
  ASSERT_NE(guard->baseAttack.get(), nullptr);
  const float cooldown = guard->baseAttack->atkCooldown;
  ASSERT_GT(cooldown, 0);

  constexpr float kWindow = 6;
  yard.rt.RunFrames(60 * 10);
  ASSERT_FALSE(victim->hitTimes.empty()) << "it never hit";
  const int hits = HitsInWindow(victim->hitTimes, kWindow);
  EXPECT_LE(hits, int(std::ceil(kWindow / cooldown)) + 1)
      << hits << " blows in " << kWindow << " s with a cooldown of " << cooldown << " s";
  EXPECT_GE(hits, int(kWindow / cooldown) - 1) << "it keeps hitting once a cooldown is over";
}

INSTANTIATE_TEST_SUITE_P(
    Sides, GuardAttackRate,
    ::testing::Values(RateCase{"Thug", Side::Guard}, RateCase{"Thug", Side::Ally},
                      RateCase{"Brute", Side::Guard}, RateCase{"Brute", Side::Ally},
                      RateCase{"Guard", Side::Guard}, RateCase{"Guard", Side::Ally},
                      RateCase{"Shotgunner", Side::Guard}, RateCase{"Sniper", Side::Guard}),
    [](const auto& tested) {
      return std::string(tested.param.model) +
             (tested.param.side == Side::Guard ? "AgainstThePlayer" : "ForThePlayer");
    });

}  // namespace

namespace {

enum class Halt { OwnerDies, LevelWon };

struct HaltCase {
  const char* name;
  Halt halt;
};
void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }

class HaltedAlly : public ::testing::TestWithParam<HaltCase> {};

// The attack clip loops on after the guard stops, and its event asks the guard to strike.
TEST_P(HaltedAlly, StrikesNoMoreOnceItHasStopped) {
  Yard yard;
  Enemy* ally = yard.Spawn("Thug", {0, 0, 0});
  yard.rt.Frame();
  Victim* owner = yard.Target({0, 0, -3}, "Player", false);
  ally->OnControlled(&owner->gameObject());
  Victim* boss = yard.Target({0, 0, 1.5f}, "Boss");
  ASSERT_TRUE([&] {
    for (int i = 0; i < 60 * 5 && boss->hitTimes.size() < 2; ++i) yard.rt.Frame();
    return boss->hitTimes.size() == 2;
  }()) << "the ally fights";
  if (GetParam().halt == Halt::OwnerDies)
    owner->isDead = true;
  else
    engine::GameObject::Create("HUD")->AddComponent<UIManager>()->win = true;  // the HUD's win
  // A blow already winding up still lands.
  yard.rt.RunFrames(20);
  const size_t landed = boss->hitTimes.size();
  yard.rt.RunFrames(60 * 5);
  EXPECT_EQ(boss->hitTimes.size(), landed);
}

INSTANTIATE_TEST_SUITE_P(Halts, HaltedAlly,
                         ::testing::Values(HaltCase{"OwnerDies", Halt::OwnerDies},
                                           HaltCase{"LevelWon", Halt::LevelWon}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

// An ally that has lost its quarry follows its owner, who is then its last target, and the
// attack clip's event still asks it to strike: it strikes no one, least of all its owner.
// (A melee blow shows it here; a beam, which hurts whatever it is aimed at, needs the
// level's spawner.)
TEST(AllyWithoutQuarry, NeverStrikesItsOwner) {
  Yard yard;
  Enemy* ally = yard.Spawn("Thug", {0, 0, 0});
  ASSERT_NE(ally, nullptr);
  yard.rt.Frame();
  Victim* owner = yard.Target({0, 0, -3}, "Player", false);
  ally->OnControlled(&owner->gameObject());
  yard.rt.RunFrames(30);  // it walks after its owner
  ASSERT_EQ(ally->last_target.get(), &owner->transform());
  for (int i = 0; i < 4; ++i) {
    ally->Attack();  // the clip's event
    yard.rt.RunFrames(60);
  }
  EXPECT_EQ(owner->taken, 0);
}
