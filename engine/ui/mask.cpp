/*
 * Looks up the mask's shape graphic on each call, without caching it, and registers
 * showMaskGraphic as a field.
 */
#include "engine/ui/mask.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {

Graphic* Mask::graphic() const { return gameObject().GetComponent<Graphic>(); }

ENGINE_REGISTER_COMPONENT(Mask) { t.Field("showMaskGraphic", &Mask::showMaskGraphic); }

}  // namespace engine
