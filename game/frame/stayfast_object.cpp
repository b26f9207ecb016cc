/*
 * Marks the component's own object to survive scene loads when it awakes.
 */
#include "game/frame/stayfast_object.h"

#include "engine/content/type_registry.h"
#include "engine/scene/scene_manager.h"

ENGINE_REGISTER_COMPONENT(StayfastObject) {}

void StayfastObject::Awake() { engine::DontDestroyOnLoad(&gameObject()); }
