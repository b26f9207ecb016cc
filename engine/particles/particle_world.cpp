/*
 * Steps the registered particle systems through one slot in the runtime's frame, taken on
 * construction and released on destruction if a runtime is still current. Add keeps the list
 * sorted by instance id, and Step copies the live entries to a second list before stepping them.
 */
#include "engine/particles/particle_world.h"

#include <algorithm>

#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/particles/particle_system.h"

namespace engine {

ParticleWorld::ParticleWorld() {
  Runtime::Current().TakeFrameStep(FrameStep::Particles, "ParticleWorld",
                                   [this] { ObjectLife::Guard([&] { Step(); }); });
}

// Globals are destroyed while their runtime is still the current one.
ParticleWorld::~ParticleWorld() {
  if (Runtime* rt = Runtime::CurrentOrNull()) rt->ReleaseFrameStep(FrameStep::Particles);
}

void ParticleWorld::Add(ParticleSystem* system) {
  InstanceId id = system->GetInstanceID();
  auto it = std::lower_bound(systems_.begin(), systems_.end(), id,
                             [](const Entry& e, InstanceId v) { return e.id < v; });
  // lower_bound stops at the first id not below the new one, so a system already registered is
  // found here and not added twice.
  if (it != systems_.end() && it->id == id) return;
  systems_.insert(it, Entry{id, Ref<ParticleSystem>(system)});
}

void ParticleWorld::Step() {
  const float dt = Time::deltaTime();
  const float udt = Time::unscaledDeltaTime();
  std::erase_if(systems_, [](auto& e) { return !e.ref; });
  batch_.clear();
  for (auto& e : systems_)
    if (ParticleSystem* s = e.ref.get()) batch_.push_back(s);
  // Walks the copy, so an Add made during a system's step cannot invalidate this loop; the
  // newcomer first steps on the next pass.
  for (ParticleSystem* s : batch_) {
    // A stop action earlier in this pass may have deactivated or destroyed it.
    if (s->IsDestroyed() || !s->isActiveAndEnabled()) continue;
    float step = s->main.useUnscaledTime ? udt : dt;
    ObjectLife::Guard([&] { s->Step(step); });
  }
}

}  // namespace engine
