#pragma once
// What else a scene object can suffer or do, beyond being a character. Attacks,
// projectiles, traps and the player look these up on whatever they hit
// (`go.GetComponent<IDamageable>()`) and skip objects that lack them, so none of them
// needs to know the concrete class it hit.

#include <cstdint>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// Loses hit points: the player, enemies, bosses.
class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual void TakeDamage(int32_t damage) = 0;
};

// The parasite has entered this body; `parasitic` is the player's transform.
class IHost {
 public:
  virtual ~IHost() = default;
  virtual void OnChange(engine::Transform* parasitic) = 0;
};

// This enemy now fights for `owner` (the player's object).
class IControllable {
 public:
  virtual ~IControllable() = default;
  virtual void OnControlled(engine::GameObject* owner) = 0;
};

// Breaks apart (glass walls and other breakable meshes).
class IDestroyable {
 public:
  virtual ~IDestroyable() = default;
  virtual void OnObjectDestroy() = 0;
};

// Blows up (TNT, glass walls).
class IExplodable {
 public:
  virtual ~IExplodable() = default;
  virtual void Explode() = 0;
};
