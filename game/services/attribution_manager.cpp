/*
 * Registers two components whose start-up steps do next to nothing: one writes a log line, the
 * other counts itself finished a frame later.
 */
#include "game/services/attribution_manager.h"

#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_name.h"
#include "engine/timing/timers.h"

ENGINE_REGISTER_COMPONENT(AttributionManager) {}
ENGINE_REGISTER_COMPONENT(AppTrackingTransparency) {}

void AttributionManager::Initialize() {
  engine::Log::Info("Initialize " + std::string(engine::TypeName<AttributionManager>()));
}

void AppTrackingTransparency::Initialize() {
  // The count rises on the next frame, so it is still unchanged when Initialize returns.
  engine::Runtime::Current().timers().NextFrame(this, [this] { ++finishedSteps; });
}
