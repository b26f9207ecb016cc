#pragma once
// IService: the frame's long-lived service components (notifications, attribution,
// analytics and remote configuration, tracking consent, advertising, app-open adverts).
// Initialize is their start-up entry point, called by the start-up scene once the device
// is online.

class IService {
 public:
  virtual ~IService() = default;
  virtual void Initialize() = 0;
};
