#pragma once
// Keys and the doors they open.
//
// KeyObject: touched by the player, it adds one to the level map's keyAmount, publishes
// "PICK_UP_KEY" (the HUD shows the key icon), plays "pickKey" and switches itself off.
//
// LockDoorObject: touched by the player, it plays "UnlockDoor" and tries Unlock(): with a
// key in hand, a door that is not locked for good (`islock`) and was never opened takes
// one key, switches off its blocking collider, fires its animator's "open" and publishes
// "USE_KEY" (the HUD hides the icon). A door takes at most one key: walking into an open
// door again costs nothing. Without a key the door plays its sound and stays shut.

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"

class KeyObject : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class LockDoorObject : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Collider> collider;  // the door's blocking collider
  bool islock = false;

  void Unlock();
  bool unlocked() const { return unlocked_; }

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool unlocked_ = false;
};
