#pragma once
// AttributionManager: the second attribution service's hook. In this build it is inert:
// Initialize only says it ran, and no event goes through it (every token of
// AttributionEventKeys is empty). The attribution events the game sends go through
// AnalyticsManager.

#include "game/frame/i_service.h"
#include "game/frame/tovane_singleton.h"

struct AttributionEventKeys {
  static constexpr const char* level_achieved = "";
  static constexpr const char* ad_impression = "";
  static constexpr const char* inters_displayed = "";
  static constexpr const char* rewarded_displayed = "";
  static constexpr const char* rewarded_completed = "";
};

class AttributionManager : public Tovane::Singleton<AttributionManager>, public IService {
 public:
  void Initialize() override;
};

// AppTrackingTransparency: the app-tracking permission step. Desktops ask no such
// permission; Initialize waits one frame on the main thread and does nothing else.
class AppTrackingTransparency : public Tovane::Singleton<AppTrackingTransparency>, public IService {
 public:
  void Initialize() override;
  // Frames the permission step has finished (tests).
  int finishedSteps = 0;
};
