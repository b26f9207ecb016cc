// The bonus needle asks the UI what lies under it on every frame of its sweep: one UI ray
// cast (with the layout it takes first) over the reward screen's canvas. This measures that
// query alone, over the shipped needle on a 1080 x 1920 overlay, and a whole frame with the
// sweep running, so the ray cast's share of the frame is visible.
//
// Time per iteration: one SpinIndex call; one frame with the sweep running.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "game/ui/spin_random_gold.h"

namespace {

engine::RuntimeOptions BenchOptions() {
  engine::RuntimeOptions o;
  o.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  o.console = false;
  return o;
}

SpinRandomGold* MakeNeedle() {
  engine::Screen::SetSize(1080, 1920);
  engine::GameObject* canvas = engine::GameObject::Create("PopUpWin");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::CanvasScaler>();
  canvas->AddComponent<engine::EventSystem>();
  engine::TemplatePtr tmpl = engine::Resources::Load("UI/SpinRandomGold");
  if (!tmpl) return nullptr;
  return engine::Instantiate(*tmpl, &canvas->transform())->GetComponent<SpinRandomGold>();
}

SpinRandomGold* NeedleOrSkip(benchmark::State& state) {
  SpinRandomGold* spin = MakeNeedle();
  if (!spin) state.SkipWithError("UI/SpinRandomGold did not load");
  return spin;
}

void BM_SpinIndex(benchmark::State& state) {
  engine::Runtime rt(BenchOptions());
  SpinRandomGold* spin = NeedleOrSkip(state);
  if (!spin) return;
  rt.Frame();
  int sum = 0;
  for (auto _ : state) {
    sum += spin->SpinIndex();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SpinIndex)->Unit(benchmark::kMicrosecond);

void BM_SweepFrame(benchmark::State& state) {
  engine::Runtime rt(BenchOptions());
  SpinRandomGold* spin = NeedleOrSkip(state);
  if (!spin) return;
  int last = 0;
  spin->spinAction = [&last](int m) { last = m; };
  for (auto _ : state) {
    rt.Frame();
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(BM_SweepFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
