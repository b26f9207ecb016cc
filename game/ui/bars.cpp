/*
 * Keeps a clamped value and shows it on bars. The stored value changes at once and a tween reports
 * the steps to OnUpdate, from which HealthBar sets its immediate fill; its trailing fill is eased
 * separately each frame. HealthBarUI shares none of this and drives a slider with a tween of its
 * own.
 */
#include "game/ui/bars.h"

#include <algorithm>
#include <memory>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"

ENGINE_REGISTER_COMPONENT(ProcessController) {
  t.Base<BehaviourController>();
  t.Field("maxValue", &ProcessController::maxValue);
  t.Field("currentsValue", &ProcessController::currentsValue);
}
ENGINE_REGISTER_COMPONENT(HealthBar) {
  t.Base<ProcessController>();
  t.Field("ui", &HealthBar::ui);
  t.Field("healthBar", &HealthBar::healthBar);
  t.Field("realHP", &HealthBar::realHP);
  t.Field("target", &HealthBar::target);
  t.Field("startWithFull", &HealthBar::startWithFull);
  t.Field("needFollowCamera", &HealthBar::needFollowCamera);
}
ENGINE_REGISTER_COMPONENT(HealthBarUI) { t.Field("slider", &HealthBarUI::slider); }

// ---- ProcessController -----------------------------------------------------------------

float ProcessController::Clamp(float value) const {
  // Testing zero first means a negative maxValue cannot turn a value of zero or less into a
  // negative result.
  if (value <= 0) return 0;
  return std::min(value, maxValue);
}

void ProcessController::EditValue(float value, Done onComplete) {
  const float previous = currentsValue;
  // Stored before the tween starts, so readers see the final value at once. A second edit in
  // mid-tween starts from this stored value, not from the one on show.
  currentsValue = Clamp(value);
  UpdateValue(
      previous, currentsValue, [this](float v) { OnUpdate(v); }, std::move(onComplete));
}

void ProcessController::SetValue(float value) {
  currentsValue = Clamp(value);
  OnUpdate(currentsValue);
}

// ---- HealthBar -------------------------------------------------------------------------

void HealthBar::Awake() {
  if (startWithFull) currentsValue = maxValue;
}

void HealthBar::SetMaxHP(float h) {
  // Both are set first, so the tween runs from h to h and the bar shows full without counting up.
  maxValue = currentsValue = h;
  EditValue(h);
}

void HealthBar::SetCurrentHP(float v) { EditValue(v); }

void HealthBar::PlusMax(int v) {
  maxValue += static_cast<float>(v);
  // Current health rises with the maximum: 50 of 100 plus 20 gives 70 of 120. With a negative v
  // the value may now exceed the maximum, and the min below cuts it.
  if (currentsValue <= maxValue) currentsValue += static_cast<float>(v);
  EditValue(std::min(currentsValue, maxValue));
}

void HealthBar::ChangeHP(float damage) {
  // Negative damage heals; EditValue then clamps the result.
  currentsValue -= damage;
  EditValue(currentsValue);
  // Anything under one point counts as dead, so 0.5 left becomes 0 and dieEvent runs.
  if (currentsValue < 1) {
    currentsValue = 0;
    if (dieEvent) dieEvent();
  }
  if (currentsValue >= maxValue) {
    // Reaching full empties both fills, which then grow back through the new tween and through
    // Update.
    if (healthBar) healthBar->fillAmount = 0;
    if (realHP) realHP->fillAmount = 0;
    EditValue(maxValue);
    if (fullEvent) fullEvent();
  }
}

void HealthBar::OnUpdate(float value) {
  if (!realHP) return;
  // Uses the stored health rather than the tweened value, which is why this fill jumps; the
  // tweened value only decides the cut to empty below.
  realHP->fillAmount = maxValue > 0 ? currentsValue / maxValue : 0;
  if (value <= 1) realHP->fillAmount = 0;
}

void HealthBar::Update() {
  if (!healthBar || maxValue <= 0) return;
  // Aims one point low: 50 of 100 gives 0.49. At 0 the goal is -0.01, so the easing passes zero
  // instead of only creeping towards it.
  const float goal = (currentsValue - 1) / maxValue;
  // A 0.02 s frame closes a fifth of the gap; the upper limit stops a long frame from
  // overshooting.
  const float k = std::clamp(10 * engine::Time::deltaTime(), 0.0f, 1.0f);
  healthBar->fillAmount += (goal - healthBar->fillAmount) * k;
}

void HealthBar::LateUpdate() {
  if (needFollowCamera)
    if (engine::Camera* cam = engine::Camera::main())
      transform().SetRotation(cam->transform().rotation());
  if (target) transform().SetPosition(target->position());
}

// ---- HealthBarUI -----------------------------------------------------------------------

void HealthBarUI::Awake() {
  if (!slider) slider = GetComponentInChildren<engine::Slider>(true);
}

void HealthBarUI::SetMaxHealth(float h) {
  if (slider) slider->maxValue = h;
}

void HealthBarUI::SetHealth(float h) {
  if (!slider) return;
  // An older tween left running would keep writing its own values to the slider.
  tween_.Kill();
  engine::Slider* s = slider.get();
  tween_ = engine::Tweens::To([s] { return s->value(); }, [s](float v) { s->SetValue(v); }, h, 0.2f)
               .SetEase(engine::Ease::Linear)
               .SetTarget(*s)
               .OnComplete([s, h] { s->SetValue(h); });
}

void HealthBarUI::SetValue(float max, float value) {
  if (!slider) return;
  tween_.Kill();
  slider->maxValue = max;
  slider->SetValue(value);
}

void HealthBarUI::LateUpdate() {
  if (engine::Camera* cam = engine::Camera::main())
    transform().SetRotation(cam->transform().rotation());
}
