#pragma once
// ObserverName: the event-bus topics. Publishers and subscribers always use these
// constants, never the strings. Note that UNLOCK_SKIN travels as "UNLOCK_SKILL": saved
// traces and content already use that string for the skin purchase.

struct ObserverName {
  static constexpr const char* CLICK_TO_PLAY = "CLICK_TO_PLAY";
  static constexpr const char* OPEN_SELLECT_SKILL = "OPEN_SELLECT_SKILL";
  static constexpr const char* SELLECT_SKILL = "SELLECT_SKILL";
  static constexpr const char* SELLECT_SKILL_COMPLETE = "SELLECT_SKILL_COMPLETE";
  static constexpr const char* KILL_HOST = "KILL_HOST";
  static constexpr const char* NEW_HOST = "NEW_HOST";
  static constexpr const char* ENEMY_DIE = "ENEMY_DIE";
  static constexpr const char* MOVE_TO_END_POINT = "MOVE_TO_END_POINT";
  static constexpr const char* WIN = "WIN";
  static constexpr const char* BOSS_DIE = "BOSS_DIE";
  static constexpr const char* LOSES = "LOSES";
  static constexpr const char* REVIVE = "REVIVE";
  static constexpr const char* PICK_UP_KEY = "PICK_UP_KEY";
  static constexpr const char* USE_KEY = "USE_KEY";
  static constexpr const char* UNLOCK_SKIN = "UNLOCK_SKILL";
  static constexpr const char* UNLOCK_SKILL_WITH_ADS = "UNLOCK_SKILL_WITH_ADS";
  static constexpr const char* SHOP_WATCH_ADS_COMPLETE = "SHOP_WATCH_ADS_COMPLETE";
  static constexpr const char* USE_SKIN = "USE_SKIN";
  static constexpr const char* VIEW_SKIN = "VIEW_SKIN";
};
