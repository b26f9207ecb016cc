/*
 * Keeps the player's settings directly in the preferences store, without a cached copy, so a
 * getter gives what was last stored. Volume setters also push the new values to the live audio
 * sources; the other setters only store their switch. Two helpers turn the motion and text
 * switches into durations and font sizes.
 */
#include "game/screens/player_options.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/text.h"
#include "game/audio/music_manager.h"

namespace {
engine::PreferencesStore& Prefs() { return engine::Runtime::Current().prefs(); }

// Only the exact value 1 counts as on; a missing key reads as off.
bool GetFlag(const char* key) { return Prefs().GetInt(key, 0) == 1; }
void SetFlag(const char* key, bool on) {
  Prefs().SetInt(key, on ? 1 : 0);
  Prefs().Save();
}
void SetVolume(const char* key, float v) {
  // Clamping happens on writing only: 1.4 is stored as 1, while the getters return the stored
  // number as it is.
  Prefs().SetFloat(key, std::clamp(v, 0.0f, 1.0f));
  Prefs().Save();
}

// Reads the volumes back from the store, so it has to run after SetVolume. Without a MusicManager
// the new value is still saved, just not applied.
void ApplyVolumes() {
  MusicManager* m = engine::FindObjectOfType<MusicManager>();
  if (!m) return;
  if (m->musicSource) m->musicSource->volume = PlayerOptions::musicVolume();
  const float sound = PlayerOptions::soundVolume();
  if (m->soundSource) m->soundSource->volume = sound;
  for (auto& s : m->effectSource)
    if (s) s->volume = sound;
}
}  // namespace

float PlayerOptions::musicVolume() { return Prefs().GetFloat(kMusicVolumeKey, 1); }
void PlayerOptions::musicVolume(float v) {
  SetVolume(kMusicVolumeKey, v);
  ApplyVolumes();
}
float PlayerOptions::soundVolume() { return Prefs().GetFloat(kSoundVolumeKey, 1); }
void PlayerOptions::soundVolume(float v) {
  SetVolume(kSoundVolumeKey, v);
  ApplyVolumes();
}
bool PlayerOptions::leftHanded() { return GetFlag(kLeftHandedKey); }
void PlayerOptions::leftHanded(bool on) { SetFlag(kLeftHandedKey, on); }
bool PlayerOptions::largerText() { return GetFlag(kLargerTextKey); }
void PlayerOptions::largerText(bool on) { SetFlag(kLargerTextKey, on); }
bool PlayerOptions::reducedMotion() { return GetFlag(kReducedMotionKey); }
void PlayerOptions::reducedMotion(bool on) { SetFlag(kReducedMotionKey, on); }
bool PlayerOptions::colorBlindCones() { return GetFlag(kColorBlindConesKey); }
void PlayerOptions::colorBlindCones(bool on) { SetFlag(kColorBlindConesKey, on); }

float PlayerOptions::TweenSeconds(float seconds) {
  // The cap takes over above 0.3 s: 0.15 s becomes 0.05 s, while 0.6 s would give 0.2 s and is cut
  // to 0.1 s.
  return reducedMotion() ? std::min(seconds / 3, 0.1f) : seconds;
}

// Integer division rounds the extra quarter down: 30 becomes 37, and sizes below 4 stay unchanged.
int PlayerOptions::TextSize(int size) { return largerText() ? size + size / 4 : size; }

void PlayerOptions::EnlargeTexts(engine::GameObject& root) {
  if (!largerText()) return;
  // Sizes are changed in place, so a second call on the same root enlarges them again: 40 becomes
  // 50, then 62. Call it once per created object.
  for (engine::Text* t : root.GetComponentsInChildren<engine::Text>(true))
    t->fontSize = TextSize(t->fontSize);
}
