#pragma once
// BossCamera: the view of a boss fight. The level's map carries it (inactive) and the map
// manager switches it on for a boss level; with a priority above the play view's it then
// takes over from the first touch on. It follows the player from higher up than the play
// view and leans toward the boss, so that the player, the boss and the guards between them
// share the screen. It never turns: up the screen stays up the level, as the joystick
// expects on a boss level.

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/player/camera_rig.h"

class BossCamera : public VirtualCamera {
 public:
  engine::Ref<engine::Transform> follow;  // the player; found by its tag when left empty
  engine::Ref<engine::Transform> boss;
  float height = 25;       // above the aim point
  float distance = 12;     // behind it (toward -z)
  float bossShare = 0.4f;  // how far from the player toward the boss the view aims
  float maxLean = 7;       // the aim stays at most this far from the player

  CameraPose State() const override;
  void Start() override;
  // Keeps its object at the pose it gives, so the scene shows where the view is.
  void LateUpdate() override;
};
