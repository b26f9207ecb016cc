/*
 * Registers the component and, on Start, changes the current runtime's sleep timeout.
 */
#include "game/frame/never_sleep.h"

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"

ENGINE_REGISTER_COMPONENT(NeverSleep) {}

void NeverSleep::Start() { engine::Runtime::Current().sleepTimeout = kNeverSleep; }
