/*
 * Moves between scenes and covers the change on screen. The splash loader starts an asynchronous
 * load after a delay, holds activation back for a minimum time and reports progress through
 * events. Transitions opens or closes a circle by scaling it, with the joystick switched off
 * meanwhile. The colour fade builds an object that survives the scene change: it turns opaque,
 * runs the caller's callback, waits for the sceneLoaded event, then fades back and destroys
 * itself. One runtime-wide flag turns away a second fade while one is running.
 */
#include "game/screens/scene_loading.h"

#include <algorithm>
#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_mask.h"
#include "engine/ui/text.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/player/joystick_manager.h"
#include "game/services/notification_manager.h"

void SceneAutoLoad::DeclareFields(engine::TypeBuilder<SceneAutoLoad>& t) {
  t.Field("sceneNameToLoad", &SceneAutoLoad::sceneNameToLoad);
  t.Field("minLoadingTime", &SceneAutoLoad::minLoadingTime);
  t.Field("delayLoadingTime", &SceneAutoLoad::delayLoadingTime);
  t.Field("skipMinLoadingTime", &SceneAutoLoad::skipMinLoadingTime);
  t.Field("allowReload", &SceneAutoLoad::allowReload);
  t.Field("setActiveAfterLoad", &SceneAutoLoad::setActiveAfterLoad);
  t.Field("autoUnload", &SceneAutoLoad::autoUnload);
  t.Field("isLoaded", &SceneAutoLoad::isLoaded);
  t.Field("onLoadingProgress", &SceneAutoLoad::onLoadingProgressCalls_);
  t.Field("onLoadSuccess", &SceneAutoLoad::onLoadSuccess);
  t.Method("LoadScene", &SceneAutoLoad::LoadScene);
}

ENGINE_REGISTER_COMPONENT(SceneAutoLoad) { SceneAutoLoad::DeclareFields(t); }

ENGINE_REGISTER_COMPONENT(LoadingProgressBar) {
  t.Field("fill", &LoadingProgressBar::fill);
  t.Field("label", &LoadingProgressBar::label);
  t.Method("SetProgress", &LoadingProgressBar::SetProgress);
}

ENGINE_REGISTER_COMPONENT(Transitions) {
  t.Field("spriteMask", &Transitions::spriteMask);
  t.Field("circle", &Transitions::circle);
  t.Field("transitionObject", &Transitions::transitionObject);
  t.Field("fSprite", &Transitions::fSprite);
  t.Field("circleSprite", &Transitions::circleSprite);
}

ENGINE_REGISTER_COMPONENT(Fader) {
  t.Field("fadeDamp", &Fader::fadeDamp);
  t.Field("fadeScene", &Fader::fadeScene);
  t.Field("fadeColor", &Fader::fadeColor);
}

// Gives the registered text of the enum value, or its number as text when none is registered, so a
// value of 7 without a name gives "7".
std::string SceneNameText(SceneName name) {
  for (const auto& [text, value] : engine::EnumNames<SceneName>::Get())
    if (value == int32_t(name)) return text;
  return std::to_string(int32_t(name));
}

namespace {
engine::Timers& Timers() { return engine::Runtime::Current().timers(); }
engine::SceneManager& Scenes() { return engine::Runtime::Current().scenes(); }

void SetJoystick(bool active) {
  if (JoystickManager* joystick = JoystickManager::Instance()) joystick->SetActiveJoystick(active);
}
}  // namespace

// ---- the splash loader ------------------------------------------------------------------

void SceneAutoLoad::Start() {
  // The fixed 0.15 s comes on top of the configured delay: with delayLoadingTime 1, the check and
  // the load happen 1.15 s after Start.
  Timers().After(this, delayLoadingTime + 0.15f, [this] {
    const std::string name = SceneNameText(sceneNameToLoad);
    // If the target is among the loaded scenes, isLoaded is set and LoadScene returns early unless
    // allowReload is on.
    for (engine::Scene* scene : Scenes().LoadedScenes())
      if (scene->name() == name) isLoaded = true;
    LoadScene();
  });
}

void SceneAutoLoad::LoadScene() {
  // A single-mode load replaces every loaded scene when it activates, the loaded copy of
  // this one included, so a reload needs no separate unload first (autoUnload).
  if (isLoaded && !allowReload) return;
  auto op = Scenes().LoadSceneAsync(SceneNameText(sceneNameToLoad), engine::LoadSceneMode::Single);
  if (!op) return;  // no such scene: the scene manager logged it
  isLoaded = true;
  operation_ = op;
  // Only this coroutine holds activation back and raises the progress and success events; with
  // setActiveAfterLoad off, none of that happens here.
  if (setActiveAfterLoad) StartCoroutine(ActivationSequence(std::move(op)));
}

