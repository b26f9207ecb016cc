#pragma once
// Scene loading and transitions.
//
// - `SceneName`: the game's three scenes; a scene is loaded by the text of its value, so
//   the scene files carry exactly these names (content/Scenes/Preload.json, Main.json).
// - `SceneAutoLoad`: the splash scene's loader. On its first frame it waits
//   `delayLoadingTime` + 0.15 s, then loads `sceneNameToLoad` in the background. With
//   `setActiveAfterLoad` it holds the loaded scene back until `minLoadingTime` seconds
//   have passed (or `skipMinLoadingTime` is set: the app-open advert's close does that),
//   reporting elapsed / `minLoadingTime` every frame on `onLoadingProgress`.
// - `Transitions`: the main scene's round mask over a full-screen cover. A boss level
//   opens through it (`StartTransitionBoss`); a won level closes through it
//   (`TransitionClose`) before the scene is reloaded.
// - `FadeLoadScene` / `Fader`: a full-screen colour fade the framework offers for screen
//   changes (fade to the colour, the caller loads its scene, fade back once it loaded).
//   Nothing in the game's own flow uses it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/event_binding.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/timing/routine.h"
#include "engine/ui/sprite.h"
#include "engine/ui/value_event.h"
#include "game/frame/singleton_component.h"

namespace engine {
class AsyncOperation;
class CanvasGroup;
class GameObject;
class Image;
class Scene;
class SpriteMask;
class Text;
class Transform;
template <class T>
class TypeBuilder;
enum class LoadSceneMode : int32_t;
}  // namespace engine

enum class SceneName : int32_t { Preload = 0, Main = 1, Menu = 2 };

template <>
struct engine::EnumNames<SceneName> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"Preload", 0}, {"Main", 1}, {"Menu", 2}};
  }
};

// "Preload", "Main", "Menu".
std::string SceneNameText(SceneName name);

class SceneAutoLoad : public engine::Behaviour {
 public:
  SceneName sceneNameToLoad = SceneName::Preload;
  float minLoadingTime = 6;    // seconds; also the divisor of the reported progress
  float delayLoadingTime = 0;  // seconds before the load starts (0.15 s always added)
  bool skipMinLoadingTime = false;
  bool allowReload = false;
  bool setActiveAfterLoad = false;
  bool autoUnload = true;
  bool isLoaded = false;

 private:
  engine::EventBinding onLoadingProgressCalls_;

 public:
  // Every frame of the held load: elapsed seconds / minLoadingTime (can pass 1).
  engine::ValueEvent<float> onLoadingProgress{onLoadingProgressCalls_};
  // When the loaded scene is allowed to activate.
  engine::EventBinding onLoadSuccess;

  void Start() override;
  void LoadScene();

  // The load under way (empty before LoadScene started one).
  const std::shared_ptr<engine::AsyncOperation>& operation() const { return operation_; }

  static void DeclareFields(engine::TypeBuilder<SceneAutoLoad>& t);

 private:
  engine::Routine ActivationSequence(std::shared_ptr<engine::AsyncOperation> op);
  std::shared_ptr<engine::AsyncOperation> operation_;
};

// The splash screen's bar: `SetProgress` (bound to the loader's onLoadingProgress) fills
// `fill` and writes the percentage to `label`, both capped at 100 %.
class LoadingProgressBar : public engine::Behaviour {
 public:
  engine::Ref<engine::Image> fill;
  engine::Ref<engine::Text> label;

  void SetProgress(float progress);
};

class Transitions : public SingletonComponent<Transitions> {
 public:
  engine::Ref<engine::SpriteMask> spriteMask;
  engine::Ref<engine::Transform> circle;
  engine::Ref<engine::GameObject> transitionObject;
  engine::SpritePtr fSprite;       // the mask's shape on ordinary levels
  engine::SpritePtr circleSprite;  // the mask's shape on boss levels

  void Start() override;
  // Opens a boss level: after `deleyTran` s the hole grows to the full screen over 10 s;
  // 2 s into that the cover goes and `actionComplete` runs; the joystick is off until 2 s
  // after that.
  void StartTransitionBoss(float deleyTran, std::function<void()> actionComplete);
  // Closes the scene: the hole shrinks to nothing over 2 s from `deleyTran` s on, and
  // `actionComplete` runs 3 s after that start. The cover stays (the completion normally
  // reloads the scene); the joystick is off from the call on.
  void TransitionClose(float deleyTran, std::function<void()> actionComplete);

 private:
  void After(float seconds, std::function<void()> fn);
};

// The active scene again, by its build index (retry and next level).
void ReloadActiveScene();

class FadeLoadScene {
 public:
  FadeLoadScene() = delete;
  // Set while a fade runs (one at a time). Per runtime.
  static bool& areWeFading();
  // Fades the screen to `col` at `multiplier` alpha units per second, runs
  // `actionComplete` once it is fully covered (load `scene` there), and fades back once
  // the next scene has loaded. A second request while one runs logs "Already Fading".
  static void Fade(const std::string& scene, engine::Color col, float multiplier,
                   std::function<void()> actionComplete);
  static void DoneFading();
};

class Fader : public engine::Behaviour {
 public:
  bool start = false;
  float fadeDamp = 0;  // alpha units per second
  std::string fadeScene;
  float alpha = 0;
  engine::Color fadeColor{0, 0, 0, 1};
  bool isFadeIn = false;  // false while fading to the colour, true while fading back
  engine::Ref<engine::CanvasGroup> myCanvas;
  engine::Ref<engine::Image> bg;
  float lastTime = 0;  // unscaled seconds of the previous step
  bool startedLoading = false;

  void InitiateFader(std::function<void()> actionComplete);

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine FadeIt(std::function<void()> actionComplete);
  void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
  int sceneLoadedId_ = 0;
};
