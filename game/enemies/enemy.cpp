#include "game/enemies/enemy.h"

#include "engine/content/type_registry.h"

ENGINE_REGISTER_COMPONENT(Enemy) {
  t.Base<BaseCharacter>();
  t.Field("allowAtk", &Enemy::allowAtk);
  t.Field("bloodColor", &Enemy::bloodColor);
  t.Field("baseAttack", &Enemy::baseAttack);
}
