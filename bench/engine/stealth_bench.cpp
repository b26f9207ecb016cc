// A stealth-shaped workload on the real systems: a 60 x 60 m level with 50 walls and its
// navigation mesh; N enemies patrol; every frame each enemy tests a 60-degree, 15-unit
// vision cone toward a player circling the middle, and casts one ray against the walls when
// the player is inside the cone. 600 measured frames after a warm-up.
//
// Two ways to patrol:
// - steering: a NavMeshAgent each, between random points on the mesh (a new path when one
//   is reached), kept apart from the others;
// - polyline: what a headless peer engine measured on its simpler version of this workload
//   (1.15-1.41 ms a frame at N = 1000): each enemy walks a path polyline planned once at the
//   start, back and forth in straight lines, with no steering.
// BM_StealthGoals measures both and reports them against their goals in one line.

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
  int64_t perceptions = 0;
  double perceptionSeconds = 0;  // cone tests and rays
  double raySeconds = 0;         // rays only
};

// Reading the clock twice for every enemy and frame would cost as much as the cone tests
// it times and weigh on the frame the workload measures: one perception in this many is
// timed, and the sum scaled up. Rays, far fewer, are each timed.
constexpr int64_t kPerceptionSample = 16;

// The vision cone (15 units, 60 degrees) and, when the player is inside it, one ray
// against the walls.
void Perceive(const engine::Transform& self, const engine::Transform& player, Counters& counters) {
  const bool timed = counters.perceptions++ % kPerceptionSample == 0;
  std::chrono::steady_clock::time_point t0;
  if (timed) t0 = std::chrono::steady_clock::now();
  Vector3 eye = self.position() + Vector3{0, 1.5f, 0};
  Vector3 to = player.position() + Vector3{0, 1.0f, 0} - eye;
  float dist = to.magnitude();
  if (dist < 15.0f && Vector3::Angle(self.forward(), to) < 30.0f) {
    ++counters.rays;
    engine::RaycastHit hit;
    auto r0 = std::chrono::steady_clock::now();
    if (!engine::Physics::Raycast(eye, to, hit, dist, 1 << kWallLayer)) ++counters.sightings;
    counters.raySeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
  }
  if (timed)
    counters.perceptionSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() *
        double(kPerceptionSample);
}

class Patroller final : public engine::Behaviour {
 public:
  engine::NavMeshAgent* agent = nullptr;
  engine::Transform* player = nullptr;
  engine::RandomSource* random = nullptr;
  Counters* counters = nullptr;

  void Update() override {
    if (!agent->hasPath() || agent->remainingDistance() < 0.5f) PickDestination();
    Perceive(transform(), *player, *counters);
  }

 private:
  void PickDestination() {
    for (int tries = 0; tries < 8; ++tries) {
      engine::NavMeshHit hit;
      Vector3 p{random->Range(-28.0f, 28.0f), 0, random->Range(-28.0f, 28.0f)};
      if (engine::NavMesh::SamplePosition(p, hit, 2.0f, engine::NavMesh::AllAreas) &&
          agent->SetDestination(hit.position))
        return;
    }
  }
};

// Walks a fixed polyline back and forth at `speed`, facing along the current leg.
class PolylineWalker final : public engine::Behaviour {
 public:
  std::vector<Vector3> points;
  float speed = 2.0f;
  engine::Transform* player = nullptr;
  Counters* counters = nullptr;

  void Update() override {
    float step = speed * engine::Time::deltaTime();
    Vector3 at = transform().position();
    bool turned = false;
    while (step > 0 && points.size() >= 2) {
      const Vector3 to = points[size_t(next_)] - at;
      const float left = to.magnitude();
      if (left > step) {
        at += to * (step / left);
        break;
      }
      at = points[size_t(next_)];
      step -= left;
      if (next_ == 0 || next_ == int(points.size()) - 1) dir_ = -dir_;
      next_ += dir_;
      turned = true;
    }
    transform().SetPosition(at);
    if (turned || !faced_) {
      Vector3 leg = points[size_t(next_)] - at;
      leg.y = 0;
      if (leg.sqrMagnitude() > 1e-6f) transform().SetForward(leg.normalized());
      faced_ = true;
    }
    Perceive(transform(), *player, *counters);
  }

