// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#include "game/ui/end_popups.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"

ENGINE_REGISTER_COMPONENT(PopUpWinBoss) {}
ENGINE_REGISTER_COMPONENT(PopUpBossLose) {}

void PopUpWinBoss::ShowXAnim(std::function<void()> onComplete) {
  engine::Runtime::Current().timers().After(this, 1, [onComplete] {
    if (onComplete) onComplete();
  });
}

void PopUpWinBoss::Hide() { gameObject().SetActive(false); }

void PopUpBossLose::Show() {}
void PopUpBossLose::Dispose() {}
