#include "engine/ui/execute_events.h"

#include "engine/core/object_life.h"

namespace engine {

namespace ExecuteEvents {

bool ExecuteGuarded(GameObject& go, const std::function<bool(Component&)>& fn) {
  bool any = false;
  // By index: a handler may add components (removal waits for the end of the frame).
  for (size_t i = 0; i < go.components().size(); ++i) {
    Component* c = go.components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    ObjectLife::Guard([&] {
      if (fn(*c)) any = true;
    });
  }
  return any;
}

}  // namespace ExecuteEvents

}  // namespace engine
