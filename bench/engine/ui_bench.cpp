// UI cost per frame with 500 widgets: the layout pass and the pointer routing (a UI ray cast
// over every graphic plus event delivery), measured headless through the real frame hook.
// Reported as microseconds per frame, next to a bare frame of the same runtime so the
// share of the UI is visible on any machine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace engine;

RectTransform* Box(const std::string& name, GameObject* parent, Vector2 anchorMin,
                   Vector2 anchorMax, Vector2 size, Vector2 pos) {
  GameObject* go = GameObject::Create(name, &parent->transform());
  RectTransform* rt = go->AddComponent<RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return rt;
}

// A HUD-like tree: 10 panels (each with a canvas group), each holding 10 rows of a
// background image, a button with its label, a slider (3 graphics) and an icon: 500
// widgets in all.
void BuildWidgets(GameObject* canvas, int& widgets) {
  for (int p = 0; p < 10; ++p) {
    RectTransform* panel =
        Box("Panel" + std::to_string(p), canvas, {0, 0}, {1, 1}, {-40, -40}, {0, 0});
    panel->gameObject().AddComponent<CanvasGroup>();
    for (int r = 0; r < 10; ++r) {
      float y = -60.0f - float(r) * 170.0f;
      RectTransform* row = Box("Row", &panel->gameObject(), {0, 1}, {1, 1}, {-20, 150}, {0, y});
      row->gameObject().AddComponent<Image>();
      RectTransform* btn =
          Box("Button", &row->gameObject(), {0, 0.5f}, {0, 0.5f}, {300, 120}, {170, 0});
      btn->gameObject().AddComponent<Image>();
      btn->gameObject().AddComponent<Button>();
      RectTransform* label = Box("Label", &btn->gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
      Text* t = label->gameObject().AddComponent<Text>();
      t->text = "Button";
      t->raycastTarget = false;
      RectTransform* bar =
          Box("Slider", &row->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 40}, {100, 0});
      bar->gameObject().AddComponent<Image>();
      RectTransform* fill = Box("Fill", &bar->gameObject(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0});
      fill->gameObject().AddComponent<Image>();
      Slider* s = bar->gameObject().AddComponent<Slider>();
      s->fillRect = fill;
      RectTransform* icon =
          Box("Icon", &row->gameObject(), {1, 0.5f}, {1, 0.5f}, {100, 100}, {-70, 0});
      icon->gameObject().AddComponent<Image>();
      widgets += 5;
    }
  }
}

void BM_UIFrame500Widgets(benchmark::State& state) {
  RuntimeOptions opts;
  opts.console = false;
  Runtime rt(opts);
  Screen::SetSize(1080, 1920);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  int widgets = 0;
  BuildWidgets(canvas, widgets);
  rt.Frame();

  // The same runtime without its UI step: what a frame costs without it.
  UISystem& ui = UISystem::Get();
  double uiNs = 0, bareNs = 0;
  int64_t frames = 0;
  const bool routing = state.range(0) != 0;
  int step = 0;
  for (auto _ : state) {
    if (routing) {
      // A finger held down and moving across the rows: a ray cast and event delivery
      // every frame.
      InputEvent e;
      e.type = step == 0 ? InputEvent::Type::PointerDown : InputEvent::Type::PointerMove;
      e.position = {200.0f + float(step % 600), 1700.0f - float(step % 1200)};
      Input::State().Queue(e);
      step = (step + 7) % 1200;
    }
    auto t0 = std::chrono::steady_clock::now();
    rt.Frame();
    auto t1 = std::chrono::steady_clock::now();
    rt.ReleaseFrameStep(FrameStep::UI);
    rt.Frame();
    rt.TakeFrameStep(FrameStep::UI, "UISystem", [&ui] { ui.Tick(); });
    auto t2 = std::chrono::steady_clock::now();
    uiNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    ++frames;
  }
  state.counters["widgets"] = widgets;
  state.counters["us_per_frame"] = uiNs / double(frames) / 1000.0;
  state.counters["bare_frame_us"] = bareNs / double(frames) / 1000.0;
  state.counters["ui_step_us"] = (uiNs - bareNs) / double(frames) / 1000.0;
}
BENCHMARK(BM_UIFrame500Widgets)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pointer"})
    ->Unit(benchmark::kMicrosecond);

// Just the ray cast the pointer routing does, over the same 500 widgets.
void BM_UIRaycastAll500Widgets(benchmark::State& state) {
  RuntimeOptions opts;
  opts.console = false;
  Runtime rt(opts);
  Screen::SetSize(1080, 1920);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  int widgets = 0;
  BuildWidgets(canvas, widgets);
  rt.Frame();
  std::vector<RaycastResult> hits;
  int i = 0;
  for (auto _ : state) {
    UISystem::Get().RaycastAll({200.0f + float(i % 600), 1700.0f - float(i % 1200)}, hits);
    benchmark::DoNotOptimize(hits.data());
    i += 7;
  }
  state.counters["hits_last"] = double(hits.size());
}
BENCHMARK(BM_UIRaycastAll500Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
