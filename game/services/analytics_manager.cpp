/*
 * Turns game and advert happenings into named events with typed parameters. Log passes them to the
 * analytics service manager, while Attribute sends to the attribution service directly; some
 * happenings go to both, and a completed rewarded advert goes to attribution alone. The advert
 * counters and the count of days played are kept in the preferences, so they carry on from one run
 * to the next. The date comes from Today, whose clock can be replaced with SetClock.
 */
#include "game/services/analytics_manager.h"

#include <ctime>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "game/services/analytics_service_manager.h"
#include "game/services/analytics_string_event.h"
#include "sdk/analytics/analytics.h"
#include "sdk/network/reachability.h"

namespace {

using Params = std::vector<sdk::Parameter>;

// Kept with the runtime's globals. An empty clock means that Today reads the system time.
struct ClockState {
  std::function<AnalyticsManager::LocalDay()> clock;
};

// The analytics forwarder, when the manager exists (never made from here).
AnalyticsServiceManager* Service() {
  return AnalyticsServiceManager::IsExist() ? AnalyticsServiceManager::_instance().get() : nullptr;
}

// Without a manager the event is dropped, not queued, so events logged before it exists are not
// sent later.
void Log(const char* name, const Params& params = {}) {
  if (AnalyticsServiceManager* s = Service()) s->LogAnalyticsEvent(name, params);
}

// Does not depend on the analytics manager, so attribution events go out even when Log drops its
// own.
void Attribute(const char* name, const std::map<std::string, std::string>& values = {}) {
  sdk::Analytics::Attribution().SendEvent(name, values);
}

// The helper chosen fixes the type that is sent: level 5 goes out as the text "5" in play_level
// but as the number 5 in level_engage.
sdk::Parameter Int(const char* name, int64_t v) { return {name, v}; }
sdk::Parameter Text(const char* name, std::string v) { return {name, std::move(v)}; }

// Adds one to a counter of adverts shown, then reports it to both services.
void CountImpdau(const char* key, const char* event) {
  engine::PreferencesStore& prefs = engine::Runtime::Current().prefs();
  // A missing counter counts as 0, so the first advert reports 1; with 7 stored, 8 is written and
  // sent. The count goes up even when no manager exists to receive the event.
  const int count = prefs.GetInt(key, 0) + 1;
  prefs.SetInt(key, count);
  Log(event, {Int("ImpdauPassed", count)});
  Attribute(event, {{"ImpdauPassed", std::to_string(count)}});
}

Params ShowAdParams(int hasAds, const std::string& placement) {
  return {Text("has_ads", hasAds != 0 ? "Yes" : "No"),
          Text("internet_available", AnalyticsManager::HasInternet()),
          Text("placement", placement)};
}

}  // namespace

void AnalyticsManager::LogEventOpenApp() { Log(AnalyticsStringEvent::open_app); }

// fail_count is accepted but not sent, here and in the win and lose events.
void AnalyticsManager::LogEventPlayLevel(int level, int /*fail_count*/) {
  engine::Log::Info("Event Play");
  Log(AnalyticsStringEvent::play_level, {Text("level", std::to_string(level))});
}

void AnalyticsManager::LogEventWinLevel(int level, int /*fail_count*/) {
  engine::Log::Info("Event Win");
  Log(AnalyticsStringEvent::win_level, {Text("level", std::to_string(level))});
}

void AnalyticsManager::LogEventLoseLevel(int level, int /*fail_count*/) {
  engine::Log::Info("Event Loses");
  Log(AnalyticsStringEvent::lose_level, {Text("level", std::to_string(level))});
}

// The forms without arguments report has_ads as "Yes" and an empty placement.
void AnalyticsManager::LogEventShowInterstitial() { LogEventShowInterstitial(1, ""); }
void AnalyticsManager::LogEventShowReward() { LogEventShowReward(1, ""); }

void AnalyticsManager::LogEventShowInterstitial(int hasAds, const std::string& placement) {
  Log(AnalyticsStringEvent::show_interstitial_ads, ShowAdParams(hasAds, placement));
  // Attribution receives the bare event name; the advert's parameters go to analytics only.
  Attribute(AnalyticsStringEvent::show_interstitial_ads);
}

void AnalyticsManager::LogEventShowReward(int hasAds, const std::string& placement) {
  Log(AnalyticsStringEvent::show_rewarded_ads, ShowAdParams(hasAds, placement));
  Attribute(AnalyticsStringEvent::show_rewarded_ads);
}

void AnalyticsManager::LogEventImpdauInterPassed() {
  CountImpdau(kImpdauInterKey, AnalyticsStringEvent::impdau_inter_passed);
}

void AnalyticsManager::LogEventImpdauRewardPassed() {
  CountImpdau(kImpdauRewardKey, AnalyticsStringEvent::impdau_reward_passed);
}

void AnalyticsManager::LogEventClickInterAds() { Log(AnalyticsStringEvent::ad_click_interstitial); }
void AnalyticsManager::LogEventClickRewardedVideoAds() {
  Log(AnalyticsStringEvent::ad_click_reward);
}
void AnalyticsManager::LogEventClickBannerAds() { Log(AnalyticsStringEvent::ad_click_banner); }
void AnalyticsManager::LogEventClickAOAAds() { Log(AnalyticsStringEvent::ad_click_AOA); }

