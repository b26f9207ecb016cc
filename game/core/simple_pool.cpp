/*
 * Hands out copies of a template and takes them back for reuse. The static calls choose a pool
 * from a per-runtime map, by template id when spawning and by searching the member ids when
 * despawning, and the pool does the rest. A copy's id stays in the member set while the copy moves
 * between the scene and the queue of parked references.
 */
#include "game/core/simple_pool.h"

#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"

namespace {
// Pools live as long as the runtime (the process's game), across scene loads; keyed by
// the template's id, so the first pool found for a copy is the same in every run.
struct PoolState {
  std::map<int64_t, SimplePool::Pool> pools;
};
std::map<int64_t, SimplePool::Pool>& Pools() {
  return engine::Runtime::Current().Global<PoolState>().pools;
}
}  // namespace

SimplePool::Pool::Pool(engine::TemplatePtr prefabTemplate, int initialQty)
    : prefab(std::move(prefabTemplate)) {
  // A negative quantity counts as 0, since the cast to size_t would turn it into a huge
  // reservation.
  MemberIDs.reserve(size_t(initialQty > 0 ? initialQty : 0));
}

engine::GameObject* SimplePool::Pool::Spawn(engine::Vector3 pos, engine::Quaternion rot) {
  engine::GameObject* obj = nullptr;
  while (!obj && !_inactive.empty()) {
    obj = _inactive.front().get();  // null once its scene (or anyone) destroyed it
    _inactive.pop_front();
    // A copy already marked for destruction is dropped from the queue like a dead one, and the
    // loop tries the next.
    if (obj && obj->IsDestroyPending()) obj = nullptr;
  }
  if (!obj) {
    obj = engine::Instantiate(*prefab, pos, rot);
    if (!obj) return nullptr;
    obj->SetName(prefab->rootName() + " (" + std::to_string(_nextId++) + ")");
    MemberIDs.insert(obj->GetInstanceID());
  }
  // A recycled copy still has its old pose, so it is moved before it is activated.
  obj->transform().SetPositionAndRotation(pos, rot);
  obj->SetActive(true);
  return obj;
}

void SimplePool::Pool::Despawn(engine::GameObject& obj) {
  // This check keeps a copy from being queued twice, which would let two Spawns hand out the same
  // object.
  if (!obj.activeSelf()) return;
  obj.SetActive(false);
  _inactive.emplace_back(&obj);
}

engine::GameObject* SimplePool::Spawn(const engine::TemplatePtr& prefab, engine::Vector3 pos,
                                      engine::Quaternion rot) {
  if (!prefab) return nullptr;
  auto& pools = Pools();
  auto it = pools.find(prefab->id());
  if (it == pools.end()) it = pools.try_emplace(prefab->id(), prefab, DEFAULT_POOL_SIZE).first;
  return it->second.Spawn(pos, rot);
}

void SimplePool::Despawn(engine::GameObject* obj) {
  if (!obj) return;
  for (auto& [id, pool] : Pools()) {
    if (pool.IsMember(obj->GetInstanceID())) {
      pool.Despawn(*obj);
      return;
    }
  }
  engine::Log::Info("Object '" + obj->name() +
                    "' wasn't spawned from a pool. Destroying it instead.");
  engine::Destroy(obj);
}

const SimplePool::Pool* SimplePool::Find(const engine::Template& prefab) {
  auto& pools = Pools();
  auto it = pools.find(prefab.id());
  return it == pools.end() ? nullptr : &it->second;
}
