#pragma once
// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
// The two end-of-level popups the HUD drives beyond activating them: the boss victory
// popup, which crosses out the beaten boss's portrait, and the boss lose popup with its
// revive countdown. Here the cross only takes its second and the countdown is not shown.

#include <functional>

#include "engine/core/component.h"

class PopUpWinBoss : public engine::Behaviour {
 public:
  // Draws the cross over 1 s; `onComplete` then runs.
  void ShowXAnim(std::function<void()> onComplete);
  void Hide();
};

class PopUpBossLose : public engine::Behaviour {
 public:
  // Starts the revive countdown.
  void Show();
  // Stops the countdown (after a revive).
  void Dispose();
};
