#pragma once
// Easing curves for tweens: the classic Robert Penner set plus a spring curve, written
// here rather than taken from tweeny (whose easings are tied to its own tween type and
// take no overshoot). Every curve maps 0 to exactly 0 and 1 to exactly 1, so a tween
// lands on its end value bit for bit.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Stored in content by value: append new curves at the end, never reorder.
enum class Ease : int32_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  // Overshoots and settles with a few decaying wobbles (the UI widgets' pop curve).
  Spring,
};

// How far the Back curves pull past their ends (about 10% with this value).
inline constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for t in [0, 1] (t is clamped). `overshoot` is read by InBack, OutBack
// and InOutBack only.
float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot);

// Name of a curve as content writes it ("OutQuad"); "?" for a value out of range.
const char* EaseName(Ease ease);

template <class T>
struct EnumNames;
template <>
struct EnumNames<Ease> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

}  // namespace engine
