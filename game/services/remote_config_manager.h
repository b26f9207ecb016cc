#pragma once
// RemoteConfigManager: the game's tuning values that the remote configuration may change
// without a release (interstitial capping, where the win interstitial is asked for, from
// which level skills and boosters are offered, after which levels the rating is asked
// for). The values live in static fields that the rest of the game reads directly; they
// keep their start values until a fetch has been activated.
//
// Two start values differ from the defaults registered with the service: before any
// fetch, interstitials are capped at 30 s and the rating is never asked for; after a
// fetch from a server without these keys, capping is 0 and the rating is asked for at
// the thirteen default levels.
//
// Remote values are not trusted: one that is no value of its kind or lies outside its
// sane range is logged and the field keeps what it had.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/remote_config/remote_config.h"

class RemoteConfigManager {
 public:
  static constexpr const char* kDefaultRateUsLevels = "6,10,15,20,25,30,35,40,45,50,55,60,65";

  // The static fields (per runtime), with their start values.
  static int& interstitialCappingTime();          // 30 s
  static int& interstitialStartLevel();           // 2
  static int& IntersConfigPosition();             // 0
  static int& StartShowSelectSkill();             // 3
  static bool& enableBooster();                   // true
  static bool& enableSelectSkill();               // true
  static std::vector<int>& levelRateGamePopUp();  // empty
  static std::vector<int>& levelConfig();         // empty, never filled

  RemoteConfigManager();
  ~RemoteConfigManager();
  RemoteConfigManager(const RemoteConfigManager&) = delete;
  RemoteConfigManager& operator=(const RemoteConfigManager&) = delete;

  // Registers the eight defaults with the service.
  static void SetupDefaultConfigs();
  static void SetupDefaultConfigs(const std::map<std::string, sdk::ConfigDefault>& defaults);
  // Stores the callback (run after a successful fetch) and fetches with no cache.
  void FetchData(std::function<void()> fetchSuccessCallback);
  static sdk::ConfigValue GetValues(const std::string& key);
  // Copies the activated values into the static fields (when the task completed).
  static void SetupRemoteConfigs(const sdk::ConfigTask& task);
  // What the fetch's completion does: logs, and on success activates and copies.
  void FetchComplete(const sdk::ConfigTask& task);

  // The integers of a comma-separated list, in order: blanks around a number and a sign
  // are fine; the first piece that is no integer ends the list.
  static std::vector<int> ParseLevelList(const std::string& text);

  std::function<void()> mFetchSuccessCallback;

 private:
  std::shared_ptr<bool> alive_;
};
