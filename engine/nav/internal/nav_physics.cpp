#include "engine/nav/internal/nav_physics.h"

#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void SetBodyDrivenByAgent(GameObject& go, bool driven) {
  if (Rigidbody* body = go.GetComponent<Rigidbody>()) body->SetDrivenExternally(driven);
}

// Every frame for every agent: matched by exact type (Rigidbody is final), which is far
// cheaper than GetComponent's dynamic_cast over each of the object's components.
void KeepBodyDrivenByAgent(GameObject& go) {
  for (const auto& c : go.components()) {
    const Component& component = *c;
    if (typeid(component) != typeid(Rigidbody) || component.IsDestroyed()) continue;
    auto* body = static_cast<Rigidbody*>(c.get());
    if (!body->drivenExternally()) body->SetDrivenExternally(true);
    return;
  }
}

}  // namespace engine
