/*
 * Runs a level's opening tutorial, started by the skill-selection topic. Start subscribes;
 * OnShowTutorial reveals the hints, turns off the joystick's raycast and starts a timer; the timer
 * restores the joystick and sets showTutorialComplete; Update waits for that flag and a press,
 * then ends the tutorial. A second component turns its object according to the main camera.
 */
#include "game/core/level_tutorial.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/timing/timers.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/camera_movement.h"
#include "game/player/joystick_manager.h"

ENGINE_REGISTER_COMPONENT(LevelTutorial) {
  t.Field("targetEnemy", &LevelTutorial::targetEnemy);
  t.Field("handTutorial", &LevelTutorial::handTutorial);
  t.Field("fightBossText", &LevelTutorial::fightBossText);
  t.Field("handTargetBoss", &LevelTutorial::handTargetBoss);
  t.Field("showTutorialComplete", &LevelTutorial::showTutorialComplete);
}

ENGINE_REGISTER_COMPONENT(HandTutorial) {}

void LevelTutorial::Start() {
  Observer::Instance().AddObserver(ObserverName::SELLECT_SKILL_COMPLETE,
                                   CallBackObserver(this, &LevelTutorial::OnShowTutorial));
  // Remembered so that OnDestroy unsubscribes only if Start got as far as subscribing.
  subscribed_ = true;
}

void LevelTutorial::OnDestroy() {
  if (subscribed_)
    Observer::Instance().RemoveObserver(ObserverName::SELLECT_SKILL_COMPLETE,
                                        CallBackObserver(this, &LevelTutorial::OnShowTutorial));
}

void LevelTutorial::OnShowTutorial(const std::any&) {
  // The singleton handle may be empty, in which case the scene is searched. If that fails too, the
  // camera step is skipped and the rest still runs.
  CameraMovement* cam = CameraMovement::instance().get();
  if (!cam) cam = engine::FindObjectOfType<CameraMovement>();
  if (cam) cam->ShowTutorial(true);
  // Each hint is optional, so a map sets just the ones it needs.
  for (auto* shown : {&targetEnemy, &handTutorial, &fightBossText, &handTargetBoss})
    if (*shown) (*shown)->SetActive(true);
  JoystickManager* joystick = JoystickManager::instance().get();
  if (!joystick) joystick = engine::FindObjectOfType<JoystickManager>();
  if (joystick) joystick->SetRaycast(false);
  engine::Runtime::Current().timers().After(this, 3.0f, [this] {
    // Looked up again, not captured from above, because the joystick could have been replaced or
    // destroyed during the three seconds.
    JoystickManager* sticks = JoystickManager::instance().get();
    if (!sticks) sticks = engine::FindObjectOfType<JoystickManager>();
    if (sticks) {
      sticks->SetRaycast(true);
      if (sticks->joystick && sticks->joystick->drag) sticks->joystick->drag->SetActive(true);
    }
    showTutorialComplete = true;
  });
}

void LevelTutorial::Update() {
  // A press made before the timer fires is dropped, not remembered: the player has to press again
  // once the flag is set.
  if (!showTutorialComplete || !engine::Input::GetMouseButtonDown(0)) return;
  if (targetEnemy) targetEnemy->SetActive(false);
  CameraMovement* cam = CameraMovement::instance().get();
  if (!cam) cam = engine::FindObjectOfType<CameraMovement>();
  if (cam) cam->ShowTutorial(false);
  // Switching the component off stops Update, so later presses do not run the ending again.
  SetEnabled(false);
}

void HandTutorial::LateUpdate() {
  const engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  // Uses the camera's direction, not its position, so objects anywhere on screen get the same
  // rotation.
  const engine::Vector3 away = cam->transform().forward() * -1.0f;
  transform().SetRotation(engine::Quaternion::LookRotation(away));
}
