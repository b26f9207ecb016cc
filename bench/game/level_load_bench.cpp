// What a level start costs: placing the largest level map and building its navigation
// mesh (the two synchronous steps of the level loader), and the whole Main scene load with
// that level. The split between instantiating and the mesh build is reported as counters.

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
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/spawn_level_manager.h"

namespace {

namespace fs = std::filesystem;

engine::RuntimeOptions BenchOptions() {
  engine::RuntimeOptions o;
  o.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  // The compiled maps sit in <build>/content; this binary is <build>/bench/parasite_bench.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) o.generatedContentDirs = {(exe.parent_path().parent_path() / "content").string()};
  o.console = false;
  return o;
}

int CountObjects(const engine::GameObject& root) {
  int n = 0;
  root.VisitSubtree(true, [&](const engine::GameObject&) {
    ++n;
    return false;
  });
  return n;
}

// The level whose map has the most objects (the most to build and to mesh).
int LargestLevel(engine::Runtime& rt, int& objects) {
  int best = 0;
  objects = 0;
  for (int level = 1; rt.resources().Exists(SpawnLevelManager::MapPath(level)); ++level) {
    engine::TemplatePtr t = rt.resources().LoadTemplate(SpawnLevelManager::MapPath(level));
    if (!t) continue;
    engine::GameObject* root = engine::Instantiate(*t);
    int n = CountObjects(*root);
    if (n > objects) objects = n, best = level;
    engine::Destroy(root);
    rt.Flush();
  }
  return best;
}

void BM_LevelLoad_LargestMap(benchmark::State& state) {
  engine::Runtime rt(BenchOptions());
  engine::Scene& scene = rt.scenes().CreateScene("Bench");
  rt.scenes().SetActiveScene(&scene);
  int objects = 0;
  const int level = LargestLevel(rt, objects);
  if (level == 0) {
    state.SkipWithError("no compiled level maps (build the level_maps target)");
    return;
  }
  engine::TemplatePtr map = rt.resources().LoadTemplate(SpawnLevelManager::MapPath(level));
  auto* surface = engine::GameObject::Create("Navigation")->AddComponent<engine::NavMeshSurface>();
  // The argument is the voxel size in centimetres: 25 is the surface's default, 50 what the
  // Main scene uses (the maps' 2-unit grid and the agents' half-metre radius fall on it;
  // goal: instantiate + navmesh within 30 ms).
  surface->cellSize = float(state.range(0)) / 100.0f;

  double instantiateNs = 0, navNs = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    engine::GameObject* root = engine::Instantiate(*map, map->rootPosition(), map->rootRotation());
    auto t1 = std::chrono::steady_clock::now();
    surface->BuildNavMesh();
    auto t2 = std::chrono::steady_clock::now();
    instantiateNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    navNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    ++rounds;
    state.PauseTiming();
    engine::Destroy(root);
    rt.Flush();
    state.ResumeTiming();
  }
  state.counters["level"] = level;
  state.counters["cell_cm"] = double(state.range(0));
  state.counters["objects"] = objects;
  state.counters["nav_polygons"] = surface->lastBuild().polygons;
  state.counters["instantiate_ms"] = instantiateNs / double(rounds) / 1e6;
  state.counters["navmesh_ms"] = navNs / double(rounds) / 1e6;
  state.counters["navmesh_share"] = navNs / (instantiateNs + navNs);
}
BENCHMARK(BM_LevelLoad_LargestMap)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

// One attempt as the player sees it: the Main scene replaced by a fresh copy of itself,
// which brings the controller's duplicate, the loader, the map and the mesh.
void BM_LevelLoad_MainSceneWithLargestMap(benchmark::State& state) {
  engine::Runtime rt(BenchOptions());
  int objects = 0;
  {
    engine::Scene& scratch = rt.scenes().CreateScene("Scratch");
    rt.scenes().SetActiveScene(&scratch);
  }
  const int level = LargestLevel(rt, objects);
  if (level == 0) {
    state.SkipWithError("no compiled level maps (build the level_maps target)");
    return;
  }
  DataManager::CurrentLevel(level);
  rt.scenes().LoadScene("Main");
  rt.Frame();
  for (auto _ : state) {
    rt.scenes().LoadScene("Main");
    benchmark::ClobberMemory();
  }
  state.counters["level"] = level;
}
BENCHMARK(BM_LevelLoad_MainSceneWithLargestMap)->Unit(benchmark::kMillisecond);

}  // namespace
