// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#pragma once
// UIManager: the HUD. Only the damage overlay's pulse that the security cameras start and
// stop is here.

#include "game/frame/singleton_component.h"

class UIManager : public SingletonComponent<UIManager> {
 public:
  // Starts the overlay pulse (`duration` is not used).
  void DamageOverlay(float duration) { (void)duration; }
  // Stops the pulse `stopDelay` seconds from now.
  void StopOverlay(float stopDelay) { (void)stopDelay; }
};
