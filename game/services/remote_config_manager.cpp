/*
 * Fetches the remote configuration and copies checked values into settings that the game reads
 * through static accessors. SetupDefaultConfigs gives the service its fallbacks, FetchData starts
 * a fetch, and FetchComplete examines the result and requests activation, with SetupRemoteConfigs
 * as the handler that does the copying. A value that cannot be read or lies out of range is logged
 * and the current setting stays.
 */
#include "game/services/remote_config_manager.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/frame/keys.h"

namespace {

// These initial values apply until SetupRemoteConfigs replaces them, one field at a time.
struct RemoteValues {
  int interstitialCappingTime = 30;
  int interstitialStartLevel = 2;
  int IntersConfigPosition = 0;
  int StartShowSelectSkill = 3;
  bool enableBooster = true;
  bool enableSelectSkill = true;
  std::vector<int> levelRateGamePopUp;
  std::vector<int> levelConfig;
};
// The values hang on the current runtime, not on a manager object, which lets the static accessors
// and the static activation handler share them.
RemoteValues& Values() { return engine::Runtime::Current().Global<RemoteValues>(); }

// "2026-12-26 01:56:13" in local time.
std::string LocalTimeText(int64_t ms) {
  // The service's time is in milliseconds; the division drops the fraction of a second.
  const std::time_t t = std::time_t(ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A remote text as it may go into the log: short, and on one line.
std::string Shown(const std::string& text) {
  // Counts bytes: a text of 61 or more is cut to 60 and gets three dots, so the result is at most
  // 63 long.
  std::string out = text.size() > 60 ? text.substr(0, 60) + "..." : text;
  // Control characters, line breaks and tabs among them, become '?'. The unsigned cast keeps bytes
  // of 0x80 and above from counting as negative and being replaced too.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return out;
}

// An integer remote value within [lo, hi] into `field`; anything else is logged and the
// field keeps its value.
void ReadInt(const char* key, int& field, int64_t lo, int64_t hi) {
  const sdk::ConfigValue v = RemoteConfigManager::GetValues(key);
  const std::optional<int64_t> n = v.TryLong();
  // The range is tested on the 64-bit number before it is narrowed to int. With a capping limit of
  // 86400, a remote 90000 is refused and a field holding 30 keeps 30.
  if (n && *n >= lo && *n <= hi) {
    field = int(*n);
    return;
  }
  engine::Log::Warning(std::string("Remote config: ") + key + " = '" + Shown(v.StringValue()) +
                       "' is not a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + "; keeping " + std::to_string(field));
}

void ReadBool(const char* key, bool& field) {
  const sdk::ConfigValue v = RemoteConfigManager::GetValues(key);
  // The outer test asks whether the text could be read as a boolean at all, so a valid false is
  // stored and not mistaken for a missing value.
  if (std::optional<bool> b = v.TryBoolean()) {
    field = *b;
    return;
  }
  engine::Log::Warning(std::string("Remote config: ") + key + " = '" + Shown(v.StringValue()) +
                       "' is not true or false; keeping " + (field ? "true" : "false"));
}

// Sane bounds of the remote integers: a capping time of at most a day, levels within what
// a player can reach.
constexpr int64_t kMaxCappingSeconds = 24 * 3600;
constexpr int64_t kMaxLevel = 100000;

}  // namespace

// The accessors return references into the shared values, so an assignment through one is seen by
// later readers.
int& RemoteConfigManager::interstitialCappingTime() { return Values().interstitialCappingTime; }
int& RemoteConfigManager::interstitialStartLevel() { return Values().interstitialStartLevel; }
int& RemoteConfigManager::IntersConfigPosition() { return Values().IntersConfigPosition; }
int& RemoteConfigManager::StartShowSelectSkill() { return Values().StartShowSelectSkill; }
bool& RemoteConfigManager::enableBooster() { return Values().enableBooster; }
bool& RemoteConfigManager::enableSelectSkill() { return Values().enableSelectSkill; }
std::vector<int>& RemoteConfigManager::levelRateGamePopUp() { return Values().levelRateGamePopUp; }
std::vector<int>& RemoteConfigManager::levelConfig() { return Values().levelConfig; }

// alive_ tells a pending fetch callback whether this manager still exists.
RemoteConfigManager::RemoteConfigManager() : alive_(std::make_shared<bool>(true)) {}
RemoteConfigManager::~RemoteConfigManager() { *alive_ = false; }

void RemoteConfigManager::SetupDefaultConfigs() {
  SetupDefaultConfigs({
      {Keys::ConfigStartSelectSkill, int64_t(3)},
      {Keys::ConfigAdCappingTime, int64_t(0)},
      {Keys::EnableBooster, true},
      {Keys::EnableSelectSkill, true},
      {Keys::IntersConfigPosition, int64_t(0)},
      {Keys::ConfigIntersStartLevel, int64_t(2)},
      {Keys::ConfigPopupRateUsLevel, std::string(kDefaultRateUsLevels)},
      {Keys::ConfigPositionShowInter, int64_t(0)},
  });
}

void RemoteConfigManager::SetupDefaultConfigs(
    const std::map<std::string, sdk::ConfigDefault>& defaults) {
  sdk::IRemoteConfig& config = sdk::RemoteConfig::Current();
  config.SetDefaultsAsync(defaults);
  config.SetConfigSettings(config.GetConfigSettings());
}

void RemoteConfigManager::FetchData(std::function<void()> fetchSuccessCallback) {
  // A single callback is held: a new fetch replaces the one given before, even if that fetch has
  // not finished.
  mFetchSuccessCallback = std::move(fetchSuccessCallback);
  // The callback takes a weak pointer, so it does not keep the flag alive; once the manager is
  // destroyed, a late answer is ignored instead of reaching a dangling `this`.
  std::weak_ptr<bool> alive = alive_;
  sdk::RemoteConfig::Current().FetchAsync(0, [this, alive](const sdk::ConfigTask& task) {
    if (auto a = alive.lock(); a && *a) FetchComplete(task);
  });
}

sdk::ConfigValue RemoteConfigManager::GetValues(const std::string& key) {
  return sdk::RemoteConfig::Current().GetValue(key);
}

void RemoteConfigManager::FetchComplete(const sdk::ConfigTask& task) {
  // The task's state only chooses the log line. What happens next depends on the service's last
  // fetch status below.
  if (task.IsCanceled())
    engine::Log::Info("Fetch canceled.");
  else if (task.IsFaulted())
    engine::Log::Info("Fetch encountered an error.");
  else
    engine::Log::Info("Fetch completed successfully!");

  sdk::IRemoteConfig& config = sdk::RemoteConfig::Current();
  const sdk::FetchInfo info = config.Info();
  switch (info.lastFetchStatus) {
    case sdk::LastFetchStatus::Success:
      // The handler is static and needs no manager, so activation may finish after this object is
      // gone.
      config.FetchAndActivateAsync(&RemoteConfigManager::SetupRemoteConfigs);
      engine::Log::Info("Remote data loaded and ready (last fetch time " +
                        LocalTimeText(info.fetchTimeMs) + ")");
      // Runs on success alone; a failed or pending fetch returns without calling it.
      if (mFetchSuccessCallback) mFetchSuccessCallback();
      return;
    case sdk::LastFetchStatus::Failure:
      switch (info.lastFetchFailureReason) {
        case sdk::FetchFailureReason::Throttled:
          engine::Log::Info("Fetch throttled until " + LocalTimeText(info.throttledEndTimeMs));
          return;
        case sdk::FetchFailureReason::Error:
          engine::Log::Info("Fetch failed for unknown reason");
          return;
        case sdk::FetchFailureReason::Invalid:
          return;
      }
      return;
    case sdk::LastFetchStatus::Pending:
      engine::Log::Info("Latest Fetch call still pending.");
      return;
  }
  // Each known status returns above, so only a value outside the enum's handled cases gets here.
  throw std::logic_error("remote configuration: unknown last fetch status " +
                         std::to_string(int(info.lastFetchStatus)));
}

// Reads whole numbers between commas and stops at the first piece that is not one or does not fit
// an int, keeping those before it: "5,10,x,20" gives 5 and 10.
std::vector<int> RemoteConfigManager::ParseLevelList(const std::string& text) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const sdk::ConfigValue piece(text.substr(start, comma - start), sdk::ValueSource::RemoteValue);
    const std::optional<int64_t> n = piece.TryLong();
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) break;
    out.push_back(int(*n));
    // Moves past the comma. For "5,12" the start goes 0, 2, 5; the last piece ends at the text's
    // length, 4, so 5 ends the loop.
    start = comma + 1;
  }
  return out;
}

