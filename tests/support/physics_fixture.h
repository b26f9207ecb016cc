#pragma once
// Small builders for physics tests: objects with colliders and bodies made in code, and
// a probe that records trigger callbacks as text.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace physics_test {

inline engine::GameObject* Box(const std::string& name, engine::Vector3 pos,
                               engine::Vector3 size = {1, 1, 1}, int layer = 0,
                               engine::Transform* parent = nullptr) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->SetLayer(layer);
  go->transform().SetPosition(pos);
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
  return go;
}

inline engine::GameObject* TriggerBox(const std::string& name, engine::Vector3 pos,
                                      engine::Vector3 size = {2, 2, 2}, int layer = 0) {
  engine::GameObject* go = Box(name, pos, size, layer);
  go->GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
  return go;
}

inline engine::Rigidbody* AddBody(engine::GameObject* go, bool kinematic = false,
                                  bool gravity = true) {
  auto* rb = go->AddComponent<engine::Rigidbody>();
  rb->isKinematic = kinematic;
  rb->useGravity = gravity;
  return rb;
}

// Trigger callbacks of the current runtime, as "<Phase> <receiver> <- <other>".
struct TriggerLog {
  std::vector<std::string> lines;
};
inline std::vector<std::string>& Lines() {
  return engine::Runtime::Current().Global<TriggerLog>().lines;
}

class TriggerProbe : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override { Note("Enter", other); }
  void OnTriggerStay(engine::Collider& other) override { Note("Stay", other); }
  void OnTriggerExit(engine::Collider& other) override { Note("Exit", other); }

 private:
  void Note(const char* what, engine::Collider& other) {
    Lines().push_back(std::string(what) + " " + name() + " <- " + other.name());
  }
};

// Moves its object by `step` in every fixed step (before the physics step runs).
class FixedMover : public engine::Behaviour {
 public:
  engine::Vector3 step;
  int steps = 0;
  void FixedUpdate() override {
    ++steps;
    transform().SetPosition(transform().position() + step);
  }
};

// Sets its body's velocity in every fixed step, as a character controller does.
class VelocityDriver : public engine::Behaviour {
 public:
  engine::Vector3 target;
  void FixedUpdate() override { GetComponent<engine::Rigidbody>()->SetVelocity(target); }
};

}  // namespace physics_test
