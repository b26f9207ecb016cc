// The thug of level 1 as the game builds it (its template, the compiled map, the
// navigation mesh): a target that walks into its cone is seen, alerted, chased and hit;
// one that comes up behind it is never noticed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/core/data/character_database.h"
#include "game/core/data/sound_database.h"
#include "game/core/spawn_level_manager.h"
#include "tests/support/enemy_world.h"

using enemy_test::Quarry;
using engine::Vector3;

namespace {

struct LevelOne {
  LevelOne() {
    rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Level"));
    auto* game = engine::GameObject::Create("GameController")->AddComponent<GameController>();
    game->characterDatabase.record =
        rt.resources().LoadRecord<CharacterDatabase>(CharacterDatabase::kResourcePath);
    game->soundDatabase.record =
        rt.resources().LoadRecord<SoundDatabase>(SoundDatabase::kResourcePath);
    map = engine::Instantiate(*rt.resources().LoadTemplate(SpawnLevelManager::MapPath(1)));
    auto* surface =
        engine::GameObject::Create("Navigation")->AddComponent<engine::NavMeshSurface>();
    surface->cellSize = 0.5f;
    surface->BuildNavMesh();
    guard = Enemy::GetAll().empty() ? nullptr : Enemy::GetAll()[0];
    rt.logger().AddListener(
        [this](engine::LogLevel, const std::string& text) { lines.push_back(text); });
  }

  Quarry* Target(Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create("Player");
    go->SetTag("Player");
    go->SetLayer(engine::LayerMask::NameToLayer("Player"));
    go->transform().SetPosition(pos);
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, 0.45f, 0});
    capsule->SetRadius(0.3f);
    capsule->SetHeight(0.9f);
    go->AddComponent<VisionTarget>();
    return go->AddComponent<Quarry>();
  }

  std::vector<EnemyState> StatesFor(int frames) {
    std::vector<EnemyState> seen;
    for (int i = 0; i < frames; ++i) {
      rt.Frame();
      if (seen.empty() || seen.back() != guard->GetState()) seen.push_back(guard->GetState());
    }
    return seen;
  }

  engine::Runtime rt{testing_support::QuietOptions()};
  engine::GameObject* map = nullptr;
  Enemy* guard = nullptr;
  std::vector<std::string> lines;
};

}  // namespace

TEST(LevelOneGuard, ATargetWalkingIntoTheConeIsSeenAlertedChasedAndHit) {
  LevelOne level;
  ASSERT_NE(level.guard, nullptr);
  level.rt.Frame();
  // The thug faces up the screen (+z); the target steps in 6 units ahead of it.
  const Vector3 at = level.guard->transform().position() + level.guard->transform().forward() * 6;
  Quarry* target = level.Target(at);
  const std::vector<EnemyState> states = level.StatesFor(60 * 6);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0], EnemyState::Alert);
  EXPECT_EQ(states[1], EnemyState::Chase);
  EXPECT_GT(target->taken, 0) << "the thug should have reached and hit the target; at "
                              << Vector3::Distance(level.guard->transform().position(), at)
                              << " range " << level.guard->rangeAtk << " nav "
                              << level.guard->using_navmesh << " agent "
                              << (level.guard->agent ? level.guard->agent->enabled() : false)
                              << " onmesh " << (level.guard->agent ? level.guard->agent->isOnNavMesh() : false);
  EXPECT_NE(std::find(level.lines.begin(), level.lines.end(), "ATK"), level.lines.end());
}

TEST(LevelOneGuard, ATargetComingUpBehindIsNeverNoticed) {
  LevelOne level;
  ASSERT_NE(level.guard, nullptr);
  level.rt.Frame();
  engine::Transform& g = level.guard->transform();
  Quarry* target = level.Target(g.position() - g.forward() * 6);
  for (int i = 0; i < 60 * 3; ++i) {
    // Creeps up to just beyond touch range behind its back.
    const float d = std::max(1.3f, 6 - float(i) / 30);
    target->transform().SetPosition(g.position() - g.forward() * d);
    level.rt.Frame();
    ASSERT_EQ(level.guard->GetState(), EnemyState::Patrol) << "noticed at frame " << i;
  }
  EXPECT_EQ(target->taken, 0);
}
