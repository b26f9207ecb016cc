#include "game/combat/bullet_owner.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"

namespace combat {

engine::GameObject& CharacterObjectOf(const engine::Collider& other) {
  if (auto* character = other.GetComponentInParent<BaseCharacter>()) return character->gameObject();
  return other.gameObject();
}

bool InvisibleZone(const engine::Collider& other) {
  return other.isTrigger() && !other.GetComponentInParent<IDamageable>() &&
         !other.GetComponentInParent<IExplodable>();
}

bool PassesThrough(BulletOwner owner, const engine::Collider& other) {
  const engine::GameObject& who = CharacterObjectOf(other);
  switch (owner) {
    case BulletOwner::Player: {
      if (who.CompareTag(kPlayerTag)) return true;
      const auto* mind = who.GetComponent<IMindControlled>();
      return mind && mind->IsMindControlled();
    }
    case BulletOwner::Enemy:
      return who.CompareTag(kEnemyTag);
    case BulletOwner::Boss:
      return who.CompareTag(kBossTag);
  }
  return false;
}

}  // namespace combat
