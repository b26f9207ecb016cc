// Navigation costs on a level of the game's size: building the mesh, planning paths, and
// moving agents. Figures are for one core; the goal for the build is under 30 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/box_collider.h"

namespace {

using engine::Vector3;

engine::RuntimeOptions QuietRuntime() {
  engine::RuntimeOptions o;
  o.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  o.console = false;
  return o;
}

void AddBox(const std::string& name, Vector3 center, Vector3 size) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform().SetPosition(center);
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
}

// A 60 x 60 m floor with 50 box obstacles (1-4 m wide, 1-3 m high), the same each run.
engine::NavMeshSurface* BuildLevel() {
  AddBox("Floor", {0, -0.5f, 0}, {60, 1, 60});
  engine::RandomSource random(7);
  for (int i = 0; i < 50; ++i) {
    const Vector3 size{random.Range(1.0f, 4.0f), random.Range(1.0f, 3.0f),
                       random.Range(1.0f, 4.0f)};
    const Vector3 at{random.Range(-27.0f, 27.0f), size.y * 0.5f, random.Range(-27.0f, 27.0f)};
    AddBox("Crate" + std::to_string(i), at, size);
  }
  auto* surface = engine::GameObject::Create("NavSurface")->AddComponent<engine::NavMeshSurface>();
  surface->cellSize = 0.25f;
  return surface;
}

// Points on the mesh, spread over the level.
std::vector<Vector3> MeshPoints(int count, uint64_t seed) {
  engine::RandomSource random(seed);
  std::vector<Vector3> points;
  while (int(points.size()) < count) {
    engine::NavMeshHit hit;
    const Vector3 p{random.Range(-29.0f, 29.0f), 0, random.Range(-29.0f, 29.0f)};
    if (engine::NavMesh::SamplePosition(p, hit, 1.0f, engine::NavMesh::AllAreas))
      points.push_back(hit.position);
  }
  return points;
}

void BM_NavBuild60x60(benchmark::State& state) {
  engine::Runtime rt(QuietRuntime());
  engine::NavMeshSurface* surface = BuildLevel();
  for (auto _ : state) surface->BuildNavMesh();
  state.counters["polygons"] = surface->lastBuild().polygons;
  state.counters["input_triangles"] = surface->lastBuild().inputTriangles;
  state.counters["grid_cells"] =
      double(surface->lastBuild().gridWidth) * double(surface->lastBuild().gridHeight);
}
BENCHMARK(BM_NavBuild60x60)->Unit(benchmark::kMillisecond);

// Both ends put on the mesh, the polygon search, then the string-pulled corners.
void BM_NavCalculatePath(benchmark::State& state) {
  engine::Runtime rt(QuietRuntime());
  BuildLevel()->BuildNavMesh();
  const std::vector<Vector3> points = MeshPoints(256, 11);
  engine::NavMeshPath path;
  size_t i = 0;
  int64_t corners = 0;
  for (auto _ : state) {
    const Vector3& a = points[i % points.size()];
    const Vector3& b = points[(i * 7 + 3) % points.size()];
    benchmark::DoNotOptimize(engine::NavMesh::CalculatePath(a, b, engine::NavMesh::AllAreas, path));
    corners += int64_t(path.corners.size());
    ++i;
  }
  state.counters["corners_per_path"] = double(corners) / double(state.iterations());
}
BENCHMARK(BM_NavCalculatePath)->Unit(benchmark::kMicrosecond);

// One navigation step of N agents crossing the level (re-targeted when they arrive,
// outside the timing), as the frame runs it. Returns microseconds per agent and step.
double StepMicrosPerAgent(int n, int64_t steps, benchmark::State* state) {
  engine::Runtime rt(QuietRuntime());
  BuildLevel()->BuildNavMesh();
  const std::vector<Vector3> starts = MeshPoints(n, 21);
  const std::vector<Vector3> goals = MeshPoints(512, 23);
  std::vector<engine::NavMeshAgent*> agents;
  for (int k = 0; k < n; ++k) {
    engine::GameObject* go = engine::GameObject::Create("Agent" + std::to_string(k));
    go->transform().SetPosition(starts[size_t(k)]);
    agents.push_back(go->AddComponent<engine::NavMeshAgent>());
    agents.back()->SetDestination(goals[size_t(k) % goals.size()]);
  }
  rt.Frame();  // a frame sets the frame time the steps below use
  size_t next = 0;
  double ns = 0;
  auto step = [&](int64_t done) {
    if (done % 60 == 0) {
      if (state) state->PauseTiming();
      for (engine::NavMeshAgent* a : agents)
        if (!a->hasPath()) a->SetDestination(goals[next++ % goals.size()]);
      if (state) state->ResumeTiming();
    }
    const auto t0 = std::chrono::steady_clock::now();
    rt.RunFrameStep(engine::FrameStep::Navigation);
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  };
  int64_t done = 0;
  if (state)
    for (auto _ : *state) step(done++);
  else
    while (done < steps) step(done++);
  return ns / double(done) / double(n) / 1000.0;
}

void BM_NavAgentsStep(benchmark::State& state) {
  state.counters["us_per_agent"] = StepMicrosPerAgent(int(state.range(0)), 0, &state);
}
BENCHMARK(BM_NavAgentsStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The cost per agent at 100 and at 1000 agents from one run (goal: within 1.5 times);
// 600 steps of each.
void BM_NavAgentsScaling(benchmark::State& state) {
  double per100 = 0, per1000 = 0;
  for (auto _ : state) {
    per100 = StepMicrosPerAgent(100, 600, nullptr);
    per1000 = StepMicrosPerAgent(1000, 600, nullptr);
  }
  state.counters["us_per_agent_100"] = per100;
  state.counters["us_per_agent_1000"] = per1000;
  state.counters["per_agent_growth"] = per1000 / per100;
}
BENCHMARK(BM_NavAgentsScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
