#pragma once
// Rigidbody: makes its object move under physics. Its shape is every enabled collider on
// its object and below it that has no nearer Rigidbody of its own (a compound); a host
// parented under the player's body moves with that body.
//
// The settings (mass, drag, angularDrag, useGravity, isKinematic, constraints) are plain
// fields, read at every physics step. Velocities, forces and moves act through the
// methods. A kinematic body is moved by code (its transform or MovePosition) and pushes
// simulated bodies; it is never moved by them.
//
// Sleeping: a simulated body left to itself falls asleep once it rests. A body that code
// drives (a velocity set, a force added, a move, kinematic or driven externally) never
// falls asleep, so trigger "stay" keeps arriving while a character stands still in a
// volume. Sleep() puts any body to sleep until something wakes it.
//
// Removing the component (engine::Destroy) or deactivating the object removes the body;
// its colliders become static (or join the next body up). A Rigidbody cannot be
// disabled on its own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

namespace detail {
struct BodyRec;
class WorldImpl;
}  // namespace detail

enum class ForceMode : int32_t {
  Force = 0,           // newtons, over the next step
  Acceleration = 5,    // ignores mass, over the next step
  Impulse = 1,         // newton-seconds, at once
  VelocityChange = 2,  // ignores mass, at once
};

// World axes a body may not move along or turn about.
enum class RigidbodyConstraints : int32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int32_t(a) | int32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int32_t(a) & int32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return RigidbodyConstraints(~int32_t(a) & int32_t(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints c) {
  return (int32_t(set) & int32_t(c)) == int32_t(c);
}

// Readable names for content ("FreezeRotation"); combinations are written as numbers.
template <class T>
struct EnumNames;
template <>
struct EnumNames<RigidbodyConstraints> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1.0f;
  float drag = 0.0f;          // linear: the velocity shrinks by drag * dt each step
  float angularDrag = 0.05f;  // likewise for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  // Metres per second, world space. Setting one wakes the body; frozen axes stay zero.
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  // Radians per second about world axes.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 w);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  // The body's pose is its transform's; setting it teleports (velocity kept).
  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  // Moves the body at the next physics step: a kinematic body travels there (pushing
  // what is in the way), a simulated one is placed there.
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);
  Vector3 worldCenterOfMass() const;

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // While set (a navigation agent owns the position), the body follows its transform
  // like a kinematic body, whatever isKinematic says.
  void SetDrivenExternally(bool on);
  bool drivenExternally() const { return drivenExternally_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  bool CanDisable() const override { return false; }

 private:
  friend class detail::WorldImpl;
  Vector3 FrozenLinear(Vector3 v) const;
  Vector3 FrozenAngular(Vector3 w) const;

  detail::BodyRec* rec_ = nullptr;
  bool drivenExternally_ = false;
  // Kept while the body is not in the world, given to it when it joins.
  Vector3 pendingVelocity_;
  Vector3 pendingAngularVelocity_;
};

}  // namespace engine
