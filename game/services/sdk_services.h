#pragma once
// SdkServices: what the start-up and the consent dialog need from the analytics service.
// Unset, the slots go to the game's own analytics (AnalyticsServiceManager and the sdk's
// analytics service); tests and tools set them to watch or replace that.

#include <functional>

struct SdkServices {
  // Starts the analytics service. Unset: AnalyticsServiceManager::Initialize.
  std::function<void()> startAnalytics;
  // The player's answer to the data-consent question (also given at start-up when it was
  // answered in an earlier run). Unset: the analytics service's SetConsent (refused: events
  // stay on the device).
  std::function<void(bool)> analyticsConsent;

  // The current runtime's slots.
  static SdkServices& Get();

  static void StartAnalytics();
  static void AnalyticsConsent(bool granted);
};
