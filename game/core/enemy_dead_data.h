#pragma once
// EnemyDeadData: the payload of "ENEMY_DIE", published once per enemy that is killed,
// taken over or mind-controlled.

#include <cstdint>
#include <string>

#include "engine/core/math.h"

struct EnemyDeadData {
  int32_t goldReward = 0;  // coins the kill pays
  engine::Vector3 pos;     // where the enemy died

  // {"goldReward":N,"pos":[x,y,z]}, for the run trace.
  std::string ToJson() const;
};
