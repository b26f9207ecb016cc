#pragma once
// Reusable UI effects, each a BehaviourController on the element it moves: an alpha fade,
// a button press that grows the button (or tints it) while the finger is down, a
// drop-down that grows a panel's height, a fly-in along y and a slide. The press effects
// answer the pointer, not ShowEffect/HideEffect, which throw for them.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/behaviour_controller.h"

class IEffect {
 public:
  virtual ~IEffect() = default;
  virtual void ShowEffect() = 0;
  virtual void HideEffect() = 0;
};

enum class TypeEffect : int32_t { FromLeft = 0, FromRight = 1, FromBottom = 2, FromTop = 3 };

template <>
struct engine::EnumNames<TypeEffect> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"FromLeft", 0}, {"FromRight", 1}, {"FromBottom", 2}, {"FromTop", 3}};
  }
};

// Raised by the effects that have no show/hide.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class EffectAlphaShow : public BehaviourController, public IEffect {
 public:
  engine::Ref<engine::CanvasGroup> alphaGroup;
  float firstAlpha = 0;
  float lastAlpha = 1;
  std::function<void()> _ShowEndEvent;
  std::function<void()> _HildeEndEvent;

  void Awake() override;
  void ShowEffect() override;
  void HideEffect() override;
  void ShowNormal();
  void ImHideEffect();
  void AddShowEndEvent(std::function<void()> fn) { _ShowEndEvent = std::move(fn); }
  void AddHideEndEvent(std::function<void()> fn) { _HildeEndEvent = std::move(fn); }
  float currentAlpha() const { return alphaGroup ? alphaGroup->alpha : 0.0f; }
};

class EffectBtnScale : public BehaviourController,
                       public IEffect,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler {
 public:
  float toScale = 1.08f;
  float fromScale = 1;

  void SetFromScale(float s) { fromScale = s; }
  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void ShowEffect() override { throw NotImplementedError("EffectBtnScale has no ShowEffect"); }
  void HideEffect() override { throw NotImplementedError("EffectBtnScale has no HideEffect"); }
};

class EffectBtnColor : public BehaviourController,
                       public IEffect,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler {
 public:
  engine::Color ToColor = engine::Color{0.8f, 0.8f, 0.8f, 1};
  engine::Color originColor;
  engine::Ref<engine::Image> img;

  void Start() override;
  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void ShowEffect() override { throw NotImplementedError("EffectBtnColor has no ShowEffect"); }
  void HideEffect() override { throw NotImplementedError("EffectBtnColor has no HideEffect"); }
};

class EffectBtnDropDown : public BehaviourController, public IEffect {
 public:
  float openSize = 798;
  float closeSize = 235;
  engine::Ref<engine::GameObject> blurImage;
  engine::Ref<engine::RectTransform> currentRect;

  void Awake() override;
  void ShowEffect() override;
  void HideEffect() override;

 private:
  void TweenHeight(float height);
};

class EffectFlyShow : public BehaviourController, public IEffect {
 public:
  float firstY = 0;
  float lastY = 0;

  void ShowEffect() override;
  void HideEffect() override;
};

// Both show and hide move to `moveTo`; where a hide should return to is the subclass's
// business.
class EffectSlide : public BehaviourController, public IEffect {
 public:
  TypeEffect typeEffect = TypeEffect::FromLeft;
  engine::Vector3 moveTo;
  std::function<void()> _ShowEndEvent;
  std::function<void()> _HildeEndEvent;

  void ShowEffect() override;
  void HideEffect() override;
  void ImHide();
};
