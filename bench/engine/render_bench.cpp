// Frame time of a reference scene against an empty frame (clear and swap) in the same GL
// context, offscreen at 540 x 960 with llvmpipe, at each quality level (argument 0 low,
// 1 medium, 2 high). The ratio says what the scene costs on this machine; the fps says
// whether a phone-sized frame fits in 16 ms.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Makes one drawable object and returns it so that the caller can turn, scale or restyle it. The
// position is relative to the parent; the floor and the boxes pass null and so are placed in world
// space.
GameObject* Part(engine::Transform* parent, engine::MeshPtr mesh, Vector3 pos, engine::Color c) {
  auto* go = GameObject::Create("Part", parent);
  go->transform().SetLocalPosition(pos);
  go->AddComponent<engine::MeshFilter>()->mesh = mesh;
  go->AddComponent<engine::MeshRenderer>()->material().color = c;
  return go;
}

// 40 characters of 8 parts with their vision cones, 200 static boxes, a floor, a camera,
// a light and a HUD of widgets and text: what a busy level puts on screen.
void BuildReferenceScene() {
  // The benchmark seeds this generator with 3, so the layout repeats from run to run. It depends
  // on the order of the draws: one more call to Range shifts everything placed after it.
  auto& rnd = engine::Runtime::Current().random();
  auto* cam = GameObject::Create("Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  // From 22 units up and tilted 50 degrees down, the view meets the floor 22 / tan 50 = 18.5 units
  // ahead, at about z = 0.5, so the camera is aimed at the middle of the scene.
  cam->transform().SetPosition({0, 22, -18});
  cam->transform().SetEulerAngles({50, 0, 0});
  GameObject::Create("Sun")->AddComponent<engine::Light>()->transform().SetEulerAngles(
      {50, -30, 0});
  Part(nullptr, engine::MeshBuilder::Plane(60, 60), {}, {0.9f, 0.88f, 0.8f, 1});
  auto box = engine::MeshBuilder::Box();
  for (int i = 0; i < 200; ++i) {
    auto* b = Part(nullptr, box, {rnd.Range(-28.0f, 28.0f), 0.5f, rnd.Range(-28.0f, 28.0f)},
                   {0.5f, 0.55f, 0.65f, 1});
    b->transform().SetLocalScale(
        {rnd.Range(0.5f, 3.0f), rnd.Range(0.5f, 2.5f), rnd.Range(0.5f, 3.0f)});
  }
  // The meshes are built once and shared by all the characters, so the loop adds objects but no
  // new geometry.
  auto body = engine::MeshBuilder::Capsule(0.4f, 1.2f);
  auto head = engine::MeshBuilder::Sphere(0.3f);
  auto limb = engine::MeshBuilder::Box({0.18f, 0.6f, 0.18f});
  auto gun = engine::MeshBuilder::Cylinder(0.06f, 0.6f);
  auto cone = engine::MeshBuilder::Fan(8, 60);
  // Each pass adds 8 parts, so the characters bring 320 mesh objects on top of the 200 boxes and
  // the floor, 521 in all before any culling.
  for (int i = 0; i < 40; ++i) {
    auto* ch = GameObject::Create("Character");
    ch->transform().SetPosition({rnd.Range(-25.0f, 25.0f), 0, rnd.Range(-25.0f, 25.0f)});
    ch->transform().SetEulerAngles({0, rnd.Range(0.0f, 360.0f), 0});
    engine::Transform* t = &ch->transform();
    engine::Color c{0.9f, 0.4f, 0.3f, 1};
    Part(t, body, {0, 0.9f, 0}, c);
    Part(t, head, {0, 1.75f, 0}, {1, 0.85f, 0.7f, 1});
    Part(t, limb, {-0.5f, 1.0f, 0}, c);
    Part(t, limb, {0.5f, 1.0f, 0}, c);
    Part(t, limb, {-0.2f, 0.3f, 0}, {0.2f, 0.2f, 0.3f, 1});
    Part(t, limb, {0.2f, 0.3f, 0}, {0.2f, 0.2f, 0.3f, 1});
    Part(t, gun, {0.5f, 1.0f, 0.3f}, {0.1f, 0.1f, 0.1f, 1})
        ->transform()
        .SetLocalEulerAngles({90, 0, 0});
    // The cone is raised by 0.05 because a surface level with the floor would flicker against it
    // in the depth test. Its 0.35 alpha is why the material is made transparent below.
    auto* v = Part(t, cone, {0, 0.05f, 0}, {1, 0.95f, 0.4f, 0.35f});
    auto& m = v->GetComponent<engine::MeshRenderer>()->material();
    m.transparent = true;
    m.unlit = true;
    v->GetComponent<engine::MeshRenderer>()->castShadows = false;
  }
}

struct Context {
  std::unique_ptr<engine::Window> window;
  bool ok = false;
  Context() {
    // The last argument, 0, keeps a value already set in the environment, so a caller can choose
    // another driver or thread count. These must be set before the window is created, since the
    // libraries read them as they start up.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string err;
    engine::WindowOptions wo;
    // With vsync on, the swaps would wait for the display, and both frame times would measure that
    // wait.
    wo.vsync = false;
    window = engine::Window::Create(wo, err);
    ok = window != nullptr;
  }
};

// The shop's preview: a camera drawing a parasite into a texture of `previewSide` pixels a
// side (0: no preview camera), on a stage far from the reference scene.
void AddPreviewCamera(int previewSide) {
  if (previewSide <= 0) return;
  auto* stage = engine::GameObject::Create("PreviewStage");
  // Distance keeps the model out of the main camera's view, whose culling mask is not narrowed
  // here. The layer and mask below do the reverse and keep other objects out of the preview.
  stage->transform().SetPosition({0, -5000, 0});
  constexpr int kPreviewLayer = 15;
  if (auto model = engine::Resources::Load("Models/Parasite")) {
    engine::GameObject* go = engine::Instantiate(*model, &stage->transform());
    // The function calls itself for each child, which a plain auto lambda cannot do by name, hence
    // std::function. The whole tree is moved to the layer, not just the root, because the preview
    // camera selects objects by layer.
    std::function<void(engine::GameObject&)> onLayer = [&](engine::GameObject& o) {
      o.SetLayer(kPreviewLayer);
      for (int i = 0; i < o.transform().childCount(); ++i)
        onLayer(o.transform().GetChild(i)->gameObject());
    };
    if (go) onLayer(*go);
  }
  auto* eye = engine::GameObject::Create("PreviewCamera");
  eye->transform().SetParent(&stage->transform(), false);
  // Turned to face back along z and tilted 8 degrees down, the camera looks at a point 1.05 - 3.6
  // * tan 8 = 0.54 above the stage's origin.
  eye->transform().SetLocalPosition({0, 1.05f, 3.6f});
  eye->transform().SetLocalEulerAngles({8, 180, 0});
  auto* cam = eye->AddComponent<engine::Camera>();
  cam->backgroundColor = {0, 0, 0, 0};
  cam->fieldOfView = 30;
  cam->cullingMask = 1 << kPreviewLayer;
  cam->targetTexture = std::make_shared<engine::UITexture>(previewSide, previewSide);
}

void BM_RenderReferenceScene(benchmark::State& state) {
  static Context ctx;  // one GL context for the whole benchmark binary
  if (!ctx.ok) {
    state.SkipWithError("no GL context (SDL_VIDEODRIVER=offscreen needs Mesa's EGL)");
    return;
  }
  engine::RuntimeOptions opts;
  opts.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  opts.console = false;
  opts.seed = 3;
  // Locals are destroyed in reverse order: the UI renderer, the renderer, then the runtime. The
  // static window outlives them all, so the GL context still exists while they are torn down.
  engine::Runtime rt(opts);
  engine::Renderer renderer;
  std::string err;
  if (!renderer.Init(err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  const auto quality = engine::RenderQuality(state.range(0));
  renderer.SetQuality(quality);
  state.SetLabel(std::string(engine::RenderQualityName(quality)) +
                 (state.range(1) > 0 ? " + preview" : ""));
  engine::UIRenderer ui;
  if (!ui.Init(err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  renderer.overlay = [&](int ow, int oh) { ui.Draw(rt, ow, oh); };
  renderer.overlayLayer = [&](int ow, int oh) { return ui.DrawToTexture(rt, ow, oh); };
  const int w = ctx.window->width(), h = ctx.window->height();
  // Set before the HUD is created and the first frame runs, so that both see the window's real
  // size.
  engine::Screen::SetSize(w, h);
  BuildReferenceScene();
  AddPreviewCamera(int(state.range(1)));
  if (auto hud = engine::Resources::Load("UI/Examples/UIGallery")) engine::Instantiate(*hud);
  // The runtime advances only this once. The loop below draws the same still scene again and
  // again, so its times hold rendering and no game update.
  rt.Frame();
  for (int i = 0; i < 5; ++i) renderer.Render(rt, w, h);  // warm up: uploads, shader JIT
  // Waits for the warm-up's queued drawing, which would otherwise be charged to the first timed
  // frame.
  glFinish();

  double sceneS = 0, emptyS = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    renderer.Render(rt, w, h);
    ctx.window->SwapBuffers();
    // GL calls may return before the drawing is done; waiting here makes t1 include the work
    // itself and keeps it out of the empty frame that follows.
    glFinish();
    auto t1 = std::chrono::steady_clock::now();
    // The empty frame swaps and waits just as the scene does, so the ratio compares like with
    // like. The benchmark's own time covers both frames; only the counters tell them apart.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ctx.window->SwapBuffers();
    glFinish();
    auto t2 = std::chrono::steady_clock::now();
    sceneS += std::chrono::duration<double>(t1 - t0).count();
    emptyS += std::chrono::duration<double>(t2 - t1).count();
    ++n;
  }
  // Frames over seconds: 100 frames in 0.8 s of scene time give 125 fps, whatever the empty frames
  // took.
  state.counters["scene_fps"] = double(n) / sceneS;
  state.counters["empty_fps"] = double(n) / emptyS;
  state.counters["ratio_to_empty"] = sceneS / emptyS;
  state.counters["draw_calls"] = renderer.drawCalls();
}
// Three quality levels, each without and with a 512-pixel preview, make six runs. The first
// argument is cast straight to RenderQuality, so it must be one of the enum's values.
BENCHMARK(BM_RenderReferenceScene)
    ->ArgNames({"quality", "preview"})
    ->ArgsProduct({{int(engine::RenderQuality::Low), int(engine::RenderQuality::Medium),
                    int(engine::RenderQuality::High)},
                   {0, 512}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
