/*
 * Keeps the runtime's list of vision targets: each one adds itself in Awake and leaves in
 * OnDestroy.
 */
#include "game/enemies/vision_target.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"

ENGINE_REGISTER_COMPONENT(VisionTarget) { t.Field("visible", &VisionTarget::visible); }

namespace {
struct TargetList {
  std::vector<VisionTarget*> targets;
};
TargetList& List() { return engine::Runtime::Current().Global<TargetList>(); }
}  // namespace

// This is the live list, not a copy, so creating or destroying a target while looping over it
// invalidates the iteration.
const std::vector<VisionTarget*>& VisionTarget::GetAll() { return List().targets; }

void VisionTarget::Awake() { List().targets.push_back(this); }

void VisionTarget::OnDestroy() {
  auto& targets = List().targets;
  targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
}
