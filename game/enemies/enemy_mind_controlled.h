#pragma once
// EnemyMindControlled: a guard that the parasite cannot take over as a host. It patrols,
// sees, chases and can be bitten into an ally like any guard, but the host hand-over does
// nothing: it keeps its state, vision, agent, body and component, and reports nothing.

#include "game/enemies/enemy.h"

class EnemyMindControlled : public Enemy {
 public:
  void OnChange(engine::Transform*) override {}
};
