/*
 * Answers which colliders a projectile flies through. CharacterObjectOf finds the object whose tag
 * tells the side, PassesThrough compares that tag with the shooter's side, and InvisibleZone picks
 * out triggers that hold nothing to hit.
 */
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
  // A solid collider is never a zone, nor is a trigger with something damageable or explodable on
  // it.
  if (!other.isTrigger() || other.GetComponentInParent<IDamageable>() ||
      other.GetComponentInParent<IExplodable>())
    return false;
  // A door's panels have no colliders of their own: its sensor, which spans the doorway,
  // stops the shots for them.
  const engine::GameObject& piece = other.gameObject();
  return !piece.CompareTag(kDoorTag) && !piece.CompareTag(kLockDoorTag);
}

bool PassesThrough(BulletOwner owner, const engine::Collider& other) {
  const engine::GameObject& who = CharacterObjectOf(other);
  switch (owner) {
    case BulletOwner::Player: {
      if (who.CompareTag(kPlayerTag)) return true;
      // Looked up on the tagged object; without the interface, Player bullets hit it.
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
