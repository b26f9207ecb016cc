#pragma once
// Analytics and attribution: what the game reports about play to the outside analytics
// and attribution services. The game reaches them only through these interfaces; the
// desktop implementation (LocalAnalytics) keeps the outside services' contract:
// - the dependency check is asynchronous and its continuation runs on a worker thread,
//   as the outside one's task continuation does (callers move to the main thread);
// - events carry typed parameters (64-bit integers, doubles, texts), user properties are
//   texts, attribution events carry text values.
// Everything goes to a local SQLite event store in the data folder (sdk/analytics/
// event_store.h) and, when a collector URL is set, is uploaded from there in batches.
//
//   sdk::Analytics::Current().LogEvent("win_level", {{"level", std::string("12")}});

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {
class Runtime;
}

namespace sdk {

using ParameterValue = std::variant<int64_t, double, std::string>;

struct Parameter {
  std::string name;
  ParameterValue value;
};

// The outcome of the dependency check (the outside SDK's names).
enum class DependencyStatus : int32_t {
  Available = 0,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};
const char* ToString(DependencyStatus status);
// "Available", "UnavailableMissing", ... back to the status (false: no such name).
bool ParseDependencyStatus(const std::string& text, DependencyStatus& out);

// The parameters as a JSON object text, in order (integers as integers, doubles as
// numbers with a fraction, texts as strings).
std::string ParametersJson(const std::vector<Parameter>& params);

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  // Checks (and would fix) what the SDK needs; `continuation` runs once, on a worker
  // thread, with the status.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
  virtual void LogEvent(const std::string& name, const std::vector<Parameter>& params = {}) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
  // The player's consent answer. Refused: events stay on the device and nothing is sent
  // to a collector. A service that sends nothing anyway may ignore it.
  virtual void SetConsent(bool /*granted*/) {}
};

class IAttribution {
 public:
  virtual ~IAttribution() = default;
  virtual void SendEvent(const std::string& name,
                         const std::map<std::string, std::string>& values) = 0;
};

namespace Analytics {
// The current runtime's services, made on first use from the settings (LocalAnalytics
// over <dataDir>/analytics.sqlite) unless a test installed its own.
IAnalytics& Current();
IAttribution& Attribution();
// Installs services into the current runtime (nullptr: the local one again, made on next
// use); returns the previous one.
std::unique_ptr<IAnalytics> Install(std::unique_ptr<IAnalytics> service);
std::unique_ptr<IAttribution> InstallAttribution(std::unique_ptr<IAttribution> service);
}  // namespace Analytics

}  // namespace sdk
