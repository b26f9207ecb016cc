/*
 * Holds configuration names as compile-time strings, so code shares one spelling of each.
 */
#pragma once
// Keys: the names of the remote-configuration values. The remote configuration holds
// their defaults and meaning.

struct Keys {
  static constexpr const char* ConfigAdCappingTime = "ad_capping_time";
  static constexpr const char* EnableBooster = "enable_booster";
  static constexpr const char* EnableSelectSkill = "enable_select_skill";
  static constexpr const char* IntersConfigPosition = "inters_config_position";
  static constexpr const char* ConfigIntersStartLevel = "inters_start_level";
  static constexpr const char* ConfigPopupRateUsLevel = "popup_rate_us_level";
  // The string keeps its "config_" prefix, while ConfigAdCappingTime maps to "ad_capping_time": a
  // string cannot be derived from its constant's name.
  static constexpr const char* ConfigStartSelectSkill = "config_start_select_skill";
  // The suffix is upper case, unlike the rest of the key.
  static constexpr const char* ConfigAoaIdTier1And = "aoa_id_tier_1_AND";
  static constexpr const char* ConfigAoaIdTier2And = "aoa_id_tier_2_AND";
  static constexpr const char* ConfigAoaIdTier3And = "aoa_id_tier_3_AND";
  static constexpr const char* ConfigPositionShowInter = "position_show_inter";
  // Ends in "s", so it differs from the "UpdateRemoteConfig" text of AnalyticsServiceAction.
  static constexpr const char* EventUpdateRemoteConfig = "UpdateRemoteConfigs";
};
