#pragma once
// Shared by the services' tests: recording stand-ins of the analytics and attribution
// services, and a runtime booted over the frame fixture with them installed.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/frame/application_start.h"
#include "game/services/analytics_service_manager.h"
#include "sdk/analytics/analytics.h"
#include "sdk/network/reachability.h"
#include "sdk/remote_config/local_remote_config.h"
#include "tests/support/frame_test_runtime.h"
#include "tests/support/frames_until.h"

namespace services_testing {

struct Sent {
  std::string kind;  // "event", "user_property", "attribution"
  std::string name;
  std::string params;  // JSON as the event store would keep it
  std::thread::id thread;
  bool operator==(const Sent& o) const {
    return kind == o.kind && name == o.name && params == o.params;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << s.kind << " " << s.name << " " << s.params;
}

// What the analytics and attribution services were handed, in order.
struct Journal {
  std::vector<Sent> sent;
  std::vector<Sent> Of(const std::string& kind) const {
    std::vector<Sent> out;
    for (auto& s : sent)
      if (s.kind == kind) out.push_back(s);
    return out;
  }
};

// Its dependency check ends on a thread of its own, as the outside service's does.
class RecordingAnalytics : public sdk::IAnalytics {
 public:
  RecordingAnalytics(Journal& journal, sdk::DependencyStatus status)
      : journal_(journal), status_(status) {}
  ~RecordingAnalytics() override {
    if (check_.joinable()) check_.join();
  }
  void CheckAndFixDependenciesAsync(std::function<void(sdk::DependencyStatus)> fn) override {
    check_ = std::thread([fn = std::move(fn), s = status_] { fn(s); });
  }
  void LogEvent(const std::string& name, const std::vector<sdk::Parameter>& params) override {
    journal_.sent.push_back(
        {"event", name, sdk::ParametersJson(params), std::this_thread::get_id()});
  }
  void SetUserProperty(const std::string& name, const std::string& value) override {
    journal_.sent.push_back(
        {"user_property", name, "{\"value\":\"" + value + "\"}", std::this_thread::get_id()});
  }

 private:
  Journal& journal_;
  sdk::DependencyStatus status_;
  std::thread check_;
};

class RecordingAttribution : public sdk::IAttribution {
 public:
  explicit RecordingAttribution(Journal& journal) : journal_(journal) {}
  void SendEvent(const std::string& name,
                 const std::map<std::string, std::string>& values) override {
    std::vector<sdk::Parameter> params;
    for (auto& [k, v] : values) params.push_back({k, v});
    journal_.sent.push_back(
        {"attribution", name, sdk::ParametersJson(params), std::this_thread::get_id()});
  }

 private:
  Journal& journal_;
};

// One launch of the game: a runtime over `dataDir` (empty: a temporary one) with the
// router booted and the recording services installed.
class Launch {
 public:
  explicit Launch(Journal& journal, const std::string& dataDir = "",
                  sdk::DependencyStatus status = sdk::DependencyStatus::Available)
      : rt(Options(dataDir)) {
    ApplicationStart::OnStartBeforeSceneLoad();
    frame_testing::LoadEmptyScene(rt);
    sdk::Analytics::Install(std::make_unique<RecordingAnalytics>(journal, status));
    sdk::Analytics::InstallAttribution(std::make_unique<RecordingAttribution>(journal));
    sdk::Reachability::Install(std::make_unique<sdk::FixedNetworkReachability>(
        sdk::NetworkReachability::ReachableViaLocalAreaNetwork));
  }
  // Remote configuration from a source (default: none, as offline).
  void RemoteConfigFrom(sdk::LocalRemoteConfigSource source) {
    sdk::RemoteConfig::Install(std::make_unique<sdk::LocalRemoteConfig>(std::move(source)));
  }
  // Starts the analytics service and runs frames until its dependency check was handled.
  AnalyticsServiceManager* Start(bool enableRemoteConfig = true) {
    AnalyticsServiceManager* m = AnalyticsServiceManager::Instance();
    m->enableRemoteConfig = enableRemoteConfig;
    m->Initialize();
    EXPECT_TRUE(testing_support::FramesUntil(rt, [&] {
      return m->dependencyStatus != sdk::DependencyStatus::UnavailableOther ||
             log.ContainsSubstring("analytics dependencies");
    }));
    return m;
  }
  bool FramesUntil(const std::function<bool()>& done) {
    return testing_support::FramesUntil(rt, done);
  }

  static engine::RuntimeOptions Options(const std::string& dataDir) {
    engine::RuntimeOptions o = frame_testing::FrameOptions();
    o.dataDir = dataDir;
    return o;
  }

  engine::Runtime rt;
  engine::LogCapture log;
};

}  // namespace services_testing
