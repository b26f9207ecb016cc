#pragma once
// SdkAutoInitializer: the first scene's start-up of the outside services. On its first
// frame it keeps the screen awake, switches debug logging on when asked, and samples network
// reachability every second of real time (so adverts and dialogs that pause the game do not stop
// it):
// - the first online sample within 60 s starts the services, in order and as switched on:
//   app tracking transparency, app-open adverts, adverts, analytics (and hands a stored
//   consent answer to both). With no connection in the first 60 s they stay off until the
//   next launch;
// - every offline sample shows the no-connection notice, every online one hides it;
// - each change of the answer is republished on `onConnectivityChanged`.
// It also fills the advert code's overlay and consent-dialog slots (AdsServices).

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/timing/disposable.h"

class SdkAutoInitializer : public engine::Behaviour {
 public:
  bool initAppTrackingTransparency = true;
  bool initAppOpenAd = true;
  bool initAdvertisement = true;
  bool initAnalytics = true;
  bool initNotification = false;   // local notifications start with the main scene
  bool initGameAnalytics = false;  // no second analytics service in this build
  bool enableDebugLog = false;

  static constexpr float kStartWindowSeconds = 60;

  engine::Event<bool> onConnectivityChanged;
  bool InternetAvailable() const { return online_; }
  bool servicesStarted() const { return started_; }

  void Start() override;
  void OnDestroy() override;

 private:
  void OnSample(int64_t count);
  void StartServices();
  engine::Disposable ticker_;
  bool online_ = false;
  bool sampled_ = false;
  bool started_ = false;
  bool waiting_ = true;
};
