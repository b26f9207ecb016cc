#pragma once
// DoorObject: a sliding door that opens for the player. Entering its trigger while it is
// closed plays every tween of `anims` from the start (the panels slide apart); leaving it
// plays them backwards (they close). A one-way door (`oneInteract`) that the player has
// passed (the player's z beyond the door's: levels run up the screen, toward +z) also
// enables `doorBox`, which closes the way back, and stays "open" so that it never opens
// again.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/tween/tween_animation.h"

class DoorObject : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::TweenAnimation>> anims;
  engine::Ref<engine::Collider> collider;
  engine::Ref<engine::Collider> doorBox;  // closes the way back behind a one-way door
  bool oneInteract = false;
  bool isOpen = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};
