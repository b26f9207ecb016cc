// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#include "game/ui/spin_random_gold.h"

#include "engine/content/type_registry.h"

ENGINE_REGISTER_COMPONENT(SpinRandomGold) {
  t.Field("timeMove", &SpinRandomGold::timeMove);
  t.Field("movePoints", &SpinRandomGold::movePoints);
  t.Field("arrow", &SpinRandomGold::arrow);
}

void SpinRandomGold::StopSpin() {}
void SpinRandomGold::ContinueSpin() {}
