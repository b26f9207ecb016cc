#pragma once
// A small walled level for the navigation tests: a 20 x 20 m floor whose top is at y = 0,
// built from the physics engine's box colliders, plus helpers to add walls and agents.
//
//        z
//        ^   floor: x, z in [-10, 10]
//        |   wall (optional): x in [-6, 6], z in [-0.5, 0.5], 2 m high
//   -----+-----> x
//
// The island (optional) is a 6 x 6 m floor at x = 30, out of reach of the main floor.

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/box_collider.h"

namespace nav_test {

inline engine::BoxCollider* AddBox(const std::string& name, engine::Vector3 center,
                                   engine::Vector3 size) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform().SetPosition(center);
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->SetSize(size);
  return box;
}

inline engine::BoxCollider* AddFloor() { return AddBox("Floor", {0, -0.5f, 0}, {20, 1, 20}); }
inline engine::BoxCollider* AddWall() { return AddBox("Wall", {0, 1, 0}, {12, 2, 1}); }
inline engine::BoxCollider* AddIsland() { return AddBox("Island", {30, -0.5f, 0}, {6, 1, 6}); }

inline engine::NavMeshSurface* AddSurface() {
  return engine::GameObject::Create("NavSurface")->AddComponent<engine::NavMeshSurface>();
}

inline engine::NavMeshAgent* AddAgent(const std::string& name, engine::Vector3 at) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform().SetPosition(at);
  return go->AddComponent<engine::NavMeshAgent>();
}

// True when the point lies over the wall's footprint.
inline bool InsideWall(engine::Vector3 p) { return std::fabs(p.x) < 6.0f && std::fabs(p.z) < 0.5f; }

// Horizontal distance.
inline float Flat(engine::Vector3 a, engine::Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

inline void RunSeconds(engine::Runtime& rt, float seconds) {
  rt.RunFrames(int64_t(std::lround(seconds * 60.0f)));
}

}  // namespace nav_test