void RemoteConfigManager::SetupRemoteConfigs(const sdk::ConfigTask& task) {
  if (!task.IsCompleted()) return;
  RemoteValues& v = Values();
  // The reads are independent: one bad value leaves its own field as it was and the others are
  // still taken.
  ReadInt(Keys::ConfigAdCappingTime, v.interstitialCappingTime, 0, kMaxCappingSeconds);
  ReadInt(Keys::ConfigIntersStartLevel, v.interstitialStartLevel, 0, kMaxLevel);
  ReadBool(Keys::EnableBooster, v.enableBooster);
  ReadBool(Keys::EnableSelectSkill, v.enableSelectSkill);
  // No narrower range is set for this one; the limits only ensure that it fits an int.
  ReadInt(Keys::IntersConfigPosition, v.IntersConfigPosition, std::numeric_limits<int>::min(),
          std::numeric_limits<int>::max());
  ReadInt(Keys::ConfigStartSelectSkill, v.StartShowSelectSkill, 0, kMaxLevel);
  const std::string levels = GetValues(Keys::ConfigPopupRateUsLevel).StringValue();
  const std::vector<int> parsed = ParseLevelList(levels);
  // An unreadable first piece is enough to end here: "x,5" yields an empty list, and the present
  // rating levels stay.
  if (parsed.empty()) {
    engine::Log::Warning(std::string("Remote config: ") + Keys::ConfigPopupRateUsLevel + " = '" +
                         Shown(levels) +
                         "' holds no level number; keeping the rating levels as they are");
    return;
  }
  v.levelRateGamePopUp.insert(v.levelRateGamePopUp.end(), parsed.begin(), parsed.end());
}
