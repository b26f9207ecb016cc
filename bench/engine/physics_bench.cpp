// Engine scene queries against the same queries made straight through Bullet, on the same
// world in the same run, so the ratio means something on any machine. The scene: 500
// static boxes scattered over 60 x 60 m (seeded), rays 30 m long across it at body
// height, spheres of radius 2.
//
// Counters: queries per second for the engine (with its default automatic transform
// sync, and with it off) and for raw Bullet, and the engine's time over Bullet's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/internal/raw_bullet_probe.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace {

using engine::Vector3;
using Clock = std::chrono::steady_clock;

constexpr int kBoxes = 500;
constexpr int kQueries = 512;
constexpr float kRayLength = 30;
constexpr float kSphereRadius = 2;

struct Scene {
  Scene() : rt(Options()) {
    engine::RandomSource rng(20240611);
    for (int i = 0; i < kBoxes; ++i) {
      auto* go = engine::GameObject::Create("Box");
      Vector3 size{rng.Range(0.5f, 3.0f), rng.Range(1.0f, 4.0f), rng.Range(0.5f, 3.0f)};
      go->transform().SetPosition(
          {rng.Range(-30.0f, 30.0f), size.y * 0.5f, rng.Range(-30.0f, 30.0f)});
      go->transform().SetRotation(engine::Quaternion::Euler(0, rng.Range(0.0f, 360.0f), 0));
      go->AddComponent<engine::BoxCollider>()->SetSize(size);
    }
    for (int i = 0; i < kQueries; ++i) {
      Vector3 o{rng.Range(-30.0f, 30.0f), rng.Range(0.3f, 2.0f), rng.Range(-30.0f, 30.0f)};
      float a = rng.Range(0.0f, 2 * engine::Mathf::PI);
      origins.push_back(o);
      dirs.push_back({std::cos(a), 0, std::sin(a)});
    }
    rt.Frame();
    rt.Frame();  // a physics step: every collider is in the world
  }
  static engine::RuntimeOptions Options() {
    engine::RuntimeOptions o;
    o.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
    o.console = false;
    return o;
  }
  engine::Runtime rt;
  std::vector<Vector3> origins, dirs;
};

struct Totals {
  double engineNs = 0, noSyncNs = 0, bulletNs = 0;
  int64_t queries = 0;
  void Report(benchmark::State& state) const {
    auto qps = [&](double ns) { return ns > 0 ? double(queries) * 1e9 / ns : 0; };
    state.counters["engine_qps"] = qps(engineNs);
    state.counters["engine_nosync_qps"] = qps(noSyncNs);
    state.counters["bullet_qps"] = qps(bulletNs);
    state.counters["ratio_engine_to_bullet"] = bulletNs > 0 ? engineNs / bulletNs : 0;
    state.counters["ratio_nosync_to_bullet"] = bulletNs > 0 ? noSyncNs / bulletNs : 0;
  }
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void BM_PhysicsRaycast(benchmark::State& state) {
  Scene scene;
  engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
  Totals totals;
  int64_t hits = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i) {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(scene.origins[size_t(i)], scene.dirs[size_t(i)], hit,
                                       kRayLength);
    }
    totals.engineNs += Since(t0);

    engine::Physics::SetAutoSyncTransforms(false);
    t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i) {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(scene.origins[size_t(i)], scene.dirs[size_t(i)], hit,
                                       kRayLength);
    }
    totals.noSyncNs += Since(t0);
    engine::Physics::SetAutoSyncTransforms(true);

    t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i) {
      Vector3 o = scene.origins[size_t(i)];
      hits +=
          engine::detail::RawBulletRaycast(world, o, o + scene.dirs[size_t(i)] * kRayLength) >= 0;
    }
    totals.bulletNs += Since(t0);
    totals.queries += kQueries;
  }
  benchmark::DoNotOptimize(hits);
  totals.Report(state);
  state.counters["hit_share"] = double(hits) / double(3 * totals.queries);
}

void BM_PhysicsOverlapSphere(benchmark::State& state) {
  Scene scene;
  engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
  Totals totals;
  int64_t found = 0;
  std::vector<const void*> raw;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i)
      found +=
          int64_t(engine::Physics::OverlapSphere(scene.origins[size_t(i)], kSphereRadius).size());
    totals.engineNs += Since(t0);

    engine::Physics::SetAutoSyncTransforms(false);
    t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i)
      found +=
          int64_t(engine::Physics::OverlapSphere(scene.origins[size_t(i)], kSphereRadius).size());
    totals.noSyncNs += Since(t0);
    engine::Physics::SetAutoSyncTransforms(true);

    t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i)
      found += int64_t(engine::detail::RawBulletOverlapSphere(world, scene.origins[size_t(i)],
                                                              kSphereRadius, raw));
    totals.bulletNs += Since(t0);
    totals.queries += kQueries;
  }
  benchmark::DoNotOptimize(found);
  totals.Report(state);
  state.counters["found_per_query"] = double(found) / double(3 * totals.queries);
}

}  // namespace

// Loading N walls stacked in one place, up to the first physics step (the teardown is
// not timed): colliders without a body never pair and the broadphase's tree stays
// shallow, so this grows with about N log N, not N squared.
void BM_PhysicsStaticWallsInOnePlace(benchmark::State& state) {
  const int walls = int(state.range(0));
  for (auto _ : state) {
    std::optional<engine::Runtime> rt(std::in_place, Scene::Options());
    for (int i = 0; i < walls; ++i)
      engine::GameObject::Create("Wall")->AddComponent<engine::BoxCollider>();
    rt->Frame();
    rt->Frame();  // a physics step: every collider is in the world
    state.PauseTiming();
    state.counters["pairs_offered"] =
        double(engine::detail::PairFilterCalls(engine::PhysicsWorld::Current()));
    rt.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStaticWallsInOnePlace)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsOverlapSphere)->Unit(benchmark::kMillisecond);
