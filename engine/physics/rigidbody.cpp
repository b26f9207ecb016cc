/*
 * Turns calls on a body component into changes on its Bullet body, reached through the record
 * rec_, or into stored values while there is no record. Velocity setters zero the frozen axes
 * first, then store or apply; the force methods do nothing without a record or on a kinematic
 * body. Changes made by code go through DrivenByCode, which wakes the body and keeps it from
 * falling asleep by itself. Pose setters write the transform directly, while MovePosition and
 * MoveRotation leave a request on the record for the next physics step.
 */
#include "engine/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/game_object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
using detail::ToEngine;

detail::WorldImpl& World() { return PhysicsWorld::Current().impl(); }
}  // namespace

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() { World().AddBody(*this); }

void Rigidbody::OnDisable() {
  // Without a record there is nothing to remove, and World() is not called, since that could
  // create a world just to leave it.
  if (rec_) World().RemoveBody(*this);
}

// Zeroes the components whose world axis is frozen: with FreezePositionX | FreezePositionZ (2 | 8
// = 10), (1, 2, 3) becomes (0, 2, 3).
Vector3 Rigidbody::FrozenLinear(Vector3 v) const {
  if (HasConstraint(constraints, RigidbodyConstraints::FreezePositionX)) v.x = 0;
  if (HasConstraint(constraints, RigidbodyConstraints::FreezePositionY)) v.y = 0;
  if (HasConstraint(constraints, RigidbodyConstraints::FreezePositionZ)) v.z = 0;
  return v;
}

Vector3 Rigidbody::FrozenAngular(Vector3 w) const {
  if (HasConstraint(constraints, RigidbodyConstraints::FreezeRotationX)) w.x = 0;
  if (HasConstraint(constraints, RigidbodyConstraints::FreezeRotationY)) w.y = 0;
  if (HasConstraint(constraints, RigidbodyConstraints::FreezeRotationZ)) w.z = 0;
  return w;
}

// Code drives this body from now on: it never falls asleep by itself.
static void DrivenByCode(detail::WorldImpl& w, detail::BodyRec& rec) {
  if (!rec.drivenByCode) {
    rec.drivenByCode = true;
    rec.noSleep = true;
  }
  // Wakes on every call, not just the first, because Sleep() can put an already driven body to
  // sleep.
  w.Wake(rec);
}

Vector3 Rigidbody::velocity() const {
  if (!rec_) return pendingVelocity_;
  return ToEngine(rec_->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vector3 v) {
  // Filtered before the branch, so a velocity stored for later obeys the constraints too.
  v = FrozenLinear(v);
  if (!rec_) {
    pendingVelocity_ = v;
    return;
  }
  if (rec_->kinematic) return;  // a kinematic body moves only by code placing it
  rec_->body->setLinearVelocity(Bt(v));
  DrivenByCode(World(), *rec_);
}

Vector3 Rigidbody::angularVelocity() const {
  if (!rec_) return pendingAngularVelocity_;
  return ToEngine(rec_->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  w = FrozenAngular(w);
  if (!rec_) {
    pendingAngularVelocity_ = w;
    return;
  }
  if (rec_->kinematic) return;
  rec_->body->setAngularVelocity(Bt(w));
  DrivenByCode(World(), *rec_);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!rec_ || rec_->kinematic) return;
  btRigidBody& b = *rec_->body;
  // Scaling by the mass cancels Bullet's division by it: at mass 2, an acceleration of 3 becomes a
  // force of 6. The floor keeps the factor positive when the field is zero or negative.
  btScalar m = btScalar(std::max(mass, 1e-6f));
  switch (mode) {
    case ForceMode::Force:
      b.applyCentralForce(Bt(force));
      break;
    case ForceMode::Acceleration:
      b.applyCentralForce(Bt(force) * m);
      break;
    case ForceMode::Impulse:
      b.applyCentralImpulse(Bt(force));
      break;
    case ForceMode::VelocityChange:
      b.applyCentralImpulse(Bt(force) * m);
      break;
  }
  DrivenByCode(World(), *rec_);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode) {
  if (!rec_ || rec_->kinematic) return;
  World().SyncForQuery();  // the centre of mass where the transform now is
  btRigidBody& b = *rec_->body;
  // The lever arm, in world axes from the centre of mass; a force applied exactly there adds no
  // spin.
  btVector3 rel = Bt(worldPosition) - b.getCenterOfMassPosition();
  btScalar m = btScalar(std::max(mass, 1e-6f));
  switch (mode) {
    case ForceMode::Force:
      b.applyForce(Bt(force), rel);
      break;
    case ForceMode::Acceleration:
      b.applyForce(Bt(force) * m, rel);
      break;
    case ForceMode::Impulse:
      b.applyImpulse(Bt(force), rel);
      break;
    case ForceMode::VelocityChange:
      b.applyImpulse(Bt(force) * m, rel);
      break;
  }
  DrivenByCode(World(), *rec_);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!rec_ || rec_->kinematic) return;
  btRigidBody& b = *rec_->body;
  switch (mode) {
    case ForceMode::Force:
      b.applyTorque(Bt(torque));
      break;
    case ForceMode::Impulse:
      b.applyTorqueImpulse(Bt(torque));
      break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Ignores the mass: scale by the inertia about the torque's axis.
      btVector3 t = Bt(torque);
      // Bullet multiplies a torque by the inverse inertia, so multiplying by the inertia first
      // cancels it: with 4 about the axis, an acceleration of 2 becomes a torque of 8.
      btVector3 w = b.getInvInertiaTensorWorld().inverse() * t;
      if (mode == ForceMode::Acceleration)
        b.applyTorque(w);
      else
        b.applyTorqueImpulse(w);
      break;
    }
  }
  DrivenByCode(World(), *rec_);
}

Vector3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::SetPosition(Vector3 p) { transform().SetPosition(p); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::SetRotation(Quaternion q) { transform().SetRotation(q); }

void Rigidbody::MovePosition(Vector3 p) {
  if (!rec_) {
    transform().SetPosition(p);
    return;
  }
  // A second call before the step replaces the first target.
  rec_->hasMovePosition = true;
  rec_->movePosition = p;
  if (!rec_->kinematic) DrivenByCode(World(), *rec_);
}

void Rigidbody::MoveRotation(Quaternion q) {
  if (!rec_) {
    transform().SetRotation(q);
    return;
  }
  rec_->hasMoveRotation = true;
  rec_->moveRotation = q;
  if (!rec_->kinematic) DrivenByCode(World(), *rec_);
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (!rec_) return transform().position();
  World().SyncForQuery();
  // The offset turns with the body: position (5, 0, 0), offset (0, 1, 0) and a quarter turn about
  // z give (4, 0, 0).
  return transform().position() + transform().rotation() * rec_->com;
}

void Rigidbody::Sleep() {
  if (!rec_) return;
  rec_->sleepRequested = true;
  rec_->body->setLinearVelocity(btVector3(0, 0, 0));
  rec_->body->setAngularVelocity(btVector3(0, 0, 0));
  // Forced, because setActivationState ignores the request on a body whose deactivation is
  // disabled.
  rec_->body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (rec_) World().Wake(*rec_);
}

bool Rigidbody::IsSleeping() const {
  return rec_ && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::SetDrivenExternally(bool on) { drivenExternally_ = on; }

}  // namespace engine
