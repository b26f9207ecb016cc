#pragma once
// Slider: a value between minValue and maxValue shown by a fill rect and a handle, set by
// code or by pressing and dragging along it. `value` is kept in range (and whole with
// wholeNumbers); changing it runs onValueChanged with the new value. The fill and the
// handle are children of containers that span the slider; the slider moves their anchors.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/value_event.h"

namespace engine {

template <class T>
class TypeBuilder;
class RectTransform;

enum class SliderDirection : int32_t {
  LeftToRight = 0,
  RightToLeft = 1,
  BottomToTop = 2,
  TopToBottom = 3
};

template <class T>
struct EnumNames;
template <>
struct EnumNames<SliderDirection> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class Slider : public Selectable, public IDragHandler {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  ValueEvent<float> onValueChanged{onValueChangedCalls_};

  // The value clamped into [minValue, maxValue] (rounded with wholeNumbers).
  float value() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0..1 along the range.
  float normalizedValue() const;
  void SetNormalizedValue(float v);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;

  void OnEnable() override;
  void LateUpdate() override;

  static void DeclareFields(TypeBuilder<Slider>& t);

 private:
  float ClampValue(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& e);
  bool MayDrag(const PointerEventData& e) const;

  float value_ = 0;
  Vector2 offset_;  // where on the handle the press landed
  EventBinding onValueChangedCalls_;
};

}  // namespace engine
