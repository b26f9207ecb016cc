// Event-bus delivery cost: one Notify reaching 10 subscribers.

#include <benchmark/benchmark.h>

#include <any>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/core/observer.h"

namespace {

class Listener final : public engine::Behaviour {
 public:
  int64_t sum = 0;
  // The payload must hold exactly an int, as the literal 1 sent below does; any_cast throws
  // std::bad_any_cast for another type, even a long.
  void OnTopic(const std::any& data) { sum += std::any_cast<int>(data); }
};

void BM_ObserverNotify10(benchmark::State& state) {
  engine::RuntimeOptions opts;
  opts.console = false;
  engine::Runtime rt(opts);
  std::vector<Listener*> listeners;
  for (int i = 0; i < 10; ++i) {
    auto* l = engine::GameObject::Create("Listener")->AddComponent<Listener>();
    Observer::Instance().AddObserver("BENCH_TOPIC", CallBackObserver(l, &Listener::OnTopic));
    listeners.push_back(l);
  }
  // Built once before the loop so the timing leaves out constructing this string.
  const std::string topic = "BENCH_TOPIC";
  for (auto _ : state) Observer::Instance().Notify(topic, 1);
  int64_t total = 0;
  for (auto* l : listeners) total += l->sum;
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * 10);
  // Rate plus invert gives seconds per delivery: 1000 rounds in 1 ms are 10000 deliveries at 1e-7
  // s, or 100 ns, each.
  state.counters["ns_per_delivery"] =
      benchmark::Counter(double(state.iterations()) * 10, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObserverNotify10);

}  // namespace
