/*
 * Turns scripted events into engine input, one frame at a time. ApplyUpTo walks the event list
 * with a cursor that never goes back, so the list must be ordered by frame and the call belongs
 * before the frame runs. Pointer, key and stick events go through the input queue, while clicks,
 * screen sizes, steps and quits act at once. The conversion functions link the script's 1080 x
 * 1920 top-left space to the screen's bottom-left pixels, and their inverses search for a float
 * that converts back without loss.
 */
#include "app/script_player.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "engine/scene/scene_manager.h"

namespace app {

namespace {

constexpr float kReferenceWidth = 1080.0f, kReferenceHeight = 1920.0f;

// Resolves "Root/Child/Leaf": a root whose name is the whole path wins, otherwise the rest after
// "Root/" is looked up below it. When that lookup fails the search goes on, so a later root of the
// same name can still match.
engine::GameObject* FindByPath(engine::Runtime& rt, const std::string& path) {
  for (engine::Scene* s : rt.scenes().LoadedScenes())
    for (engine::GameObject* root : s->GetRootGameObjects()) {
      if (root->name() == path) return root;
      if (path.rfind(root->name() + "/", 0) == 0)
        if (auto* t = root->transform().Find(path.substr(root->name().size() + 1)))
          return &t->gameObject();
    }
  return nullptr;
}

void Click(const ScriptEvent& e, engine::Runtime& rt) {
  engine::GameObject* target = FindByPath(rt, e.path);
  if (!target) {
    engine::Log::Warning("Input script: click on '" + e.path + "': no such object");
  } else if (engine::UISystem* ui = engine::UISystem::Find()) {
    ui->Click(*target);
  } else {
    engine::Log::Warning("Input script: click on '" + e.path + "' ignored: no UI event system");
  }
}

}  // namespace

float ScreenXFromReference(float x, int screenWidth) {
  return x * float(screenWidth) / kReferenceWidth;
}
// Flips the axis as well as scaling: on a 960-pixel-high screen, y = 480 gives 960 - 240 = 720.
float ScreenYFromReference(float y, int screenHeight) {
  return float(screenHeight) - y * float(screenHeight) / kReferenceHeight;
}

namespace {
// The float near `guess` that `forward` maps to exactly `target` (guess itself when none
// is within a few steps, which float rounding never needs).
template <typename Forward>
float Inverse(float guess, float target, Forward forward) {
  if (forward(guess) == target) return guess;
  float up = guess, down = guess;
  // Steps outward one representable float at a time on both sides, so the match found is the one
  // nearest to the guess in float steps.
  for (int i = 0; i < 64; ++i) {
    up = std::nextafter(up, INFINITY);
    down = std::nextafter(down, -INFINITY);
    if (forward(up) == target) return up;
    if (forward(down) == target) return down;
  }
  return guess;
}
}  // namespace

float ReferenceXFromScreen(float sx, int screenWidth) {
  float guess = sx * kReferenceWidth / float(screenWidth);
  return Inverse(guess, sx, [&](float x) { return ScreenXFromReference(x, screenWidth); });
}
float ReferenceYFromScreen(float sy, int screenHeight) {
  float guess = (float(screenHeight) - sy) * kReferenceHeight / float(screenHeight);
  return Inverse(guess, sy, [&](float y) { return ScreenYFromReference(y, screenHeight); });
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {
  for (auto& e : events_) {
    if (e.type == ScriptEvent::Type::Step) hasSteps_ = true;
    if (e.type == ScriptEvent::Type::Quit) hasQuit_ = true;
  }
}

void ScriptPlayer::ApplyUpTo(int64_t frame, engine::Runtime& rt,
                             std::vector<ScriptEvent>* unqueued) {
  engine::InputState& in = engine::Input::State();
  // Includes events of `frame` itself and catches up on earlier ones. The loop stops at the first
  // later event, so one that is out of order behind it would wait as well.
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    const ScriptEvent& e = events_[next_];
    engine::InputEvent ev;
    ev.position = {ScreenXFromReference(e.x, in.screenWidth),
                   ScreenYFromReference(e.y, in.screenHeight)};
    switch (e.type) {
      case ScriptEvent::Type::Down:
      case ScriptEvent::Type::Drag:
      case ScriptEvent::Type::Up:
        ev.type = e.type == ScriptEvent::Type::Down   ? engine::InputEvent::Type::PointerDown
                  : e.type == ScriptEvent::Type::Drag ? engine::InputEvent::Type::PointerMove
                                                      : engine::InputEvent::Type::PointerUp;
        in.Queue(ev);
        break;
      case ScriptEvent::Type::KeyDown:
      case ScriptEvent::Type::KeyUp:
        ev.type = e.type == ScriptEvent::Type::KeyDown ? engine::InputEvent::Type::KeyDown
                                                       : engine::InputEvent::Type::KeyUp;
        ev.key = engine::KeyCodeFromName(e.key);
        if (ev.key == engine::KeyCode::None) {
          engine::Log::Warning("Input script: unknown key '" + e.key + "' ignored");
          if (unqueued) unqueued->push_back(e);
        } else
          in.Queue(ev);
        break;
      case ScriptEvent::Type::Axis:
        ev.type = engine::InputEvent::Type::Axis;
        // For an axis event x and y are the stick's deflection, so the pixel position computed
        // above is cleared.
        ev.position = {};
        ev.axis = {e.x, e.y};
        in.Queue(ev);
        break;
      case ScriptEvent::Type::Click:
        // Noted before the click is tried, so a recording keeps it even when the object is not
        // found.
        if (unqueued) unqueued->push_back(e);
        Click(e, rt);
        break;
      case ScriptEvent::Type::Screen:
        engine::Screen::SetSize(e.width, e.height);
        break;
      case ScriptEvent::Type::Step:
        stepTicks_ = e.stepTicks;
        break;
      case ScriptEvent::Type::Quit:
        rt.RequestQuit();
        break;
    }
  }
}

}  // namespace app
