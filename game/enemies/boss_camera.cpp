/*
 * Places the boss-fight view behind and above an aim point near the player. State computes the
 * pose from follow and boss, and LateUpdate copies it onto the object each frame; without a
 * player, State falls back to the base view and LateUpdate leaves the object alone.
 */
#include "game/enemies/boss_camera.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"

ENGINE_REGISTER_COMPONENT(BossCamera) {
  t.Base<VirtualCamera>();
  t.Field("follow", &BossCamera::follow);
  t.Field("boss", &BossCamera::boss);
  t.Field("height", &BossCamera::height);
  t.Field("distance", &BossCamera::distance);
  t.Field("bossShare", &BossCamera::bossShare);
  t.Field("maxLean", &BossCamera::maxLean);
}

void BossCamera::Start() {
  if (!follow)
    if (engine::GameObject* player = engine::GameObject::FindWithTag("Player"))
      follow = &player->transform();
}

CameraPose BossCamera::State() const {
  if (!follow) return VirtualCamera::State();
  engine::Vector3 aim = follow->position();
  if (boss) {
    // With the default share of 0.4, a boss 10 units away shifts the aim by 4.
    engine::Vector3 lean = (boss->position() - aim) * bossShare;
    lean.y = 0;
    aim += engine::Vector3::ClampMagnitude(lean, maxLean);
  }
  CameraPose pose;
  pose.position = aim + engine::Vector3{0, height, -distance};
  pose.rotation = engine::Quaternion::LookRotation(aim - pose.position);
  return pose;
}

void BossCamera::LateUpdate() {
  if (!follow) return;
  const CameraPose pose = State();
  transform().SetPositionAndRotation(pose.position, pose.rotation);
}
