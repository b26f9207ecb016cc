#include "game/services/analytics_service_manager.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_name.h"
#include "engine/core/worker_results.h"
#include "game/frame/game_messages.h"
#include "game/frame/game_utils.h"
#include "game/services/analytics_manager.h"

ENGINE_REGISTER_COMPONENT(AnalyticsServiceManager) {
  t.Field("enableRemoteConfig", &AnalyticsServiceManager::enableRemoteConfig);
}

void AnalyticsServiceManager::Initialize() {
  engine::Log::Info("Initialize " + std::string(engine::TypeName<AnalyticsServiceManager>()));
  if (!remoteConfigManager) remoteConfigManager = std::make_unique<RemoteConfigManager>();
  // The service's continuation runs on its worker thread; everything it leads to happens
  // on the main thread, at the next worker-results step.
  std::shared_ptr<engine::WorkerInbox> inbox = engine::WorkerResults::Current().inbox();
  std::weak_ptr<bool> alive = alive_;
  sdk::Analytics::Current().CheckAndFixDependenciesAsync(
      [inbox, alive, this](sdk::DependencyStatus status) {
        inbox->Post([alive, this, status] {
          if (auto a = alive.lock(); a && *a) OnDependencyCheck(status);
        });
      });
}

void AnalyticsServiceManager::OnDependencyCheck(sdk::DependencyStatus status) {
  dependencyStatus = status;
  if (status != sdk::DependencyStatus::Available) {
    engine::Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                       sdk::ToString(status));
    return;
  }
  InitializeService();
  AnalyticsManager::SetUserPropertyDayPlaying();
  engine::Log::Info(std::string("Analytics dependency status: ") + sdk::ToString(status));
}

void AnalyticsServiceManager::InitializeService() {
  isLoaded = true;
  if (!enableRemoteConfig) return;
  RemoteConfigManager::SetupDefaultConfigs();
  remoteConfigManager->FetchData([this] { OnRemoteConfigFetched(); });
}

void AnalyticsServiceManager::OnRemoteConfigFetched() {
  engine::Log::Info("Fetch Success");
  IsRemoteConfigReady = true;
  GameUtils::RaiseMessage(
      GameMessages::AnalyticsServiceMessage(GameMessages::AnalyticsServiceAction::Initialized));
  sdk::RemoteConfig::Current().ActivateAsync(nullptr);
}

void AnalyticsServiceManager::LogAnalyticsEvent(const std::string& eventName) {
  if (isLoaded) sdk::Analytics::Current().LogEvent(eventName);
}

void AnalyticsServiceManager::LogAnalyticsEvent(const std::string& eventName,
                                                const std::vector<sdk::Parameter>& parameters) {
  if (!isLoaded) {
    engine::Log::Info("Analytics is not ready; " + eventName + " not sent");
    return;
  }
  sdk::Analytics::Current().LogEvent(eventName, parameters);
}

void AnalyticsServiceManager::LogAnalyticsEvent(const std::string& eventName,
                                                const std::string& parameterName, double value) {
  if (isLoaded) sdk::Analytics::Current().LogEvent(eventName, {{parameterName, value}});
}

void AnalyticsServiceManager::SetUserProperty(const std::string& propertyName,
                                              const std::string& property) {
  if (isLoaded) sdk::Analytics::Current().SetUserProperty(propertyName, property);
}

void AnalyticsServiceManager::FetchData(std::function<void()> callback) {
  if (AnalyticsServiceManager* self = Instance()) {
    if (!self->remoteConfigManager)
      self->remoteConfigManager = std::make_unique<RemoteConfigManager>();
    self->remoteConfigManager->FetchData(std::move(callback));
  }
}

sdk::ConfigValue AnalyticsServiceManager::GetConfigValue(const std::string& key) {
  return RemoteConfigManager::GetValues(key);
}

void AnalyticsServiceManager::OnDestroy() {
  *alive_ = false;
  Tovane::Singleton<AnalyticsServiceManager>::OnDestroy();
}
