// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#include "game/ui/ui_manager.h"

#include "engine/content/type_registry.h"
#include "game/core/data/data_manager.h"
#include "game/core/my_strings.h"

int32_t UIManager::totalReward = 0;

ENGINE_REGISTER_COMPONENT(UIManager) {
  t.Field("mainCanvas", &UIManager::mainCanvas);
  t.Field("goldParticle", &UIManager::goldParticle);
  t.Field("goldText", &UIManager::goldText);
}

void UIManager::UpdateCoin(int coinValue) {
  DataManager::Gold(DataManager::Gold() + coinValue);
  if (goldText) goldText->text = MyStrings::ScoreShow(DataManager::Gold());
}
