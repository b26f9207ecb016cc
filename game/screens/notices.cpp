/*
 * Shows and hides overlay objects that are built on demand and kept across scene loads. Show calls
 * go through Get, which may create the object, while hide calls look only at an existing one and
 * so never build it. The internet notice also publishes the connection state, and only when its
 * visibility changes.
 */
#include "game/screens/notices.h"

#include <exception>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "game/frame/game_messages.h"
#include "game/frame/game_utils.h"

namespace {
void Publish(bool connected) {
  // A standard exception thrown while sending is logged and dropped, so the caller carries on with
  // the overlay already switched.
  try {
    GameUtils::RaiseMessage(GameMessages::InternetMessage(connected));
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("InternetMessage not sent: ") + e.what());
  }
}
}  // namespace

engine::GameObject* NoticeOverlay::Get() {
  if (obj) return obj.get();
  engine::TemplatePtr tmpl = engine::Resources::Load(overlayTemplate);
  if (!tmpl) return nullptr;
  engine::GameObject* go = engine::Instantiate(*tmpl);
  if (!go) return nullptr;
  // Starts hidden so that the first ShowLoading gets past its activeSelf check; an overlay created
  // active would return there without publishing.
  go->SetActive(false);
  engine::DontDestroyOnLoad(go);
  obj = go;
  return go;
}

void InternetNotAvailable::ShowLoading() {
  engine::GameObject* go = overlay.Get();
  if (!go || go->activeSelf()) return;
  go->SetActive(true);
  Publish(false);
}

void InternetNotAvailable::HideLoading() {
  if (!overlay.Shown()) return;
  overlay.obj->SetActive(false);
  Publish(true);
}

void AdsNotAvailable::Show() {
  engine::GameObject* go = overlay.Get();
  if (!go) return;
  go->SetActive(true);
  // Each Show restarts the countdown: with timeDuration 1, calls at 0 s and 0.6 s hide the notice
  // at 1.6 s, not at 1 s.
  timer.Dispose();
  timer = engine::Runtime::Current().timers().After(
      nullptr, timeDuration, [this] { Hide(); }, engine::Clock::Real);
}

void AdsNotAvailable::Hide() {
  if (overlay.obj) overlay.obj->SetActive(false);
}

void LoadingAdsCanvas::ShowLoading() {
  if (engine::GameObject* go = overlay.Get()) go->SetActive(true);
}

void LoadingAdsCanvas::HideLoading() {
  if (overlay.obj) overlay.obj->SetActive(false);
}
