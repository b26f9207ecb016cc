// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "game/frame/singleton_component.h"

class UIManager : public SingletonComponent<UIManager> {
 public:
  engine::Ref<engine::Text> goldText;

  // Adds `coinValue` (may be negative) to the coin balance and shows the new total.
  void UpdateCoin(int coinValue);
};
