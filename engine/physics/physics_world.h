#pragma once
// PhysicsWorld: one runtime's physics (a Bullet dynamics world and the engine's records
// of colliders and bodies). It is created on first use as one of the runtime's globals,
// installs itself as the runtime's physics step, and is destroyed with the runtime after
// every scene. Game code does not use it directly: it uses the components (Collider,
// Rigidbody) and the queries in engine/physics/physics.h.
//
// Each fixed step, in this order:
//  1. transforms moved by code, changed settings, re-parented or toggled colliders are
//     brought into Bullet (compounds rebuilt where their colliders changed);
//  2. Bullet steps once by the engine's fixed step (stepSimulation(dt, 0): no sub-steps);
//  3. simulated bodies write their pose to their transforms;
//  4. trigger pairs are read from Bullet's contact manifolds (found at the poses the step
//     began with) and OnTriggerEnter / Stay / Exit are delivered; no game code ever runs
//     inside a Bullet callback.

#include <memory>

namespace engine {

class Runtime;

namespace detail {
class WorldImpl;
}

class PhysicsWorld {
 public:
  PhysicsWorld();  // of the current runtime
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current runtime's world, created on first use.
  static PhysicsWorld& Current();

  // One fixed step (the runtime runs it as the frame's physics step).
  void Step(float dt);

  detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
  Runtime* runtime_ = nullptr;
};

}  // namespace engine