engine::Routine SceneAutoLoad::ActivationSequence(std::shared_ptr<engine::AsyncOperation> op) {
  float elapsed = 0;
  // Keeps the loaded scene waiting until the loop releases it; otherwise a quick load would cut
  // minLoadingTime short.
  op->allowSceneActivation = false;
  while (!op->isDone()) {
    // 0.9: loaded and waiting for activation.
    if (op->progress() >= 0.9f && (elapsed >= minLoadingTime || skipMinLoadingTime)) {
      NotificationManager::Instance().Initialize();
      op->allowSceneActivation = true;
      onLoadSuccess.Invoke();
    }
    elapsed += engine::Time::deltaTime();
    // Progress is elapsed time, not the amount loaded: 1 s into a minLoadingTime of 4 reports
    // 0.25. The value passes 1 when loading takes longer, so listeners have to clamp it. A minimum
    // of zero reports 1 and avoids the division.
    onLoadingProgress.Invoke(minLoadingTime > 0 ? elapsed / minLoadingTime : 1.0f);
    co_await engine::NextFrame{};
  }
}

void LoadingProgressBar::SetProgress(float progress) {
  const float shown = std::clamp(progress, 0.0f, 1.0f);
  if (fill) fill->fillAmount = shown;
  // Rounding down keeps "100%" for a full bar: 0.999 shows as 99%.
  if (label) label->text = std::to_string(int(std::floor(shown * 100))) + "%";
}

// ---- transitions ------------------------------------------------------------------------

void Transitions::Start() {
  // Stays false when the controller, the database or the level entry is missing, which gives the
  // ordinary mask and the smaller circle.
  bool boss = false;
  if (GameController* game = GameController::Instance(); game && game->levelDatabase)
    if (const LevelDataObject* level =
            game->levelDatabase->GetLevelDataObject(DataManager::CurrentLevel()))
      boss = level->fightBoss;
  if (circle) circle->SetLocalScale(engine::Vector3::one() * (boss ? 0.02f : 0.01f));
  if (spriteMask) spriteMask->sprite = boss ? circleSprite : fSprite;
}

void Transitions::After(float seconds, std::function<void()> fn) {
  // Without a positive delay the function runs inside this call, before After returns, rather than
  // from a timer.
  if (seconds <= 0)
    fn();
  else
    Timers().After(this, seconds, std::move(fn));
}

void Transitions::StartTransitionBoss(float deleyTran, std::function<void()> actionComplete) {
  if (transitionObject) transitionObject->SetActive(true);
  SetJoystick(false);
  After(deleyTran, [this, done = std::move(actionComplete)] {
    // The circle needs 10 s to reach full scale, but its object is hidden after 2 s. With
    // deleyTran 1, growth starts at 1 s, the object is hidden and the callback runs at 3 s, and
    // the joystick returns at 5 s.
    if (circle) engine::DOScale(*circle, 1.0f, 10).SetEase(engine::Ease::OutQuad);
    Timers().After(this, 2, [this, done] {
      if (transitionObject) transitionObject->SetActive(false);
      if (done) done();
      Timers().After(this, 2, [] { SetJoystick(true); });
    });
  });
}

void Transitions::TransitionClose(float deleyTran, std::function<void()> actionComplete) {
  if (transitionObject) transitionObject->SetActive(true);
  // Start sets the circle to a tiny scale, so it is put back to full size here to give the closing
  // tween something to shrink.
  if (circle) circle->SetLocalScale(engine::Vector3::one());
  SetJoystick(false);
  After(deleyTran, [this, done = std::move(actionComplete)] {
    if (circle) engine::DOScale(*circle, 0.0f, 2).SetEase(engine::Ease::OutQuad);
    // The shrink takes 2 s and the callback comes at 3 s, so the circle stays closed for about a
    // second first. The joystick is not switched back on here.
    Timers().After(this, 3, [done] {
      if (done) done();
    });
  });
}

void ReloadActiveScene() {
  engine::SceneManager& scenes = Scenes();
  if (engine::Scene* active = scenes.GetActiveScene()) {
    // A scene with a negative build index cannot be loaded by index, so its name is used instead.
    if (active->buildIndex() >= 0)
      scenes.LoadScene(active->buildIndex());
    else
      scenes.LoadScene(active->name());
  }
}

// ---- the colour fade --------------------------------------------------------------------

