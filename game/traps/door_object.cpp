/*
 * Opens on entry and closes on exit, with `isOpen` keeping a second entry from restarting the
 * panel tweens.
 */
#include "game/traps/door_object.h"

#include "engine/content/type_registry.h"
#include "engine/core/transform.h"
#include "game/traps/trap_support.h"

ENGINE_REGISTER_COMPONENT(DoorObject) {
  t.Field("anims", &DoorObject::anims);
  t.Field("collider", &DoorObject::collider);
  t.Field("doorBox", &DoorObject::doorBox);
  t.Field("oneInteract", &DoorObject::oneInteract);
  t.Field("isOpen", &DoorObject::isOpen);
}

void DoorObject::OnTriggerEnter(engine::Collider& other) {
  if (!traps::IsPlayer(other) || isOpen) return;
  isOpen = true;
  for (auto& anim : anims)
    if (anim) anim->DORestart();
}

void DoorObject::OnTriggerExit(engine::Collider& other) {
  if (!traps::IsPlayer(other) || !isOpen) return;
  // Leaving `isOpen` set makes OnTriggerEnter turn away later entries. A player who backs out on
  // the near side, say at z 4 from a door at z 5, resets it, and the door can open again.
  if (oneInteract && other.transform().position().z > transform().position().z) {
    if (doorBox) doorBox->SetEnabled(true);
  } else {
    isOpen = false;
  }
  for (auto& anim : anims)
    if (anim) anim->DOPlayBackwards();
}
