#pragma once
// Remote configuration: tuning values the game reads by key, with defaults the game
// registers, replaced by a fetched set once it is activated. The interface keeps the
// outside service's contract: fetches and activations are tasks whose completions are
// delivered on the main thread (never inside the call that started them); the fetch
// information tells the last fetch's status, failure reason, throttle end and time.
//
// The desktop implementation (LocalRemoteConfig) fetches a flat JSON object of key to
// value from remoteConfig.url (http/https) or, when no URL is set, remoteConfig.file (a
// local file); with neither the fetch fails as it would offline.
//
//   sdk::RemoteConfig::Current().FetchAsync(0, [](const sdk::ConfigTask& t) { ... });

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace sdk {

enum class TaskState : int32_t { Completed, Faulted, Canceled };

struct ConfigTask {
  TaskState state = TaskState::Completed;
  bool activated = false;  // activations: something new became active
  std::string error;       // faulted: why
  bool IsCompleted() const { return state == TaskState::Completed; }
  bool IsFaulted() const { return state == TaskState::Faulted; }
  bool IsCanceled() const { return state == TaskState::Canceled; }
};

enum class LastFetchStatus : int32_t { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason : int32_t { Invalid = 0, Throttled = 1, Error = 2 };
enum class ValueSource : int32_t { StaticValue, DefaultValue, RemoteValue };

struct FetchInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  int64_t throttledEndTimeMs = 0;  // wall clock, ms since 1970; 0: not throttled
  int64_t fetchTimeMs = 0;         // last successful fetch; 0: never
};

struct ConfigSettings {
  int64_t FetchTimeoutMs = 10000;
  int64_t MinimumFetchIntervalMs = 0;  // fetches closer together than this are throttled
};

// A default as the game registers it.
using ConfigDefault = std::variant<int64_t, double, bool, std::string>;

// One value: its text as stored and where it came from. The conversions follow the
// outside service (a text that is no number reads as 0, no boolean as false); the Try
// forms say when the text is no such value, for values that must be checked.
class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}

  const std::string& StringValue() const { return text_; }
  int64_t LongValue() const { return TryLong().value_or(0); }
  double DoubleValue() const { return TryDouble().value_or(0.0); }
  bool BooleanValue() const { return TryBoolean().value_or(false); }
  std::optional<int64_t> TryLong() const;
  std::optional<double> TryDouble() const;
  std::optional<bool> TryBoolean() const;
  ValueSource Source() const { return source_; }

 private:
  std::string text_;
  ValueSource source_ = ValueSource::StaticValue;
};

using ConfigCallback = std::function<void(const ConfigTask&)>;

class IRemoteConfig {
 public:
  virtual ~IRemoteConfig() = default;
  virtual void SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults,
                                ConfigCallback done = nullptr) = 0;
  virtual ConfigSettings GetConfigSettings() const = 0;
  virtual void SetConfigSettings(const ConfigSettings& settings) = 0;
  // Fetches unless the cached fetch is younger than cacheExpirationSeconds.
  virtual void FetchAsync(int64_t cacheExpirationSeconds, ConfigCallback done) = 0;
  virtual void ActivateAsync(ConfigCallback done) = 0;
  virtual void FetchAndActivateAsync(ConfigCallback done) = 0;
  virtual FetchInfo Info() const = 0;
  virtual ConfigValue GetValue(const std::string& key) const = 0;
};

namespace RemoteConfig {
// The current runtime's service (a LocalRemoteConfig from the settings unless a test
// installed another).
IRemoteConfig& Current();
std::unique_ptr<IRemoteConfig> Install(std::unique_ptr<IRemoteConfig> service);
}  // namespace RemoteConfig

}  // namespace sdk
