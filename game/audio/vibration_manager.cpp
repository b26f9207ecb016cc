/*
 * Plays a haptic pulse only when both the stored switch and the haptics service allow it.
 */
#include "game/audio/vibration_manager.h"

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"

ENGINE_REGISTER_COMPONENT(VibrationManager) {
  t.Method("HapticSoft", &VibrationManager::HapticSoft);
}

bool VibrationManager::vibrate() {
  // Any nonzero value, not just 1, reads as off.
  return engine::Runtime::Current().prefs().GetInt(kVibrateKey, 0) == 0;
}

void VibrationManager::vibrate(bool on) {
  engine::PreferencesStore& prefs = engine::Runtime::Current().prefs();
  prefs.SetInt(kVibrateKey, on ? 0 : 1);
  prefs.Save();
}

void VibrationManager::Haptic(sdk::HapticTypes type) {
  // The switch is read anew for each pulse, so no cached state can go stale.
  if (vibrate() && sdk::Haptics::Enabled()) sdk::Haptics::Current().Pulse(type);
}
