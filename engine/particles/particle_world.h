#pragma once
// ParticleWorld: the particle systems of one runtime (Runtime::Global<ParticleWorld>()),
// stepped in instance-id (creation) order once per frame. It owns the frame's particles
// step (after animation, before audio sync), taken when it is first created.

#include <vector>

#include "engine/core/object.h"

namespace engine {

class ParticleSystem;

class ParticleWorld {
 public:
  ParticleWorld();
  ~ParticleWorld();
  ParticleWorld(const ParticleWorld&) = delete;
  ParticleWorld& operator=(const ParticleWorld&) = delete;

  void Add(ParticleSystem* system);
  // One particle phase: every live, enabled system steps by the frame's game time (or
  // the unscaled time, for systems that ask for it).
  void Step();
  size_t systemCount() const { return systems_.size(); }

 private:
  struct Entry {
    InstanceId id;
    Ref<ParticleSystem> ref;
  };
  std::vector<Entry> systems_;
  std::vector<ParticleSystem*> batch_;
};

}  // namespace engine
