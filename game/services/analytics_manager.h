#pragma once
// AnalyticsManager: every analytics and attribution event the game can send, by name and
// parameters. Game code calls these and nothing else; the analytics calls go through
// AnalyticsServiceManager (dropped while the analytics service is not ready), the
// attribution events straight to the attribution service (always sent).
//
// Counters kept in the preferences: "days_played" and "latest_day" (with the year of that
// day in "latest_day_year", so the same day of the year a year later still counts), and
// "impdau_inter_passed" / "impdau_reward_passed" (adverts shown, all launches together).

#include <functional>
#include <string>

class AnalyticsManager {
 public:
  AnalyticsManager() = delete;

  static constexpr const char* kDaysPlayedKey = "days_played";
  static constexpr const char* kLatestDayKey = "latest_day";
  static constexpr const char* kLatestDayYearKey = "latest_day_year";
  static constexpr const char* kImpdauInterKey = "impdau_inter_passed";
  static constexpr const char* kImpdauRewardKey = "impdau_reward_passed";

  // Called by the game.
  static void LogEventOpenApp();
  static void LogEventPlayLevel(int level, int fail_count);
  static void LogEventWinLevel(int level, int fail_count);
  static void LogEventLoseLevel(int level, int fail_count);
  static void LogEventShowInterstitial();
  static void LogEventImpdauInterPassed();
  static void LogEventShowReward();
  static void LogEventImpdauRewardPassed();
  static void LogEventClickInterAds();
  static void LogEventClickRewardedVideoAds();
  static void LogEventClickBannerAds();
  static void LogEventClickAOAAds();
  static void SetUserPropertyDayPlaying();

  // Available, not called by this game.
  static void LogEventLevelEngage(int level, int result);
  static void LogEventLevelEngagePassed(int engageWithLevel);
  static void LogEventLevelStart(int level);
  static void LogEventLevelStart(int level, int current_gold);
  static void LogEventLevelPassed(int level);
  static void LogEventLevelPassed(int level, int time_played);
  static void LogEventLevelFailed(int level);
  static void LogEventLevelFailed(int level, int fail_count);
  static void LogEventShowInterstitial(int hasAds, const std::string& placement);
  static void LogEventShowReward(int hasAds, const std::string& placement);
  static void LogEventInterstitialAvailable();
  static void LogEventInterstitialFailToShow(const std::string& errormsg);
  static void LogEventRewardVideoAvailable();
  static void LogEventRewardVideoFailToShow(const std::string& errormsg);
  static void LogEventRewardAdComplete();
  // "Yes" when the device reports any network reachability, else "No".
  static std::string HasInternet();

  // The local calendar day: day of the year (1..366) and year.
  struct LocalDay {
    int dayOfYear = 1;
    int year = 1970;
  };
  // Today by the local clock, or by the clock a test set (nullptr: the real one again).
  static LocalDay Today();
  static void SetClock(std::function<LocalDay()> clock);
};
