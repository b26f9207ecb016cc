// The guards' logic frame on the level with the most of them: every guard patrolling with
// its vision and cone, a visible target standing at the player's start. Reported: the
// whole frame (physics, navigation, animation and every guard's logic), and the same
// frame's guard rays replayed straight through the physics world, in the same run.
// Goal: the frame within 3x the replayed rays and within 0.5 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/character_database.h"
#include "game/core/game_controller.h"
#include "game/core/spawn_level_manager.h"
#include "game/enemies/enemy.h"
#include "game/enemies/ray_probe.h"
#include "game/enemies/vision_target.h"

namespace {

namespace fs = std::filesystem;

engine::RuntimeOptions BenchOptions() {
  engine::RuntimeOptions o;
  o.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) o.generatedContentDirs = {(exe.parent_path().parent_path() / "content").string()};
  o.console = false;
  return o;
}

void BM_EnemiesFrame_LargestLevel(benchmark::State& state) {
  engine::Runtime rt(BenchOptions());
  rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Bench"));
  auto* game = engine::GameObject::Create("GameController")->AddComponent<GameController>();
  game->characterDatabase.record =
      rt.resources().LoadRecord<CharacterDatabase>(CharacterDatabase::kResourcePath);

  // The level with the most guards.
  int level = 0;
  size_t most = 0;
  for (int n = 1; rt.resources().Exists(SpawnLevelManager::MapPath(n)); ++n) {
    engine::TemplatePtr t = rt.resources().LoadTemplate(SpawnLevelManager::MapPath(n));
    engine::GameObject* root = t ? engine::Instantiate(*t) : nullptr;
    if (!root) continue;
    if (Enemy::GetAll().size() > most) most = Enemy::GetAll().size(), level = n;
    engine::Destroy(root);
    rt.Flush();
  }
  if (level == 0) {
    state.SkipWithError("no compiled level maps (build the level_maps target)");
    return;
  }
  engine::GameObject* map =
      engine::Instantiate(*rt.resources().LoadTemplate(SpawnLevelManager::MapPath(level)));
  auto* surface = engine::GameObject::Create("Navigation")->AddComponent<engine::NavMeshSurface>();
  surface->cellSize = 0.5f;
  surface->BuildNavMesh();
  engine::GameObject* player = engine::GameObject::Create("Player");
  player->SetTag("Player");
  if (engine::Transform* start = map->transform().Find("PlayerStart"))
    player->transform().SetPosition(start->position());
  player->AddComponent<engine::CapsuleCollider>();
  player->AddComponent<VisionTarget>();
  for (int i = 0; i < 120; ++i) rt.Frame();  // set-up, first paths, cones built

  std::vector<enemy_rays::Ray> rays;
  double frameNs = 0, replayNs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    rays.clear();
    enemy_rays::StartRecording(&rays);
    auto t0 = std::chrono::steady_clock::now();
    rt.Frame();
    auto t1 = std::chrono::steady_clock::now();
    enemy_rays::StopRecording();
    engine::RaycastHit hit;
    int hits = 0;
    for (const enemy_rays::Ray& r : rays)
      hits += engine::Physics::Raycast(r.origin, r.direction, hit, r.length, r.mask) ? 1 : 0;
    auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(hits);
    frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    replayNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    ++frames;
  }
  const double frameUs = frameNs / double(frames) / 1000,
               replayUs = replayNs / double(frames) / 1000;
  state.counters["level"] = level;
  state.counters["guards"] = double(most);
  state.counters["frame_us"] = frameUs;
  state.counters["rays"] = double(rays.size());
  state.counters["replay_us"] = replayUs;
  state.counters["x_replay"] = replayUs > 0 ? frameUs / replayUs : 0;
}
BENCHMARK(BM_EnemiesFrame_LargestLevel)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
