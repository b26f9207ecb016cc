// Animator update cost: 100 characters, each a model of 10 parts driven by a two-layer
// controller (idle/run on the base layer with crossfades, a walk layer on the legs at
// full weight), stepped by the animation phase. Reports microseconds per character.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation_world.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace {

// Paths below a character's root, each parent listed before its children. The benchmark creates
// the parts in this order and finds each parent by path, so "Hips/LegL/FootL" works only once
// "Hips/LegL" exists.
const char* kParts[] = {"Hips",
                        "Hips/Spine",
                        "Hips/Spine/Head",
                        "Hips/Spine/ArmL",
                        "Hips/Spine/ArmL/HandL",
                        "Hips/Spine/ArmR",
                        "Hips/Spine/ArmR/HandR",
                        "Hips/LegL",
                        "Hips/LegR",
                        "Hips/LegL/FootL"};

// A looping clip that turns every listed part and bobs the hips.
std::string Clip(float length, float swing, const std::vector<const char*>& parts) {
  // Each part gets three keys: rest at 0, the swing at half the length, and rest again at the end,
  // so the loop closes without a jump. A length of 2 and a swing of 10 give 0, 10 and 0 degrees at
  // 0, 1 and 2 seconds.
  std::string tracks;
  for (const char* p : parts) {
    if (!tracks.empty()) tracks += ",";
    tracks += std::string(R"({"path": ")") + p +
              R"(", "property": "rotation", "keys": [[0, [0, 0, 0]], [)" +
              std::to_string(length / 2) + ", [" + std::to_string(swing) + R"(, 0, 0]], [)" +
              std::to_string(length) + R"(, [0, 0, 0]]]})";
  }
  // The hips' bob is added whatever parts are listed, so the Walk clip keys the hips' position as
  // well as the legs. The leading comma relies on at least one part having been written before it.
  tracks +=
      std::string(R"(, {"path": "Hips", "property": "position", "keys": [[0, [0, 1, 0]], [)") +
      std::to_string(length / 2) + R"(, [0, 1.05, 0]], [)" + std::to_string(length) +
      R"(, [0, 1, 0]]]})";
  // The event time is fixed, so a clip must last longer than 0.5 s to reach it; the shortest one
  // here, Run, lasts 0.7 s.
  return R"({"loop": true, "length": )" + std::to_string(length) + R"(, "tracks": [)" + tracks +
         R"(], "events": [{"time": 0.5, "function": "Foot"}]})";
}

void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // runtime looks for it.
  std::ofstream(p) << text;
}

std::string MakeContent() {
  // The folder name is fixed, so a later run overwrites the same files instead of piling up new
  // ones.
  auto dir = std::filesystem::temp_directory_path() / "parasite-anim-bench";
  std::vector<const char*> all(std::begin(kParts), std::end(kParts));
  Write(dir / "Animations/Idle.json", Clip(2.0f, 10, all));
  Write(dir / "Animations/Run.json", Clip(0.7f, 45, all));
  Write(dir / "Animations/Walk.json",
        Clip(1.0f, 30, {"Hips/LegL", "Hips/LegR", "Hips/LegL/FootL"}));
  // The benchmark sets speedPercent to 1 or 0, on either side of the 0.1 threshold, so each switch
  // sets off one 0.2 s crossfade between Idle and Run. Walk has a single state and keeps playing
  // on its own layer.
  Write(dir / "Animators/Character.json", R"({
    "parameters": [{"name": "speedPercent", "type": "Float"}],
    "layers": [
      {"name": "Base Layer", "states": [
        {"name": "Idle", "clip": "Idle", "transitions": [{"to": "Run", "duration": 0.2,
          "conditions": [{"parameter": "speedPercent", "mode": "Greater", "threshold": 0.1}]}]},
        {"name": "Run", "clip": "Run", "transitions": [{"to": "Idle", "duration": 0.2,
          "conditions": [{"parameter": "speedPercent", "mode": "Less", "threshold": 0.1}]}]}]},
      {"name": "Walk", "weight": 1, "states": [{"name": "Walk", "clip": "Walk"}]}]})");
  return dir.string();
}

// Receives the footstep events so they cost what a real relay costs.
class FootRelay final : public engine::Component {
 public:
  int steps = 0;
  void Foot() { ++steps; }
};

}  // namespace

// The name given here must match the "function" of the events that Clip writes.
ENGINE_REGISTER_COMPONENT(FootRelay) { t.Method("Foot", &FootRelay::Foot); }

namespace {

void BM_AnimatorUpdate100Characters(benchmark::State& state) {
  const int characters = 100;
  engine::RuntimeOptions opts;
  opts.console = false;
  opts.contentDir = MakeContent();
  engine::Runtime rt(opts);
  auto controller = engine::AnimatorController::Load("Character");
  std::vector<engine::Animator*> animators;
  for (int i = 0; i < characters; ++i) {
    auto* root = engine::GameObject::Create("Character" + std::to_string(i));
    // Characters stand in rows of ten, 2 units apart: number 37 goes to x = 14, z = 6.
    root->transform().SetPosition({float(i % 10) * 2, 0, float(i / 10) * 2});
    for (const char* path : kParts) {
      std::string p = path;
      // Splits a path into parent and name: "Hips/Spine/Head" becomes Head under "Hips/Spine",
      // while "Hips", having no slash, goes straight under the root.
      size_t slash = p.find_last_of('/');
      engine::Transform* parent = slash == std::string::npos
                                      ? &root->transform()
                                      : root->transform().Find(p.substr(0, slash));
      engine::GameObject::Create(slash == std::string::npos ? p : p.substr(slash + 1), parent);
    }
    root->AddComponent<FootRelay>();
    auto* a = root->AddComponent<engine::Animator>();
    a->runtimeAnimatorController = controller;
    animators.push_back(a);
  }
  engine::AnimationWorld& world = rt.Global<engine::AnimationWorld>();
  // One whole frame runs before the timing, which keeps first-frame work out of the measured
  // steps.
  rt.Frame();

  double ns = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // Every second, half of the characters start or stop running (crossfades).
    if (frames % 60 == 0)
      for (int i = 0; i < characters; i += 2)
        animators[size_t(i)]->SetFloat("speedPercent", (frames / 60) % 2 == 0 ? 1.0f : 0.0f);
    // Only the animation step lies between the two clock readings. The benchmark's own time also
    // includes the parameter changes above, so the counter is the figure to read for animation
    // cost.
    auto t0 = std::chrono::steady_clock::now();
    world.Step();
    auto t1 = std::chrono::steady_clock::now();
    ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    ++frames;
  }
  // Nanoseconds per frame, then per character, then microseconds: 500,000 ns for one frame is 5 us
  // for each of 100 characters.
  state.counters["us_per_character"] = ns / double(frames) / characters / 1000.0;
  state.counters["parts_per_character"] = double(std::size(kParts));
}
BENCHMARK(BM_AnimatorUpdate100Characters)->Unit(benchmark::kMicrosecond);

}  // namespace
