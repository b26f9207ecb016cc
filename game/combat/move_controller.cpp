/*
 * Moves an object by setting its transform directly, scaled by frame time.
 */
#include "game/combat/move_controller.h"

#include "engine/content/type_registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

ENGINE_REGISTER_COMPONENT(MoveController) { t.Field("speed", &MoveController::speed); }

void MoveController::Move(engine::Vector3 direction) {
  engine::Transform& tr = transform();
  const engine::Vector3 from = tr.position();
  const engine::Vector3 to = from + direction * float(speed) * engine::Time::deltaTime();
  // At speed 10 and a 0.02 s frame, a unit direction gives 0.2, of which 0.02 is travelled.
  tr.SetPosition(engine::Vector3::Lerp(from, to, 0.1f));
}
