#pragma once
// RatePopup: five stars (left to right); a tap on one lights it and those before it. Rating
// with four or five stars opens the store page (`linkApp`); any rating, and Later, close
// (destroy) the popup.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

class RatePopup : public engine::Behaviour {
 public:
  std::string linkApp;
  engine::SpritePtr starOff;
  engine::SpritePtr starOn;
  std::vector<engine::Ref<engine::Button>> stars;
  int currentIndex = 0;

  // What opens a link; by default it only logs "RatePopup: open <link>" (the game library
  // has no platform layer). The app or a test may replace it.
  static std::function<void(const std::string&)>& OpenLink();

  void Start() override;
  void OnClickStar(int index);
  void RateNow();
  void Later() { Close(); }
  void Close();
};