 private:
  int next_ = 1;
  int dir_ = 1;
  bool faced_ = false;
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

enum class Patrol { Steering, Polyline };

struct StealthRun {
  double msPerFrame = 0;
  Counters counters;
};

// Builds the level with `n` enemies patrolling one way, warms up, and runs 600 frames.
StealthRun RunStealth(int n, Patrol patrol) {
  engine::RuntimeOptions opts;
  opts.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  opts.console = false;
  opts.seed = 11;
  engine::Runtime rt(opts);
  engine::RandomSource random(5);
  AddWall({0, -0.5f, 0}, {60, 1, 60}, 0);
  for (int i = 0; i < 50; ++i) {
    bool alongX = random.Chance(0.5f);
    Vector3 size = alongX ? Vector3{random.Range(3.0f, 8.0f), 2.5f, 0.5f}
                          : Vector3{0.5f, 2.5f, random.Range(3.0f, 8.0f)};
    AddWall({random.Range(-26.0f, 26.0f), 1.25f, random.Range(-26.0f, 26.0f)}, size, kWallLayer);
  }
  engine::GameObject::Create("Surface")->AddComponent<engine::NavMeshSurface>()->BuildNavMesh();
  auto* player = engine::GameObject::Create("Player");
  player->AddComponent<Circler>();
  StealthRun run;
  auto meshPoint = [&](float maxDistance, engine::NavMeshHit& hit) {
    for (;;) {
      Vector3 p{random.Range(-28.0f, 28.0f), 0, random.Range(-28.0f, 28.0f)};
      if (engine::NavMesh::SamplePosition(p, hit, maxDistance, engine::NavMesh::AllAreas)) return;
    }
  };
  for (int i = 0; i < n; ++i) {
    engine::NavMeshHit hit;
    meshPoint(3.0f, hit);
    auto* go = engine::GameObject::Create("Enemy");
    go->transform().SetPosition(hit.position);
    if (patrol == Patrol::Steering) {
      auto* patroller = go->AddComponent<Patroller>();
      patroller->agent = go->AddComponent<engine::NavMeshAgent>();
      patroller->agent->speed = 2.0f;
      patroller->player = &player->transform();
      patroller->random = &random;
      patroller->counters = &run.counters;
    } else {
      auto* walker = go->AddComponent<PolylineWalker>();
      engine::NavMeshHit end;
      engine::NavMeshPath path;
      do meshPoint(2.0f, end);
      while (!engine::NavMesh::CalculatePath(hit.position, end.position, engine::NavMesh::AllAreas,
                                             path) ||
             path.corners.size() < 2);
      walker->points = path.corners;
      walker->player = &player->transform();
      walker->counters = &run.counters;
    }
  }
  rt.RunFrames(120);  // warm-up: everyone has a path

  run.counters = {};
  constexpr int kFrames = 600;
  auto t0 = std::chrono::steady_clock::now();
  rt.RunFrames(kFrames);
  run.msPerFrame =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
      kFrames;
  return run;
}

void Report(benchmark::State& state, const StealthRun& run) {
  state.counters["ms_per_frame"] = run.msPerFrame;
  state.counters["rays_per_frame"] = double(run.counters.rays) / 600.0;
  state.counters["us_per_ray"] =
      run.counters.rays ? run.counters.raySeconds / double(run.counters.rays) * 1e6 : 0;
  state.counters["perception_ms_per_frame"] = run.counters.perceptionSeconds / 600.0 * 1e3;
}

void BM_StealthWorkload(benchmark::State& state) {
  StealthRun run;
  for (auto _ : state) run = RunStealth(int(state.range(0)), Patrol::Steering);
  Report(state, run);
}
BENCHMARK(BM_StealthWorkload)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StealthPolyline(benchmark::State& state) {
  StealthRun run;
  for (auto _ : state) run = RunStealth(int(state.range(0)), Patrol::Polyline);
  Report(state, run);
}
BENCHMARK(BM_StealthPolyline)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The figures the workload is held to, from one run: the polyline patrol at N = 1000 against
// the peer's 1.15-1.41 ms (goal: 0.25 ms), full steering at N = 1000 (goal: 1.0 ms), and the
// cost per enemy at 1000 against 100 (goal: within 1.5 times).
void BM_StealthGoals(benchmark::State& state) {
  constexpr double kPeerBestMs = 1.15, kPeerWorstMs = 1.41;
  StealthRun polyline, steering100, steering1000;
  for (auto _ : state) {
    polyline = RunStealth(1000, Patrol::Polyline);
    steering100 = RunStealth(100, Patrol::Steering);
    steering1000 = RunStealth(1000, Patrol::Steering);
  }
  const double per100 = steering100.msPerFrame / 100 * 1e3;
  const double per1000 = steering1000.msPerFrame / 1000 * 1e3;
  state.counters["polyline_ms"] = polyline.msPerFrame;
  state.counters["polyline_vs_peer_best"] = polyline.msPerFrame / kPeerBestMs;
  state.counters["polyline_vs_peer_worst"] = polyline.msPerFrame / kPeerWorstMs;
  state.counters["polyline_vs_goal"] = polyline.msPerFrame / 0.25;
  state.counters["steering_ms"] = steering1000.msPerFrame;
  state.counters["steering_vs_goal"] = steering1000.msPerFrame / 1.0;
  state.counters["us_per_enemy_100"] = per100;
  state.counters["us_per_enemy_1000"] = per1000;
  state.counters["per_enemy_growth"] = per1000 / per100;
}
BENCHMARK(BM_StealthGoals)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
