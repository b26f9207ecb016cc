#pragma once
// The three small overlays the services use, each made from its template on first use:
// InternetNotAvailable (the no-connection notice; raises InternetMessage false when it
// shows and true when it goes away), AdsNotAvailable (a short "no advert ready" notice that
// hides itself `timeDuration` real seconds after the last Show) and LoadingAdsCanvas (the
// full-screen blocker while an interstitial opens). A missing template shows nothing.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "game/frame/sablet_singleton.h"

// The overlay object of one notice.
struct NoticeOverlay {
  std::string overlayTemplate;
  engine::Ref<engine::GameObject> obj;
  // Makes the overlay on first use; nullptr without a template.
  engine::GameObject* Get();
  bool Shown() const { return obj && obj->activeSelf(); }
};

class InternetNotAvailable : public SabletBase::DesignPattern::Singleton<InternetNotAvailable> {
 public:
  NoticeOverlay overlay{"UI/InternetNotAvailable", {}};
  void ShowLoading();
  void HideLoading();
};

class AdsNotAvailable : public SabletBase::DesignPattern::Singleton<AdsNotAvailable> {
 public:
  NoticeOverlay overlay{"UI/AdsNotAvailable", {}};
  float timeDuration = 1;
  engine::Disposable timer;
  void Show();
  void Hide();
};

class LoadingAdsCanvas : public SabletBase::DesignPattern::Singleton<LoadingAdsCanvas> {
 public:
  NoticeOverlay overlay{"UI/LoadingAdsCanvas", {}};
  void ShowLoading();
  void HideLoading();
};
