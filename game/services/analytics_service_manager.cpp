/*
 * Brings the analytics service up and forwards events and user properties to it. The dependency
 * check answers on a worker thread; the answer passes through the worker inbox to
 * OnDependencyCheck, which opens the service, hooks the adverts' events up to it and records the
 * day played. The flag isLoaded is the gate that the logging calls and SetUserProperty test, so
 * the steps that send something come after it is set. Remote configuration runs beside this and
 * has its own ready flag.
 */
#include "game/services/analytics_service_manager.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_name.h"
#include "engine/core/worker_results.h"
#include "game/frame/game_messages.h"
#include "game/frame/game_utils.h"
#include "game/services/ads_services.h"
#include "game/services/analytics_manager.h"

ENGINE_REGISTER_COMPONENT(AnalyticsServiceManager) {
  t.Field("enableRemoteConfig", &AnalyticsServiceManager::enableRemoteConfig);
}

void AnalyticsServiceManager::Initialize() {
  engine::Log::Info("Initialize " + std::string(engine::TypeName<AnalyticsServiceManager>()));
  if (!remoteConfigManager) remoteConfigManager = std::make_unique<RemoteConfigManager>();
  // The service's continuation runs on its worker thread; everything it leads to happens
  // on the main thread, at the worker-results step (headless: of the next frame, whenever
  // the check finishes).
  std::shared_ptr<engine::WorkerInbox> inbox = engine::WorkerResults::Current().inbox();
  // The ticket is taken before the check is started, so the inbox already expects the answer
  // however soon the worker posts it.
  const engine::WorkerTicket ticket = inbox->Expect("analytics dependency check");
  // The posted step holds a plain this, so it needs a way to learn that the manager has gone.
  // OnDestroy sets the flag to false, and once the object itself is freed the weak pointer no
  // longer locks; in both cases the answer is dropped.
  std::weak_ptr<bool> alive = alive_;
  sdk::Analytics::Current().CheckAndFixDependenciesAsync(
      [inbox, ticket, alive, this](sdk::DependencyStatus status) {
        // The worker thread only posts here and reads no member of the manager.
        inbox->Post(ticket, [alive, this, status] {
          if (auto a = alive.lock(); a && *a) OnDependencyCheck(status);
        });
      });
}

// Once the service is ready, the adverts' events go to it instead of the log alone.
void AnalyticsServiceManager::LinkAdverts() {
  AdsServices& ads = AdsServices::Get();
  // The handler captures nothing, so it does not depend on the life of this object. An event kind
  // without a case below would be dropped without a word, so a new AdAnalyticsEvent needs its own
  // line here.
  ads.logEvent = [](AdAnalyticsEvent event) {
    switch (event) {
      case AdAnalyticsEvent::ShowInterstitial: return AnalyticsManager::LogEventShowInterstitial();
      case AdAnalyticsEvent::ImpdauInterPassed: return AnalyticsManager::LogEventImpdauInterPassed();
      case AdAnalyticsEvent::ShowReward: return AnalyticsManager::LogEventShowReward();
      case AdAnalyticsEvent::ImpdauRewardPassed: return AnalyticsManager::LogEventImpdauRewardPassed();
      case AdAnalyticsEvent::ClickInterAds: return AnalyticsManager::LogEventClickInterAds();
      case AdAnalyticsEvent::ClickRewardedVideoAds:
        return AnalyticsManager::LogEventClickRewardedVideoAds();
      case AdAnalyticsEvent::ClickBannerAds: return AnalyticsManager::LogEventClickBannerAds();
      case AdAnalyticsEvent::ClickAOAAds: return AnalyticsManager::LogEventClickAOAAds();
    }
  };
  ads.logAdImpression = [](const AdImpression& i) {
    // AdsServices keeps this handler after the manager is gone, hence the test before Instance()
    // is used.
    if (!IsExist()) return;
    Instance()->LogAnalyticsEvent("ad_impression", {{"ad_platform", i.ad_platform},
                                                    {"ad_source", i.ad_source},
                                                    {"ad_unit_name", i.ad_unit_name},
                                                    {"value", i.value},
                                                    {"currency", i.currency}});
  };
}

void AnalyticsServiceManager::OnDependencyCheck(sdk::DependencyStatus status) {
  // Kept for a failed check too, so the reason can still be read later.
  dependencyStatus = status;
  if (status != sdk::DependencyStatus::Available) {
    engine::Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                       sdk::ToString(status));
    return;
  }
  // InitializeService comes first because it sets isLoaded; the day property sent two lines below
  // would otherwise be dropped.
  InitializeService();
  LinkAdverts();
  AnalyticsManager::SetUserPropertyDayPlaying();
  engine::Log::Info(std::string("Analytics dependency status: ") + sdk::ToString(status));
}

void AnalyticsServiceManager::InitializeService() {
  // Set before the remote configuration test: with enableRemoteConfig off, analytics still works
  // and only IsRemoteConfigReady stays false.
  isLoaded = true;
  if (!enableRemoteConfig) return;
  RemoteConfigManager::SetupDefaultConfigs();
  remoteConfigManager->FetchData([this] { OnRemoteConfigFetched(); });
}

void AnalyticsServiceManager::OnRemoteConfigFetched() {
  engine::Log::Info("Fetch Success");
  // Raised before the message goes out, so a handler of Initialized that looks at the flag finds
  // it true.
  IsRemoteConfigReady = true;
  GameUtils::RaiseMessage(
      GameMessages::AnalyticsServiceMessage(GameMessages::AnalyticsServiceAction::Initialized));
  sdk::RemoteConfig::Current().ActivateAsync(nullptr);
}

void AnalyticsServiceManager::LogAnalyticsEvent(const std::string& eventName) {
  // Dropped silently while not ready; only the overload with a parameter list leaves a line in the
  // log.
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
  // When Instance() gives null the callback is never run, so a caller must not wait on it alone.
  if (AnalyticsServiceManager* self = Instance()) {
    // A fetch may be asked for before Initialize has run. The configuration manager made here is
    // then kept, since Initialize makes one only when there is none.
    if (!self->remoteConfigManager)
      self->remoteConfigManager = std::make_unique<RemoteConfigManager>();
    self->remoteConfigManager->FetchData(std::move(callback));
  }
}

sdk::ConfigValue AnalyticsServiceManager::GetConfigValue(const std::string& key) {
  return RemoteConfigManager::GetValues(key);
}

// The flag goes down before the base class does its part, so a check result still waiting in the
// inbox can no longer reach OnDependencyCheck.
void AnalyticsServiceManager::OnDestroy() {
  *alive_ = false;
  Tovane::Singleton<AnalyticsServiceManager>::OnDestroy();
}
