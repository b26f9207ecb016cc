/*
 * Two separate HUD pieces share this code: a key icon driven by scale and move tweens, and a
 * star-rating popup. In the popup, clicks only record and draw a choice; RateNow acts on it, and
 * the link goes out through a replaceable hook.
 */
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/image.h"
#include "game/ui/key_ui.h"
#include "game/ui/rate_popup.h"

ENGINE_REGISTER_COMPONENT(KeyUI) {
  t.Field("targetMove", &KeyUI::targetMove);
  t.Method("SetActive", &KeyUI::SetActive);
}
ENGINE_REGISTER_COMPONENT(RatePopup) {
  t.Field("linkApp", &RatePopup::linkApp);
  t.Field("starOff", &RatePopup::starOff);
  t.Field("starOn", &RatePopup::starOn);
  t.Field("stars", &RatePopup::stars);
  t.Method("OnClickStar", &RatePopup::OnClickStar);
  t.Method("RateNow", &RatePopup::RateNow);
  t.Method("Later", &RatePopup::Later);
  t.Method("Close", &RatePopup::Close);
}

// ---- KeyUI -----------------------------------------------------------------------------

void KeyUI::OnEnable() {
  // Earlier tweens are stopped first, so a quick re-enable does not leave two of them driving the
  // same transform.
  pop_.Kill();
  fly_.Kill();
  pop_ =
      engine::DOScale(transform(), 1.0f, 0.5f).SetEase(engine::Ease::OutBack).SetLink(gameObject());
  // The slot's position is read now, so the icon does not follow a slot that moves later. The pop
  // ends at 0.5 s, and the flight runs from 1.0 s to 1.5 s.
  if (targetMove)
    fly_ = engine::DOMove(transform(), targetMove->position(), 0.5f)
               .SetEase(engine::Ease::Linear)
               .SetDelay(1.0f)
               .SetLink(gameObject());
}

void KeyUI::SetActive(bool active) {
  pop_.Kill();
  pop_ = engine::DOScale(transform(), 0.0f, 0.5f)
             .SetEase(engine::Ease::OutBack)
             .SetLink(gameObject())
             .OnComplete([this, active] { gameObject().SetActive(active); });
}

// ---- RatePopup -------------------------------------------------------------------------

std::function<void(const std::string&)>& RatePopup::OpenLink() {
  // Returned by reference, so assigning to the result replaces the opener held by the current
  // Runtime. Until then the default only logs the address.
  struct Hook {
    std::function<void(const std::string&)> fn = [](const std::string& url) {
      engine::Log::Info("RatePopup: open " + url);
    };
  };
  return engine::Runtime::Current().Global<Hook>().fn;
}

void RatePopup::Start() {
  // The last star counts as chosen until a click says otherwise: five stars give index 4, and an
  // empty list gives -1.
  currentIndex = static_cast<int>(stars.size()) - 1;
  for (size_t i = 0; i < stars.size(); ++i)
    if (stars[i]) stars[i]->onClick.AddListener([this, i] { OnClickStar(static_cast<int>(i)); });
}

void RatePopup::OnClickStar(int index) {
  currentIndex = index;
  for (size_t i = 0; i < stars.size(); ++i) {
    if (!stars[i]) continue;
    if (auto* img = stars[i]->GetComponent<engine::Image>())
      img->sprite = static_cast<int>(i) <= index ? starOn : starOff;
  }
}

void RatePopup::RateNow() {
  // Indexes start at 0, so the link opens from the fourth star up; a third-star choice (index 2)
  // just closes the popup.
  if (currentIndex > 2 && !linkApp.empty()) {
    if (auto& open = OpenLink()) open(linkApp);
  }
  Close();
}

void RatePopup::Close() { engine::Destroy(&gameObject()); }
