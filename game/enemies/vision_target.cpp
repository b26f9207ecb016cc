#include "game/enemies/vision_target.h"

#include "engine/content/type_registry.h"

ENGINE_REGISTER_COMPONENT(VisionTarget) { t.Field("visible", &VisionTarget::visible); }
