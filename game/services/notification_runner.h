#pragma once
// NotificationRunner: the scene component that runs the local reminders while the game
// runs: on its first frame it starts NotificationManager (channels, the monthly plan);
// once a second of real time it asks the notification service to show what fell due
// (a log line and a toast at the top of the screen for `toastSeconds`); when the game goes
// to the background it schedules the return reminders.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"

class NotificationRunner : public engine::Behaviour {
 public:
  float toastSeconds = 4;

  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void ShowToast(const std::string& title, const std::string& body);
  engine::Disposable ticker_, toastTimer_;
  engine::Ref<engine::GameObject> toast_;
};
