#include "game/services/sdk_services.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

SdkServices& SdkServices::Get() { return engine::Runtime::Current().Global<SdkServices>(); }

void SdkServices::StartAnalytics() {
  if (auto& f = Get().startAnalytics) return f();
  engine::Log::Info("Analytics: start requested");
}

void SdkServices::AnalyticsConsent(bool granted) {
  if (auto& f = Get().analyticsConsent) return f(granted);
  engine::Log::Info(std::string("Analytics: consent ") + (granted ? "granted" : "refused"));
}
