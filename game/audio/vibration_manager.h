#pragma once
// VibrationManager: short haptic pulses through the haptics service, while the
// "Vibrate" switch is on. The switch is stored inverted (0 = on, 1 = off) so that a fresh
// install vibrates. The game asks for soft impacts throughout.
//
//   VibrationManager::Instance()->Haptic(sdk::HapticTypes::SoftImpact);

#include "game/frame/singleton_component.h"
#include "sdk/haptics/haptics.h"

class VibrationManager : public SingletonComponent<VibrationManager> {
 public:
  static constexpr const char* kVibrateKey = "Vibrate";

  // True = allowed. The setter writes the key and saves the preferences at once.
  static bool vibrate();
  static void vibrate(bool on);

  // One pulse of the kind, with the service's default options, when vibrate is on.
  void Haptic(sdk::HapticTypes type);
  // What content buttons and events call: a soft impact.
  void HapticSoft() { Haptic(sdk::HapticTypes::SoftImpact); }
};
