#pragma once
// AnimationName: the names of the player's own clips, which weapon skills swap out
// (a skill's idle clip replaces Idle, its attack clip replaces Attack).

struct AnimationName {
  static constexpr const char* Idle = "Armature_idle2";
  static constexpr const char* Attack = "Armature_danhgan";
  static constexpr const char* Bite = "Armature_Fcan";
};
