/*
 * Holds the event and user property names as compile-time text constants, one struct for analytics
 * and one for attribution, with no state or logic. A member can be renamed freely along with its
 * uses, but a changed text starts a new series on the receiving side.
 */
#pragma once
// The names the game's analytics and attribution events go out under. Collected
// dashboards and the attribution partner's campaigns are keyed by these exact texts.

struct AnalyticsStringEvent {
  static constexpr const char* open_app = "open_app";
  static constexpr const char* play_level = "play_level";
  static constexpr const char* win_level = "win_level";
  static constexpr const char* lose_level = "lose_level";
  static constexpr const char* level_start = "level_start";
  static constexpr const char* level_passed = "level_passed";
  static constexpr const char* level_failed = "level_failed";
  static constexpr const char* level_engage = "level_engage";
  static constexpr const char* level_engage_passed = "level_engage_passed";
  static constexpr const char* level_reach = "level_reach";  // a user property
  static constexpr const char* show_interstitial_ads = "show_interstitial_ads";
  static constexpr const char* show_rewarded_ads = "show_rewarded_ads";
  // The same text as the preferences key kImpdauInterKey in AnalyticsManager, but a separate
  // constant: changing one leaves the other as it is. The reward name below is paired with
  // kImpdauRewardKey in the same way.
  static constexpr const char* impdau_inter_passed = "impdau_inter_passed";
  static constexpr const char* impdau_reward_passed = "impdau_reward_passed";
  // For this name and the next three the text differs from the member's name, so search collected
  // data for the text.
  static constexpr const char* interstitial_ads_available = "ad_inter_load";
  static constexpr const char* interstitial_ads_fail_show = "ad_inter_fail";
  static constexpr const char* rewarded_ads_available = "ads_reward_offer";
  static constexpr const char* rewarded_ads_fail_show = "ads_reward_fail";
  static constexpr const char* ad_click_interstitial = "ad_click_interstitial";
  static constexpr const char* ad_click_reward = "ad_click_reward";
  static constexpr const char* ad_click_banner = "ad_click_banner";
  static constexpr const char* ad_click_AOA = "ad_OnAdDidRecordImpression_aoa";
  // Not to be confused with the preferences key "days_played", which holds the stored count.
  static constexpr const char* daysPlaying = "days_playing";  // a user property
};

// Kept apart from the analytics names because these go to another service. Here each text equals
// its member's name.
struct AttributionStringEvent {
  static constexpr const char* af_inters_api_called = "af_inters_api_called";
  static constexpr const char* af_inters_ad_eligible = "af_inters_ad_eligible";
  static constexpr const char* af_inters_displayed = "af_inters_displayed";
  static constexpr const char* af_rewarded_ad_eligible = "af_rewarded_ad_eligible";
  static constexpr const char* af_rewarded_api_called = "af_rewarded_api_called";
  static constexpr const char* af_rewarded_ad_displayed = "af_rewarded_ad_displayed";
  static constexpr const char* af_rewarded_ad_completed = "af_rewarded_ad_completed";
};
