#pragma once
// MapManager: one per level map. It watches the win point: when the player comes within
// rangeCheck the exit opens, the player is sent to the end point ("MOVE_TO_END_POINT"),
// and the exit closes 1.5 s later. It starts the level's music and shows the guide arrow
// once no guard is left.
//
// The player is whatever is tagged "Player" unless `player` is set.

#include <any>
#include <cstdint>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/frame/singleton_component.h"

class MapManager : public SingletonComponent<MapManager> {
 public:
  int32_t keyAmount = 0;  // keys the player carries
  float rangeCheck = 5;
  engine::Ref<engine::Transform> winPoint;
  engine::Ref<engine::Transform> endPoint;
  engine::Ref<engine::Transform> player;
  engine::Ref<engine::Animator> animator;  // the exit's ("open", "close")
  engine::Ref<engine::GameObject> camObject;
  engine::Ref<engine::GameObject> arrow;
  bool win = false;

  void OnEnemyDie(const std::any& data);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Transform* Player();
  void PlaySound(bool open);
  bool subscribed_ = false;
};
