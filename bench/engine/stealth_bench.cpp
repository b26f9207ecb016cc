// A stealth-shaped workload on the real systems: a 60 x 60 m level with 50 walls and its
// navigation mesh; N enemies patrol between random points on the mesh (a new path when one
// is reached); every frame each enemy tests a 60-degree, 15-unit vision cone toward a
// player circling the middle, and casts one ray against the walls when the player is
// inside the cone. 600 measured frames after a warm-up.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"

namespace {

using engine::Vector3;

constexpr int kWallLayer = 8;

struct Counters {
  int64_t rays = 0;
  int64_t sightings = 0;
  double perceptionSeconds = 0;  // cone tests and rays
  double raySeconds = 0;         // rays only
};

class Patroller final : public engine::Behaviour {
 public:
  engine::NavMeshAgent* agent = nullptr;
  engine::Transform* player = nullptr;
  engine::RandomSource* random = nullptr;
  Counters* counters = nullptr;

  void Update() override {
    if (!agent->hasPath() || agent->remainingDistance() < 0.5f) PickDestination();
    auto t0 = std::chrono::steady_clock::now();
    // The vision cone: 15 units, 60 degrees.
    Vector3 eye = transform().position() + Vector3{0, 1.5f, 0};
    Vector3 to = player->position() + Vector3{0, 1.0f, 0} - eye;
    float dist = to.magnitude();
    if (dist < 15.0f && Vector3::Angle(transform().forward(), to) < 30.0f) {
      ++counters->rays;
      engine::RaycastHit hit;
      auto r0 = std::chrono::steady_clock::now();
      if (!engine::Physics::Raycast(eye, to, hit, dist, 1 << kWallLayer)) ++counters->sightings;
      counters->raySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    }
    counters->perceptionSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

 private:
  void PickDestination() {
    for (int tries = 0; tries < 8; ++tries) {
      engine::NavMeshHit hit;
      Vector3 p{random->Range(-28.0f, 28.0f), 0, random->Range(-28.0f, 28.0f)};
      if (engine::NavMesh::SamplePosition(p, hit, 2.0f, engine::NavMesh::AllAreas) && agent->SetDestination(hit.position))
        return;
    }
  }
};

class Circler final : public engine::Behaviour {
 public:
  void Update() override {
    float a = engine::Time::time() * 0.5f;
    transform().SetPosition({std::cos(a) * 10.0f, 0, std::sin(a) * 10.0f});
  }
};

void AddWall(Vector3 center, Vector3 size, int layer) {
  auto* go = engine::GameObject::Create("Wall");
  go->SetLayer(layer);
  go->transform().SetPosition(center);
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
}

void BM_StealthWorkload(benchmark::State& state) {
  const int n = int(state.range(0));
  engine::RuntimeOptions opts;
  opts.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  opts.console = false;
  opts.seed = 11;
  engine::Runtime rt(opts);
  engine::RandomSource random(5);
  AddWall({0, -0.5f, 0}, {60, 1, 60}, 0);
  for (int i = 0; i < 50; ++i) {
    bool alongX = random.Chance(0.5f);
    Vector3 size = alongX ? Vector3{random.Range(3.0f, 8.0f), 2.5f, 0.5f} : Vector3{0.5f, 2.5f, random.Range(3.0f, 8.0f)};
    AddWall({random.Range(-26.0f, 26.0f), 1.25f, random.Range(-26.0f, 26.0f)}, size, kWallLayer);
  }
  engine::GameObject::Create("Surface")->AddComponent<engine::NavMeshSurface>()->BuildNavMesh();
  auto* player = engine::GameObject::Create("Player");
  player->AddComponent<Circler>();
  Counters counters;
  for (int i = 0; i < n; ++i) {
    engine::NavMeshHit hit;
    Vector3 p{random.Range(-28.0f, 28.0f), 0, random.Range(-28.0f, 28.0f)};
    if (!engine::NavMesh::SamplePosition(p, hit, 3.0f, engine::NavMesh::AllAreas)) {
      --i;
      continue;
    }
    auto* go = engine::GameObject::Create("Enemy");
    go->transform().SetPosition(hit.position);
    auto* patrol = go->AddComponent<Patroller>();
    patrol->agent = go->AddComponent<engine::NavMeshAgent>();
    patrol->agent->speed = 2.0f;
    patrol->player = &player->transform();
    patrol->random = &random;
    patrol->counters = &counters;
  }
  rt.RunFrames(120);  // warm-up: everyone has a path

  double frameSeconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    counters = {};
    auto t0 = std::chrono::steady_clock::now();
    rt.RunFrames(600);
    frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    frames += 600;
  }
  state.counters["ms_per_frame"] = frameSeconds / double(frames) * 1e3;
  state.counters["rays_per_frame"] = double(counters.rays) / 600.0;
  state.counters["us_per_ray"] = counters.rays ? counters.raySeconds / double(counters.rays) * 1e6 : 0;
  state.counters["perception_ms_per_frame"] = counters.perceptionSeconds / 600.0 * 1e3;
}
BENCHMARK(BM_StealthWorkload)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