namespace {
struct FadeState {
  bool fading = false;
};
}  // namespace

bool& FadeLoadScene::areWeFading() { return engine::Runtime::Current().Global<FadeState>().fading; }

void FadeLoadScene::Fade(const std::string& scene, engine::Color col, float multiplier,
                         std::function<void()> actionComplete) {
  // The whole request is dropped, so the second caller's callback never runs.
  if (areWeFading()) {
    engine::Log::Info("Already Fading");
    return;
  }
  engine::GameObject* go = engine::GameObject::Create("Fader");
  auto* canvas = go->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
  canvas->sortingOrder = 1000;  // over every dialog
  Fader* fader = go->AddComponent<Fader>();
  // The CanvasGroup and the Image have to be on the object before InitiateFader runs, because it
  // looks both up and does not start the fade without them.
  go->AddComponent<engine::CanvasGroup>();
  auto* rect = go->AddComponent<engine::RectTransform>();
  // Anchors at opposite corners with a zero size delta stretch the image over the whole canvas,
  // whatever the resolution.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  go->AddComponent<engine::Image>();
  fader->fadeScene = scene;
  fader->fadeDamp = multiplier;
  fader->fadeColor = col;
  fader->start = true;
  areWeFading() = true;
  fader->InitiateFader(std::move(actionComplete));
}

void FadeLoadScene::DoneFading() { areWeFading() = false; }

void Fader::InitiateFader(std::function<void()> actionComplete) {
  // The fade back happens after the scene change, so this object must not be destroyed along with
  // the old scene.
  engine::DontDestroyOnLoad(&gameObject());
  myCanvas = gameObject().GetComponent<engine::CanvasGroup>();
  bg = gameObject().GetComponent<engine::Image>();
  if (bg) bg->color = fadeColor;
  if (!myCanvas || !bg) {
    engine::Log::Warning("Something is missing please reimport the package.");
    return;
  }
  myCanvas->alpha = 0;
  StartCoroutine(FadeIt(std::move(actionComplete)));
}

engine::Routine Fader::FadeIt(std::function<void()> actionComplete) {
  while (!start) co_await engine::NextFrame{};
  // The fade runs on the real clock, so a paused game still fades; the step of each
  // frame is the time since the previous one.
  lastTime = engine::Time::unscaledTime();
  bool over = false;
  while (!over) {
    // The first pass measures about zero because lastTime was set just before the loop, so time
    // spent waiting for start causes no jump.
    const float delta = engine::Time::unscaledTime() - lastTime;
    if (!isFadeIn) {
      // fadeDamp is opacity per second: a value of 2 adds 0.2 over a 0.1 s frame and reaches
      // opaque in half a second.
      alpha = std::min(alpha + fadeDamp * delta, 1.0f);
      // The loop keeps running at full opacity until a scene loads, so startedLoading is what
      // limits the callback to one call.
      if (alpha >= 1 && !startedLoading) {
        startedLoading = true;
        // The callback has to start the scene load itself: this routine does not read fadeScene,
        // and the screen stays opaque until sceneLoaded arrives.
        if (actionComplete) actionComplete();
      }
    } else {
      alpha = std::max(alpha - fadeDamp * delta, 0.0f);
      // Only the fade back can end the loop; the fade to opaque goes on until OnSceneLoaded stops
      // it.
      over = alpha <= 0;
    }
    lastTime = engine::Time::unscaledTime();
    if (myCanvas) myCanvas->alpha = alpha;
    if (!over) co_await engine::NextFrame{};
  }
  // From here on a new Fade is accepted again, even though this object is only now about to be
  // destroyed.
  FadeLoadScene::DoneFading();
  engine::Log::Info("Your scene has been loaded , and fading in has just ended");
  engine::Destroy(&gameObject());
}

void Fader::OnEnable() {
  sceneLoadedId_ = Scenes().sceneLoaded.Subscribe(
      *this,
      [this](engine::Scene& scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

// Ends the subscription made in OnEnable, so later scene loads no longer call into this object.
void Fader::OnDisable() { Scenes().sceneLoaded.Unsubscribe(sceneLoadedId_); }

void Fader::OnSceneLoaded(engine::Scene&, engine::LoadSceneMode) {
  // Fade back to transparent; the sequence that faded in has done its part (its callback
  // ran), so only the one that fades back goes on.
  isFadeIn = true;
  StopAllCoroutines();
  // alpha is a member, so the new routine continues from the opacity reached so far instead of
  // jumping. It gets no callback, since only the fade to opaque runs one.
  StartCoroutine(FadeIt(nullptr));
}
