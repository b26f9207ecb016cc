#pragma once
// The guards' ray casts (sight lines, the probes ahead and below, the cone's fan) go
// through here so that a benchmark can record one frame's rays and replay them straight
// through the physics world, to tell the cost of the rays from the cost of the logic.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics.h"

namespace enemy_rays {

struct Ray {
  engine::Vector3 origin, direction;
  float length = 0;
  int32_t mask = 0;
};

bool Raycast(engine::Vector3 origin, engine::Vector3 direction, engine::RaycastHit& hit,
             float length, int32_t mask);
bool Raycast(engine::Vector3 origin, engine::Vector3 direction, float length, int32_t mask);

// Every ray cast through here is appended to `log` until StopRecording (per runtime).
void StartRecording(std::vector<Ray>* log);
void StopRecording();

}  // namespace enemy_rays
