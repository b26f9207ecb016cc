// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#pragma once
// UIManager: the HUD of the Main scene. The boss fills its boss bar.

#include "engine/core/object.h"
#include "game/frame/singleton_component.h"
#include "game/ui/bars.h"

class UIManager : public SingletonComponent<UIManager> {
 public:
  // The boss's health bar on the HUD; the boss sets its maximum and takes every hit off it.
  engine::Ref<HealthBar> hpBoss;
};
