/*
 * Runs the camera as two states polled every frame, with `isRotate` as the state: true while
 * sweeping, false while alerted. Update compares it with the overlap result, so Spotted and
 * Cleared run once per change and not on every frame. Both work on the tween sequence built in
 * Start, which they pause and resume, and on a single switch-off timer that Cleared arms and
 * Spotted cancels.
 */
#include "game/traps/camera_object.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/timing/timers.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"
#include "game/audio/music_manager.h"
#include "game/enemies/noise.h"
#include "game/enemies/vision_target.h"
#include "game/player/player_controller.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(RedLightObject) {
  t.Field("fakeLight", &RedLightObject::fakeLight);
  t.Method("StartWarning", &RedLightObject::StartWarning);
  t.Method("StopWarning", &RedLightObject::StopWarning);
}

ENGINE_REGISTER_COMPONENT(CameraObject) {
  t.Field("warningSound", &CameraObject::warningSound);
  t.Field("redLightObjects", &CameraObject::redLightObjects);
  t.Field("colorWarning", &CameraObject::colorWarning);
  t.Field("normalColor", &CameraObject::normalColor);
  t.Field("targetLayer", &CameraObject::targetLayer);
  t.Field("rangeCircleCheck", &CameraObject::rangeCircleCheck);
  t.Field("duration", &CameraObject::duration);
  t.Field("camGp", &CameraObject::camGp);
  t.Field("circle", &CameraObject::circle);
  t.Field("startPoint", &CameraObject::startPoint);
  t.Field("endPoint", &CameraObject::endPoint);
  t.Field("circleCamCheck", &CameraObject::circleCamCheck);
  t.Field("isRotate", &CameraObject::isRotate);
}

// Drops a pending delayed switch-off first, which would otherwise put out the light that has just
// come on.
void RedLightObject::StartWarning(float) {
  stop_.Dispose();
  if (fakeLight) fakeLight->SetActive(true);
}

// A new call replaces the switch-off still pending, so the latest delay counts; zero or less acts
// at once, without a timer.
void RedLightObject::StopWarning(float delayStop) {
  stop_.Dispose();
  if (delayStop <= 0) {
    if (fakeLight) fakeLight->SetActive(false);
    return;
  }
  stop_ = engine::Runtime::Current().timers().After(this, delayStop, [this] {
    if (fakeLight) fakeLight->SetActive(false);
  });
}

engine::Quaternion CameraObject::LookingAt(const engine::Transform& point) const {
  engine::Vector3 d = point.position() - camGp->position();
  d.y = 0;
  // A point straight above or below the head leaves no level direction to look along, so the
  // present rotation is kept.
  if (d.sqrMagnitude() < 1e-8f) return camGp->rotation();
  return engine::Quaternion::LookRotation(d);
}

// Without the head or either end point no sequence is built, which is why Spotted and Cleared test
// `sequence` before using it.
void CameraObject::Start() {
  if (!camGp || !startPoint || !endPoint) return;
  const engine::Quaternion atStart = LookingAt(*startPoint), atEnd = LookingAt(*endPoint);
  camGp->SetRotation(atStart);
  // One loop goes to the end and back, so it repeats without a jump; a `duration` of 3 makes a
  // full loop of 6 seconds.
  sequence =
      engine::Tweens::Sequence()
          .Append(engine::DORotateQuaternion(*camGp, atEnd, duration).SetEase(engine::Ease::Linear))
          .Append(
              engine::DORotateQuaternion(*camGp, atStart, duration).SetEase(engine::Ease::Linear))
          .SetLoops(-1)
          .SetLink(gameObject());
  if (!isRotate) sequence.Pause();
}

void CameraObject::Update() {
  const engine::Vector3 centre =
      circleCamCheck ? circleCamCheck->position() : transform().position();
  const std::vector<engine::Collider*> found =
      engine::Physics::OverlapSphere(centre, rangeCircleCheck, targetLayer);
  // The other two cases, still someone or still nobody, need no work: the state already matches.
  if (!found.empty() && isRotate)
    Spotted(*found.front());
  else if (found.empty() && !isRotate)
    Cleared();
  // Checked every frame, so switching sound off in the middle of an alert also silences a warning
  // that is already playing.
  if (!MusicManager::soundTurn() && warningSound) warningSound->Stop();
}

void CameraObject::Spotted(engine::Collider& first) {
  isRotate = false;
  if (sequence) sequence.Pause();
  Tint(colorWarning);
  if (MusicManager::soundTurn() && warningSound) warningSound->Play();
  if (UIManager* hud = UIManager::Instance()) hud->DamageOverlay(kOverlaySeconds);
  // A timer left from an earlier Cleared would otherwise fire during this alert and put out its
  // lights and sound.
  stopTimer_.Dispose();
  for (auto& light : redLightObjects)
    if (light) light->StartWarning(kLightsOffDelay);
  // The alert above is raised for any collider on the layer; only the noise needs a player with a
  // VisionTarget.
  auto* player = first.GetComponentInParent<PlayerController>();
  if (!player) return;
  auto* target = player->GetComponent<VisionTarget>();
  if (!target) return;
  NoiseZone* zone = player->GetComponentInChildren<NoiseZone>(true);
  if (!zone) zone = GetComponentInChildren<NoiseZone>(true);
  if (zone) zone->TriggerNoise(target);
}

void CameraObject::Cleared() {
  Tint(normalColor);
  isRotate = true;
  if (sequence) sequence.Play();
  if (UIManager* hud = UIManager::Instance()) hud->StopOverlay(kOverlaySeconds);
  stopTimer_.Dispose();
  stopTimer_ = engine::Runtime::Current().timers().After(this, kLightsOffDelay, [this] {
    for (auto& light : redLightObjects)
      if (light) light->StopWarning(0);
    if (warningSound) warningSound->Stop();
  });
}

void CameraObject::Tint(engine::Color colour) {
  if (circle) circle->material().color = colour;
}
