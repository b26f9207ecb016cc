/*
 * Drives the local reminders from a scene component. Start initialises the manager, connects the
 * service's onShown callback to ShowToast and starts a ticker that makes the service deliver what
 * is due at the manager's time. OnDestroy undoes the timers and the callback, while pause events
 * are passed on to the manager.
 */
#include "game/services/notification_runner.h"

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "engine/ui/text.h"
#include "game/services/notification_manager.h"

ENGINE_REGISTER_COMPONENT(NotificationRunner) {
  t.Field("toastSeconds", &NotificationRunner::toastSeconds);
}

void NotificationRunner::Start() {
  NotificationManager& m = NotificationManager::Instance();
  m.Initialize();
  // The callback holds a raw `this`, so OnDestroy has to clear it before the component goes away.
  sdk::LocalNotifications::Current().onShown = [this](const sdk::ScheduledNotification& n) {
    ShowToast(n.title, n.body);
  };
  ticker_ = engine::Runtime::Current().timers().Interval(
      this, 1.0f,
      [] { sdk::LocalNotifications::Current().Deliver(NotificationManager::Instance().now()); },
      engine::Clock::Real);
}

void NotificationRunner::OnDestroy() {
  ticker_.Dispose();
  toastTimer_.Dispose();
  sdk::LocalNotifications::Current().onShown = nullptr;
}

void NotificationRunner::OnApplicationPause(bool paused) {
  NotificationManager::Instance().OnApplicationPause(paused);
}

void NotificationRunner::ShowToast(const std::string& title, const std::string& body) {
  // The toast is built on first use and then reused; without its template nothing is shown.
  if (!toast_) {
    engine::TemplatePtr tmpl = engine::Resources::Load("UI/NotificationToast");
    if (!tmpl) return;
    toast_ = engine::Instantiate(*tmpl);
    if (!toast_) return;
  }
  auto set = [this](const char* path, const std::string& text) {
    if (engine::Transform* t = toast_->transform().Find(path))
      if (engine::Text* label = t->gameObject().GetComponent<engine::Text>()) label->text = text;
  };
  set("Toast/Title", title);
  set("Toast/Body", body);
  toast_->SetActive(true);
  // Restarts the countdown: with 4 seconds set, a second toast 3 seconds after the first stays for
  // its full 4 seconds instead of vanishing after 1.
  toastTimer_.Dispose();
  toastTimer_ = engine::Runtime::Current().timers().After(
      this, toastSeconds,
      [this] {
        if (toast_) toast_->SetActive(false);
      },
      engine::Clock::Real);
}
