#pragma once
// SdkServices: what the start-up and the consent dialog need from the analytics service,
// as slots its owner fills in when it starts (like AdsServices for the adverts):
//
//   SdkServices::Get().startAnalytics = [] { AnalyticsServiceManager::Instance()->Initialize(); };
//   SdkServices::Get().analyticsConsent = [](bool granted) { /* collection on or off */ };
//
// Unset, each caller logs what it would have done, so start-up works before analytics exists.

#include <functional>

struct SdkServices {
  // Starts the analytics service. Unset: logged as "Analytics: start requested".
  std::function<void()> startAnalytics;
  // The player's answer to the data-consent question (also given at start-up when it was
  // answered in an earlier run). Unset: logged as "Analytics: consent <granted|refused>".
  std::function<void(bool)> analyticsConsent;

  // The current runtime's slots.
  static SdkServices& Get();

  static void StartAnalytics();
  static void AnalyticsConsent(bool granted);
};
