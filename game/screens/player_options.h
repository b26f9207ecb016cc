#pragma once
// PlayerOptions: the comfort settings of the settings box beyond sound, music and
// vibration, kept in the preferences store (each setter saves at once):
//   "MusicVolume", "SoundVolume"  float 0..1 (default 1): the music and effect sources
//   "LeftHanded"                  int 1: the joystick sits on the right, buttons on the left
//   "LargerText"                  int 1: HUD and dialog text one step larger
//   "ReducedMotion"               int 1: no screen shake (there is none yet), tweens shortened
//   "ColorBlindCones"             int 1: the vision cones use the colour-blind-safe palette
// The volumes reach MusicManager's sources when it lives; the other switches are read by
// the parts they steer: the joystick when it starts, the vision cones every frame, the
// texts when a dialog is made, the tweens when they start. Any screen shake added later
// must be skipped under "ReducedMotion".

#include <string>

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

class PlayerOptions {
 public:
  PlayerOptions() = delete;

  static constexpr const char* kMusicVolumeKey = "MusicVolume";
  static constexpr const char* kSoundVolumeKey = "SoundVolume";
  static constexpr const char* kLeftHandedKey = "LeftHanded";
  static constexpr const char* kLargerTextKey = "LargerText";
  static constexpr const char* kReducedMotionKey = "ReducedMotion";
  static constexpr const char* kColorBlindConesKey = "ColorBlindCones";

  static float musicVolume();
  static void musicVolume(float v);  // clamped to 0..1
  static float soundVolume();
  static void soundVolume(float v);
  static bool leftHanded();
  static void leftHanded(bool on);
  static bool largerText();
  static void largerText(bool on);
  static bool reducedMotion();
  static void reducedMotion(bool on);
  static bool colorBlindCones();
  static void colorBlindCones(bool on);

  // Tween length under reduced motion (a third, at most 0.1 s).
  static float TweenSeconds(float seconds);
  // Text size for a template's size under "LargerText" (a quarter larger).
  static int TextSize(int size);
  // Under "LargerText", makes every label under `root` one step larger (dialogs and boxes
  // call it when they are made).
  static void EnlargeTexts(engine::GameObject& root);
};
