#pragma once
// AnalyticsServiceManager: the one way to the analytics service. Initialize asks the
// service to check its dependencies; once the check reports "available" the manager is
// ready (IsServiceReady), starts the remote configuration when enableRemoteConfig is on,
// and counts the day played. Until then, and for the whole launch when the check fails,
// analytics calls are dropped, not queued.
//
// The service's check ends on a worker thread; its result is moved to the main thread
// (the frame's worker-results step) before anything here runs, so the ready flag, the
// remote configuration and the day counter's preference writes stay on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "game/frame/i_service.h"
#include "game/frame/tovane_singleton.h"
#include "game/services/remote_config_manager.h"
#include "sdk/analytics/analytics.h"

class AnalyticsServiceManager : public Tovane::Singleton<AnalyticsServiceManager>, public IService {
 public:
  void Initialize() override;
  bool IsServiceReady() const { return isLoaded; }

  void LogAnalyticsEvent(const std::string& eventName);
  void LogAnalyticsEvent(const std::string& eventName,
                         const std::vector<sdk::Parameter>& parameters);
  void LogAnalyticsEvent(const std::string& eventName, const std::string& parameterName,
                         double value);
  void SetUserProperty(const std::string& propertyName, const std::string& property);

  static void FetchData(std::function<void()> callback);
  static sdk::ConfigValue GetConfigValue(const std::string& key);

  void OnDestroy() override;

  bool enableRemoteConfig = true;
  bool isLoaded = false;
  bool IsRemoteConfigReady = false;
  sdk::DependencyStatus dependencyStatus = sdk::DependencyStatus::UnavailableOther;
  std::unique_ptr<RemoteConfigManager> remoteConfigManager;

 private:
  void OnDependencyCheck(sdk::DependencyStatus status);
  void InitializeService();
  void OnRemoteConfigFetched();
  void LinkAdverts();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
