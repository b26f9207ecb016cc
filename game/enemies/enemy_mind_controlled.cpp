/*
 * Registers EnemyMindControlled with Enemy as its base, adding no fields.
 */
#include "game/enemies/enemy_mind_controlled.h"

#include "engine/content/type_registry.h"

ENGINE_REGISTER_COMPONENT(EnemyMindControlled) { t.Base<Enemy>(); }
