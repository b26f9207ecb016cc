/*
 * Lets content set up a weapon piece and call its attack effect by name.
 */
#include "game/combat/weapon.h"

#include "engine/content/type_registry.h"

ENGINE_REGISTER_COMPONENT(Weapon) {
  t.Field("weaponType", &Weapon::weaponType);
  t.Field("effect", &Weapon::effect);
  t.Method("AttackEffect", &Weapon::AttackEffect);
}

void Weapon::AttackEffect() {
  if (effect) effect->Play();
}
