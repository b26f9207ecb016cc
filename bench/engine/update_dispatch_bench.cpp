// Per-component Update dispatch against a plain loop doing the same work, measured in the
// same run so the ratio means something on any machine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace {

// The work each Update does: a little arithmetic on its own state.
struct Mover {
  float x = 0, v = 1;
  void Step(float dt) {
    v += 0.5f * dt;
    x += v * dt;
  }
};

class MoverBehaviour final : public engine::Behaviour {
 public:
  Mover m;
  void Update() override { m.Step(1.0f / 60.0f); }
};

void BM_UpdateDispatch(benchmark::State& state) {
  const int n = int(state.range(0));
  engine::RuntimeOptions opts;
  opts.console = false;
  engine::Runtime rt(opts);
  // Spread over a few hundred objects with several components each, like a level.
  for (int i = 0; i < n; i += 4) {
    auto* go = engine::GameObject::Create("Mover");
    for (int k = 0; k < 4 && i + k < n; ++k) go->AddComponent<MoverBehaviour>();
  }
  rt.Frame();  // Start pass: everyone joins the update list

  std::vector<std::unique_ptr<Mover>> plain;
  for (int i = 0; i < n; ++i) plain.push_back(std::make_unique<Mover>());

  double engineNs = 0, loopNs = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rt.Frame();
    auto t1 = std::chrono::steady_clock::now();
    for (auto& m : plain) m->Step(1.0f / 60.0f);
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    engineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    loopNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    ++rounds;
  }
  state.counters["ns_per_component"] = engineNs / double(rounds) / n;
  state.counters["loop_ns_per_component"] = loopNs / double(rounds) / n;
  state.counters["ratio_to_loop"] = loopNs > 0 ? engineNs / loopNs : 0;
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
