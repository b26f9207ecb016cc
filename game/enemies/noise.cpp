/*
 * Turns a noise into calls on the guards that EnemyVision lists within range. The zone hands them
 * a target to chase, while the source hands them only the point where it sounded.
 */
#include "game/enemies/noise.h"

#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_vision.h"
#include "game/enemies/vision_target.h"

ENGINE_REGISTER_COMPONENT(NoiseZone) {
  t.Field("alert_range", &NoiseZone::alert_range);
  t.Field("cooldown", &NoiseZone::cooldown);
  t.Field("noise_fx", &NoiseZone::noise_fx);
  t.Field("audioSource", &NoiseZone::audioSource);
}

ENGINE_REGISTER_COMPONENT(NoiseSource) {
  t.Field("alert_range", &NoiseSource::alert_range);
  t.Field("noise_fx", &NoiseSource::noise_fx);
  t.Field("audioSource", &NoiseSource::audioSource);
  t.Method("TriggerNoise", &NoiseSource::TriggerNoise);
}

void NoiseZone::TriggerNoise(VisionTarget* target) {
  timer_ = -cooldown;
  // GetAllInRange returns its own vector, so the loop does not depend on the shared list staying
  // unchanged while guards react.
  for (EnemyVision* vision : EnemyVision::GetAllInRange(transform().position(), alert_range)) {
    const Enemy* e = vision->GetEnemy();
    // A vision without an Enemy has no isAim to check and is still told to chase.
    if (e && e->isAim) continue;
    vision->Chase(target);
  }
}

void NoiseSource::TriggerNoise() {
  const engine::Vector3 pos = transform().position();
  for (EnemyVision* vision : EnemyVision::GetAllInRange(pos, alert_range)) vision->Alert(pos);
  if (noise_fx)
    engine::Instantiate(*noise_fx, pos + engine::Vector3(0, 1, 0), noise_fx->rootRotation());
  if (audioSource) audioSource->Play();
}