// Counts the different days on which this is called, not the time between them. With 3 days stored
// and day 45 as the latest, a call on day 46 stores and reports 4, and a second call that day
// returns early without sending anything.
void AnalyticsManager::SetUserPropertyDayPlaying() {
  engine::PreferencesStore& prefs = engine::Runtime::Current().prefs();
  const int daysPlayed = prefs.GetInt(kDaysPlayedKey, 0);
  // The default -1 matches no day from the system clock, where days start at 1, so a fresh store
  // counts its first day.
  const int latestDay = prefs.GetInt(kLatestDayKey, -1);
  const LocalDay today = Today();
  // A store from before the year was kept has none: its day is taken as this year's.
  const int latestYear = prefs.GetInt(kLatestDayYearKey, today.year);
  // The year is compared too, since the same day number comes round again: day 45 of the next year
  // is a new day.
  if (latestDay == today.dayOfYear && latestYear == today.year) return;
  const int count = daysPlayed + 1;
  prefs.SetInt(kDaysPlayedKey, count);
  prefs.SetInt(kLatestDayKey, today.dayOfYear);
  prefs.SetInt(kLatestDayYearKey, today.year);
  // The new count is already stored at this point, so a day is counted even without a manager; the
  // property then catches up on the next new day that has one.
  if (AnalyticsServiceManager* s = Service())
    s->SetUserProperty(AnalyticsStringEvent::daysPlaying, std::to_string(count));
}

void AnalyticsManager::LogEventLevelEngage(int level, int result) {
  Log(AnalyticsStringEvent::level_engage,
      {Int("Level", level), Text("Result", result != 0 ? "Win" : "Lose")});
}

void AnalyticsManager::LogEventLevelEngagePassed(int engageWithLevel) {
  Log(AnalyticsStringEvent::level_engage_passed, {Int("EngageWithLevel", engageWithLevel)});
}

void AnalyticsManager::LogEventLevelStart(int level) {
  Log(AnalyticsStringEvent::level_start, {Int("Level", level)});
}

// Sends the same event as the form above but names the level "level" instead of "Level", so a
// reader of level_start meets both names.
void AnalyticsManager::LogEventLevelStart(int level, int current_gold) {
  Log(AnalyticsStringEvent::level_start, {Int("level", level), Int("current_gold", current_gold)});
}

namespace {
// Shared by both forms of LogEventLevelPassed, so the user property is updated whichever of them
// the game calls.
void LevelReached(int level) {
  if (AnalyticsServiceManager* s = Service())
    s->SetUserProperty(AnalyticsStringEvent::level_reach, std::to_string(level));
}
}  // namespace

void AnalyticsManager::LogEventLevelPassed(int level) {
  Log(AnalyticsStringEvent::level_passed, {Int("Level", level)});
  LevelReached(level);
}

void AnalyticsManager::LogEventLevelPassed(int level, int time_played) {
  Log(AnalyticsStringEvent::level_passed, {Int("level", level), Int("time_played", time_played)});
  LevelReached(level);
}

void AnalyticsManager::LogEventLevelFailed(int level) {
  Log(AnalyticsStringEvent::level_failed, {Int("Level", level)});
}

void AnalyticsManager::LogEventLevelFailed(int level, int fail_count) {
  Log(AnalyticsStringEvent::level_failed, {Int("level", level), Int("fail_count", fail_count)});
}

// One happening goes out under two names: the game's own event to analytics, and the af_ name to
// attribution.
void AnalyticsManager::LogEventInterstitialAvailable() {
  Log(AnalyticsStringEvent::interstitial_ads_available);
  Attribute(AttributionStringEvent::af_inters_api_called);
}

void AnalyticsManager::LogEventInterstitialFailToShow(const std::string& errormsg) {
  Log(AnalyticsStringEvent::interstitial_ads_fail_show, {Text("errormsg", errormsg)});
}

void AnalyticsManager::LogEventRewardVideoAvailable() {
  Log(AnalyticsStringEvent::rewarded_ads_available);
  Attribute(AttributionStringEvent::af_rewarded_api_called);
}

void AnalyticsManager::LogEventRewardVideoFailToShow(const std::string& errormsg) {
  Log(AnalyticsStringEvent::rewarded_ads_fail_show, {Text("errormsg", errormsg)});
}

void AnalyticsManager::LogEventRewardAdComplete() {
  Attribute(AttributionStringEvent::af_rewarded_ad_completed);
}

// Gives text rather than a bool because the result is sent as a text parameter. Any state other
// than NotReachable counts as "Yes".
std::string AnalyticsManager::HasInternet() {
  return sdk::Reachability::Current().Reachability() != sdk::NetworkReachability::NotReachable
             ? "Yes"
             : "No";
}

AnalyticsManager::LocalDay AnalyticsManager::Today() {
  if (auto& clock = engine::Runtime::Current().Global<ClockState>().clock) return clock();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_yday counts from 0 and tm_year from 1900, so 1 January 2024, held as 0 and 124, becomes day
  // 1 of 2024. As the time is local, the day changes at the device's midnight.
  return {local.tm_yday + 1, local.tm_year + 1900};
}

// Passing an empty function brings back the system clock, since Today tests the clock before
// calling it.
void AnalyticsManager::SetClock(std::function<LocalDay()> clock) {
  engine::Runtime::Current().Global<ClockState>().clock = std::move(clock);
}
