/*
 * Sends each call to the current runtime's slot when one is set, and otherwise straight to the
 * game's own analytics.
 */
#include "game/services/sdk_services.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/services/analytics_service_manager.h"
#include "sdk/analytics/analytics.h"

SdkServices& SdkServices::Get() { return engine::Runtime::Current().Global<SdkServices>(); }

void SdkServices::StartAnalytics() {
  // A set slot replaces the default entirely; with neither a slot nor a manager instance the call
  // does nothing.
  if (auto& f = Get().startAnalytics) return f();
  if (AnalyticsServiceManager* analytics = AnalyticsServiceManager::Instance())
    analytics->Initialize();
}

void SdkServices::AnalyticsConsent(bool granted) {
  if (auto& f = Get().analyticsConsent) return f(granted);
  sdk::Analytics::Current().SetConsent(granted);
}
