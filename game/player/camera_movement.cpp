/*
 * Drives a level's camera from the opening view into play. Start shows the opening view, wires the
 * offset sliders and listens for the play click. The click swaps the views and, after a delay,
 * announces the skill selection and sets openSelectSkill. While that flag is set Update leaves the
 * rig where it is, but still keeps the free-look camera's target and turn up to date.
 */
#include "game/player/camera_movement.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/timers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_shortcuts.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/joystick_manager.h"

ENGINE_REGISTER_COMPONENT(CameraMovement) {
  t.Field("freeLook", &CameraMovement::freeLook);
  t.Field("cullingCamera", &CameraMovement::cullingCamera);
  t.Field("sliderX", &CameraMovement::sliderX);
  t.Field("sliderY", &CameraMovement::sliderY);
  t.Field("sliderZ", &CameraMovement::sliderZ);
  t.Field("targetFollow", &CameraMovement::targetFollow);
  t.Field("camViewStart", &CameraMovement::camViewStart);
  t.Field("camViewNormal", &CameraMovement::camViewNormal);
  t.Field("tutorial", &CameraMovement::tutorial);
  t.Field("offset", &CameraMovement::offset);
  t.Field("eulerAngle", &CameraMovement::eulerAngle);
  t.Field("freezeX", &CameraMovement::freezeX);
  t.Field("freezeY", &CameraMovement::freezeY);
  t.Field("freezeZ", &CameraMovement::freezeZ);
  t.Field("targetAngel", &CameraMovement::targetAngel);
}

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

bool CurrentLevelFightsBoss() {
  GameController* controller = GameController::Instance();
  if (!controller || !controller->levelDatabase) return false;
  const auto& levels = controller->levelDatabase->levelDataObjects;
  // Levels count from 1 and are capped at the list's size: with 20 levels, level 25 reads the last
  // entry, index 19. An empty list gives 0, which the test below rejects.
  const int level = std::min(DataManager::CurrentLevel(), int(levels.size()));
  return level >= 1 && levels[size_t(level - 1)].fightBoss;
}
}  // namespace

void CameraMovement::Start() {
  Observer::Instance().AddObserver(ObserverName::CLICK_TO_PLAY,
                                   CallBackObserver(this, &CameraMovement::OnClickPlay));
  // Must be taken before the slider listeners can change offset, since Y and Z are measured from
  // it.
  firstOffset = offset;
  SetActive(camViewStart, false);
  SetActive(camViewNormal, false);
  if (CurrentLevelFightsBoss()) {
    // The boss level's opening transition runs here once screens have one; until then
    // both views show at once (the start view, of higher priority, first).
    SetActive(camViewNormal, true);
    SetActive(camViewStart, true);
  } else {
    SetActive(camViewStart, true);
  }
  // X replaces the starting offset, while Y and Z add to theirs. At a slider value of 0.5, X
  // becomes 25, Y its start plus 27.5 and Z its start plus 50.
  if (sliderX) sliderX->onValueChanged.AddListener(*this, [this](float v) { offset.x = v * 50; });
  if (sliderY)
    sliderY->onValueChanged.AddListener(*this,
                                        [this](float v) { offset.y = firstOffset.y + v * 55; });
  if (sliderZ)
    sliderZ->onValueChanged.AddListener(*this,
                                        [this](float v) { offset.z = firstOffset.z + v * 100; });
  engine::Runtime::Current().timers().After(this, kCullingDelay, [this] {
    if (cullingCamera) cullingCamera->SetEnabled(true);
  });
  FollowTarget();
}

void CameraMovement::FollowTarget() {
  if (!freeLook) return;
  freeLook->follow = targetFollow;
  freeLook->lookAt = targetFollow;
}

void CameraMovement::OnDestroy() {
  // The object and method must be the same pair that Start registered, so that the removal matches
  // it.
  Observer::Instance().RemoveObserver(ObserverName::CLICK_TO_PLAY,
                                      CallBackObserver(this, &CameraMovement::OnClickPlay));
}

void CameraMovement::Update() {
  // The loader may hand over the target after the first frame.
  if (freeLook && freeLook->follow.get() != targetFollow.get()) FollowTarget();
  if (freeLook) {
    // The clamp stops a long frame from turning past targetAngel; at a step of 1 the axis lands on
    // it exactly.
    const float step = std::clamp(engine::Time::deltaTime() * kTurnRate, 0.0f, 1.0f);
    freeLook->xAxisValue += (targetAngel - freeLook->xAxisValue) * step;
  }
  if (openSelectSkill) return;
  engine::Transform& rig = transform();
  rig.SetRotation(engine::Quaternion::Euler(eulerAngle));
  if (!targetFollow) return;
  engine::Vector3 pos = targetFollow->position() + offset;
  // Freezing X or Y pins that axis to world 0, while freezing Z keeps the rig's current depth.
  if (freezeX) pos.x = 0;
  if (freezeY) pos.y = 0;
  if (freezeZ) pos.z = rig.position().z;
  rig.SetPosition(pos);
}

void CameraMovement::OnClickPlay(const std::any&) {
  SetActive(camViewStart, false);
  SetActive(camViewNormal, true);
  if (JoystickManager* joysticks = JoystickManager::Instance()) joysticks->SetActiveJoystick(false);
  engine::Runtime::Current().timers().After(this, kPlayViewDelay, [this] {
    Observer::Instance().Notify(ObserverName::OPEN_SELLECT_SKILL);
    // Set after the notification, so the flag ends up true even if an observer clears it during
    // the call.
    openSelectSkill = true;
  });
}

void CameraMovement::UnFollow() {
  if (freeLook) freeLook->gameObject().SetActive(false);
  // Lets Update place the rig again, with freezeZ holding its depth meanwhile.
  openSelectSkill = false;
  freezeZ = true;
}

void CameraMovement::FollowPLayer() {
  if (freeLook) freeLook->gameObject().SetActive(true);
  // Stops Update from placing the rig, now that the free-look camera is active again.
  openSelectSkill = true;
  freezeZ = false;
}

void CameraMovement::ShowTutorial(bool isShow) {
  if (!tutorial) return;
  if (isShow) {
    tutorial->SetActive(true);
    return;
  }
  engine::Graphic* sprite = tutorial->GetComponentInChildren<engine::Graphic>(true);
  // With no graphic there is nothing to fade, so the overlay is hidden at once.
  if (!sprite) {
    tutorial->SetActive(false);
    return;
  }
  // The callback holds its own reference to the overlay and does not touch this component. It
  // tests the reference because the overlay may be destroyed during the half-second fade.
  engine::Ref<engine::GameObject> overlay = tutorial;
  engine::DOFade(*sprite, 0, 0.5f).OnComplete([overlay] {
    if (overlay) overlay->SetActive(false);
  });
}
