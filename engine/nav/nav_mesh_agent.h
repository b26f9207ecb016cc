#pragma once
// NavMeshAgent: moves its object over the navigation mesh toward a destination, around
// walls and obstacles, keeping clear of other agents. The engine moves every enabled
// agent once per frame, after timers and tweens, by the frame's game time.
//
// What a caller must know:
// - Binding is lazy. An agent finds its place on the mesh at its next query or frame
//   after it is enabled and after every NavMeshSurface::BuildNavMesh; until a mesh exists
//   it simply waits, and a destination given meanwhile is kept and planned once it binds.
// - Paths are planned at once: after SetDestination the path, steeringTarget and
//   remainingDistance are ready on the next line (pathPending is always false).
// - An agent too far from the mesh is "off the mesh": it stays where it is,
//   SetDestination returns false, and one warning names it (once per mesh build).
// - While enabled, the agent owns its object's position: a rigid body on the same object
//   is driven by it and follows. Disabled, the body owns the position again.
// - An unreachable destination gives a partial path to the reachable point nearest to it.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

class dtQueryFilter;

namespace engine {

class NavWorld;

class NavMeshAgent final : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  // ---- settings (declared for content) ----
  float speed = 3.5f;           // top speed, m/s
  float acceleration = 8.0f;    // m/s², also the braking rate
  float angularSpeed = 120.0f;  // turn rate toward the movement direction, degrees/s
  float stoppingDistance = 0;   // stops this far (along the path) from the path's end
  float radius = 0.5f;          // for keeping clear of other agents
  float height = 2.0f;
  float baseOffset = 0;        // the object's position is this far above the mesh
  bool autoBraking = true;     // slow down so as to stop exactly at the stopping distance
  bool updatePosition = true;  // write the simulated position to the transform
  bool updateRotation = true;  // turn the transform toward the movement direction
  int32_t areaMask = NavMesh::AllAreas;

  // Stops movement along the path (braking at `acceleration`) while true; the path is kept.
  bool isStopped = false;

  // ---- path ----
  // Plans a path to `target` now. True when a complete or partial path was found. False
  // when the agent is disabled (nothing changes), is not on a mesh (the destination is
  // kept and planned once it binds), or `target` is farther than 3 m horizontally or 4 m
  // vertically from the mesh (the path is dropped and the agent brakes to a stop).
  bool SetDestination(Vector3 target);
  // The last destination asked for (as given).
  Vector3 destination() const { return destination_; }
  // Drops the path; the agent brakes to a stop.
  void ResetPath();
  // Moves the agent (and its object) to the mesh point nearest to `position`, dropping the
  // path. False, and nothing moves, when there is no mesh near it.
  bool Warp(Vector3 position);

  bool hasPath() const;
  bool pathPending() const { return false; }
  NavMeshPathStatus pathStatus() const;
  // The next corner of the path, on the mesh (the agent's point on the mesh when it has
  // no path).
  Vector3 steeringTarget() const;
  // Distance along the path to its end; 0 without a path.
  float remainingDistance() const;
  // The remaining corners, on the mesh, the agent's own point first.
  NavMeshPath path() const;
  // Plans to `target` from the agent's position without changing the agent's path.
  bool CalculatePath(Vector3 target, NavMeshPath& path) const;

  // ---- state ----
  Vector3 velocity() const;
  Vector3 desiredVelocity() const;
  // The simulated position (base offset included): where the object is put each frame.
  Vector3 nextPosition() const;
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavWorld;
  struct Core;

  // The world's frame step: BeginStep proposes this frame's position (false: not bound,
  // not moving); after the world has kept agents apart, EndStep moves there.
  bool BeginStep(float dt, Vector3& next);
  void EndStep(float dt, Vector3 next);
  void Turn(float dt);

  bool EnsureBound() const;
  bool Plan() const;
  void ClearPath() const;
  void RefreshCorners() const;
  bool CornersStillHold() const;
  bool FindPortals() const;
  bool StillTaut(Vector3 p) const;
  const dtQueryFilter& Filter() const;

  std::unique_ptr<Core> core_;
  Vector3 destination_;
};

}  // namespace engine
