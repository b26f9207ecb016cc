/*
 * Each effect sets its own start and end values and hands the motion to the tween helpers
 * inherited from BehaviourController: UpdateValue, ScaleUpdate, UpdateColor, MoveUpdate and
 * MoveUpdateLocal. The alpha and slide effects also keep a callback for the end of a show and of a
 * hide, which RunOnce clears as it fires. Anyone who wants such a callback must therefore set it
 * again before the next show or hide.
 */
#include "game/ui/effects.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

ENGINE_REGISTER_COMPONENT(EffectAlphaShow) {
  t.Base<BehaviourController>();
  t.Field("firstAlpha", &EffectAlphaShow::firstAlpha);
  t.Field("lastAlpha", &EffectAlphaShow::lastAlpha);
  t.Method("ShowEffect", &EffectAlphaShow::ShowEffect);
  t.Method("HideEffect", &EffectAlphaShow::HideEffect);
}
ENGINE_REGISTER_COMPONENT(EffectBtnScale) {
  t.Base<BehaviourController>();
  t.Field("toScale", &EffectBtnScale::toScale);
  t.Field("fromScale", &EffectBtnScale::fromScale);
}
ENGINE_REGISTER_COMPONENT(EffectBtnColor) {
  t.Base<BehaviourController>();
  t.Field("ToColor", &EffectBtnColor::ToColor);
}
ENGINE_REGISTER_COMPONENT(EffectBtnDropDown) {
  t.Base<BehaviourController>();
  t.Field("openSize", &EffectBtnDropDown::openSize);
  t.Field("closeSize", &EffectBtnDropDown::closeSize);
  t.Field("blurImage", &EffectBtnDropDown::blurImage);
  t.Field("currentRect", &EffectBtnDropDown::currentRect);
}
ENGINE_REGISTER_COMPONENT(EffectFlyShow) {
  t.Base<BehaviourController>();
  t.Field("firstY", &EffectFlyShow::firstY);
  t.Field("lastY", &EffectFlyShow::lastY);
}
ENGINE_REGISTER_COMPONENT(EffectSlide) {
  t.Base<BehaviourController>();
  t.Field("typeEffect", &EffectSlide::typeEffect);
  t.Field("moveTo", &EffectSlide::moveTo);
}

namespace {
// Empties the slot before the call, so a callback that installs a new one from inside itself keeps
// it. The explicit nullptr is needed because a moved-from std::function is not guaranteed to be
// empty.
void RunOnce(std::function<void()>& fn) {
  if (!fn) return;
  std::function<void()> once = std::move(fn);
  fn = nullptr;
  once();
}
}  // namespace

// ---- EffectAlphaShow -------------------------------------------------------------------

void EffectAlphaShow::Awake() {
  if (!alphaGroup) alphaGroup = GetComponent<engine::CanvasGroup>();
}

void EffectAlphaShow::ShowEffect() {
  gameObject().SetActive(true);
  UpdateValue(
      firstAlpha, lastAlpha,
      [this](float a) {
        if (alphaGroup) alphaGroup->alpha = a;
      },
      [this] { RunOnce(_ShowEndEvent); });
}

void EffectAlphaShow::HideEffect() {
  // The fade starts from lastAlpha, not from the alpha on screen. The object is switched off only
  // when the fade ends, and before the end event, so that callback already finds it inactive.
  UpdateValue(
      lastAlpha, firstAlpha,
      [this](float a) {
        if (alphaGroup) alphaGroup->alpha = a;
      },
      [this] {
        gameObject().SetActive(false);
        RunOnce(_HildeEndEvent);
      });
}

void EffectAlphaShow::ShowNormal() {
  gameObject().SetActive(true);
  if (alphaGroup) alphaGroup->alpha = 1;
}

// Hides at once without a tween; a stored _HildeEndEvent is not run and stays in its slot.
void EffectAlphaShow::ImHideEffect() {
  if (alphaGroup) alphaGroup->alpha = firstAlpha;
  gameObject().SetActive(false);
}

// ---- press effects ---------------------------------------------------------------------

void EffectBtnScale::OnPointerDown(engine::PointerEventData&) {
  ScaleUpdate(engine::Vector3::one() * toScale);
}
void EffectBtnScale::OnPointerUp(engine::PointerEventData&) {
  ScaleUpdate(engine::Vector3::one() * fromScale);
}

void EffectBtnColor::Start() {
  if (!img) img = GetComponent<engine::Image>();
  // The resting colour is taken once, here. Reading it on each press could pick up a half-tinted
  // colour and make that the new resting one.
  if (img) originColor = img->color;
}

void EffectBtnColor::OnPointerDown(engine::PointerEventData&) {
  UpdateColor(originColor, ToColor, [this](engine::Color c) {
    if (img) img->color = c;
  });
}
void EffectBtnColor::OnPointerUp(engine::PointerEventData&) {
  UpdateColor(ToColor, originColor, [this](engine::Color c) {
    if (img) img->color = c;
  });
}

// ---- EffectBtnDropDown -----------------------------------------------------------------

void EffectBtnDropDown::Awake() {
  _TweenType = engine::Ease::Linear;
  timePerforme = 0.5f;
  if (!currentRect) currentRect = GetComponent<engine::RectTransform>();
}

void EffectBtnDropDown::TweenHeight(float height) {
  if (!currentRect) return;
  // Starts from the present height, so a reversal carries on from where the panel is: closed while
  // at 500, it runs from 500 to 235 with the default sizes.
  const engine::Vector2 size = currentRect->sizeDelta();
  UpdateValue(size.y, height, [this](float h) {
    // Width is read again on every step, so a change made to it during the tween survives.
    if (currentRect) currentRect->SetSizeDelta({currentRect->sizeDelta().x, h});
  });
}

void EffectBtnDropDown::ShowEffect() {
  if (blurImage) blurImage->SetActive(false);
  TweenHeight(openSize);
}

void EffectBtnDropDown::HideEffect() {
  if (blurImage) blurImage->SetActive(true);
  TweenHeight(closeSize);
}

// ---- EffectFlyShow, EffectSlide --------------------------------------------------------

void EffectFlyShow::ShowEffect() {
  // Only y is animated. The element first snaps to the starting height, while x and z keep
  // whatever values they have at the call.
  engine::Vector3 p = transform().localPosition();
  transform().SetLocalPosition({p.x, firstY, p.z});
  MoveUpdateLocal({p.x, lastY, p.z});
}

void EffectFlyShow::HideEffect() {
  engine::Vector3 p = transform().localPosition();
  transform().SetLocalPosition({p.x, lastY, p.z});
  MoveUpdateLocal({p.x, firstY, p.z});
}

void EffectSlide::ShowEffect() {
  gameObject().SetActive(true);
  MoveUpdate(moveTo, [this] { RunOnce(_ShowEndEvent); });
}

void EffectSlide::HideEffect() {
  gameObject().SetActive(false);
  MoveUpdate(moveTo, [this] { RunOnce(_HildeEndEvent); });
}

void EffectSlide::ImHide() { transform().SetPosition(moveTo); }
