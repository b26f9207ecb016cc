#include "engine/nav/internal/nav_physics.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void SetBodyDrivenByAgent(GameObject& go, bool driven) {
  if (Rigidbody* body = go.GetComponent<Rigidbody>()) body->SetDrivenExternally(driven);
}

void KeepBodyDrivenByAgent(GameObject& go) {
  if (Rigidbody* body = go.GetComponent<Rigidbody>())
    if (!body->drivenExternally()) body->SetDrivenExternally(true);
}

}  // namespace engine
