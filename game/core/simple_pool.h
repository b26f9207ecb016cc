#pragma once
// SimplePool: recycles copies of a template (the plain bullets) instead of building and
// destroying one per shot. One pool per template, made on the template's first Spawn and
// kept for the run; a pool holds as many copies as were out at the busiest moment and is
// never trimmed. Copies are named "<template name> (<n>)", n counting from 1 per pool.
//
//   GameObject* bullet = SimplePool::Spawn(bulletTemplate, muzzle, rotation);
//   ...
//   SimplePool::Despawn(bullet);  // parked (inactive) until the next Spawn
//
// Parked copies belong to the scene they were made in: once that scene is gone they are
// skipped (a Spawn then makes a fresh copy). Despawning an object no pool made destroys it.

#include <cstdint>
#include <deque>
#include <map>
#include <unordered_set>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class SimplePool {
 public:
  static constexpr int DEFAULT_POOL_SIZE = 3;

  class Pool {
   public:
    // `initialQty` is the room kept for parked copies; nothing is made in advance.
    Pool(engine::TemplatePtr prefab, int initialQty);

    // The oldest parked copy still alive, or a new one; placed, then activated.
    engine::GameObject* Spawn(engine::Vector3 pos, engine::Quaternion rot);
    // Parks the copy (deactivated); a copy already inactive is left alone.
    void Despawn(engine::GameObject& obj);

    bool IsMember(engine::InstanceId id) const { return MemberIDs.count(id) != 0; }
    size_t parkedCount() const { return _inactive.size(); }

   private:
    int _nextId = 1;
    std::deque<engine::Ref<engine::GameObject>> _inactive;
    std::unordered_set<engine::InstanceId> MemberIDs;
    engine::TemplatePtr prefab;
  };

  static engine::GameObject* Spawn(const engine::TemplatePtr& prefab, engine::Vector3 pos,
                                   engine::Quaternion rot);
  // The copy's component of type T (nullptr when the template's root has none).
  template <class T>
  static T* Spawn(const engine::TemplatePtr& prefab, engine::Vector3 pos, engine::Quaternion rot) {
    engine::GameObject* copy = Spawn(prefab, pos, rot);
    return copy ? copy->GetComponent<T>() : nullptr;
  }
  static void Despawn(engine::GameObject* obj);

  // The template's pool, or nullptr before its first Spawn (tests, tools).
  static const Pool* Find(const engine::Template& prefab);
};
