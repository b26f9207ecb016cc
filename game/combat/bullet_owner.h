#pragma once
// BulletOwner: who fired a projectile, which decides whom it may not hurt (bullet.h has
// the rules). Melee blows ignore it.
//
// The rules need to know which side a touched character is on. A character's side is the
// tag of the object that carries its BaseCharacter: "Player", "Enemy" or "Boss" (the level
// maps tag enemies and bosses so; possession retags as it needs). Whether an enemy fights
// for the player is asked of the character itself through IMindControlled, so the enemies
// plug in without the projectiles knowing their class.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Collider;
class GameObject;
template <class T>
struct EnumNames;
}  // namespace engine

enum class BulletOwner : int32_t { Player = 0, Enemy = 1, Boss = 2 };

template <>
struct engine::EnumNames<BulletOwner> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"Player", 0}, {"Enemy", 1}, {"Boss", 2}};
  }
};

// Asked of a touched character: true while it fights for the player (a mind-controlled
// enemy). Characters without it are never mind-controlled.
class IMindControlled {
 public:
  virtual ~IMindControlled() = default;
  virtual bool IsMindControlled() const = 0;
};

namespace combat {

inline constexpr const char* kPlayerTag = "Player";
inline constexpr const char* kEnemyTag = "Enemy";
inline constexpr const char* kBossTag = "Boss";

// The object a touched collider stands for: the nearest object at or above it that
// carries a character, else the collider's own object.
engine::GameObject& CharacterObjectOf(const engine::Collider& other);

// True when a projectile of `owner` passes through the character behind `other`:
// Player bullets through the player and its mind-controlled allies, Enemy bullets through
// every enemy, Boss bullets through the boss.
bool PassesThrough(BulletOwner owner, const engine::Collider& other);

inline constexpr const char* kDoorTag = "Door";
inline constexpr const char* kLockDoorTag = "LockDoor";

// True for a trigger with nothing on it a projectile can hit or set off: a camera-turn
// corridor, a coin, a key, a laser door's beams. Shots fly through them. A door's sensor
// is no such zone: it stands for the door's panels.
bool InvisibleZone(const engine::Collider& other);

// True for the owner values a projectile knows (a corrupt value hurts nobody).
inline bool IsKnownOwner(BulletOwner owner) {
  return owner == BulletOwner::Player || owner == BulletOwner::Enemy || owner == BulletOwner::Boss;
}

}  // namespace combat
