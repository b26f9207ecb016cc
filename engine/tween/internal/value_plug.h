#pragma once
// Internal to engine/tween: value tweens through a getter and a setter, for every value
// type the library interpolates, and the entry point the shortcuts build on.

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/math.h"
#include "engine/tween/internal/tween_core.h"
#include "engine/tween/tween_handle.h"

namespace engine::detail {

// Interpolation and arithmetic per value type. Quaternions slerp; their "relative" end is
// applied on top of the start rotation, and incremental loops do not add up for them.
template <class T>
struct ValueMath {
  static T Interp(const T& a, const T& b, float e) { return a + (b - a) * e; }
  static T Offset(const T& start, const T& end, const T& value, int64_t k) {
    return value + (end - start) * static_cast<float>(k);
  }
  static T Relative(const T& start, const T& end) { return start + end; }
};

template <>
struct ValueMath<Vector4> {
  static Vector4 Interp(const Vector4& a, const Vector4& b, float e) {
    return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e,
            a.w + (b.w - a.w) * e};
  }
  static Vector4 Offset(const Vector4& s, const Vector4& end, const Vector4& v, int64_t k) {
    const float f = static_cast<float>(k);
    return {v.x + (end.x - s.x) * f, v.y + (end.y - s.y) * f, v.z + (end.z - s.z) * f,
            v.w + (end.w - s.w) * f};
  }
  static Vector4 Relative(const Vector4& s, const Vector4& e) {
    return {s.x + e.x, s.y + e.y, s.z + e.z, s.w + e.w};
  }
};

template <>
struct ValueMath<Color> {
  static Color Interp(const Color& a, const Color& b, float e) {
    return {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e,
            a.a + (b.a - a.a) * e};
  }
  static Color Offset(const Color& s, const Color& end, const Color& v, int64_t k) {
    const float f = static_cast<float>(k);
    return {v.r + (end.r - s.r) * f, v.g + (end.g - s.g) * f, v.b + (end.b - s.b) * f,
            v.a + (end.a - s.a) * f};
  }
  static Color Relative(const Color& s, const Color& e) {
    return {s.r + e.r, s.g + e.g, s.b + e.b, s.a + e.a};
  }
};

template <>
struct ValueMath<Quaternion> {
  static Quaternion Interp(const Quaternion& a, const Quaternion& b, float e) {
    return Quaternion::SlerpUnclamped(a, b, e);
  }
  static Quaternion Offset(const Quaternion&, const Quaternion&, const Quaternion& v, int64_t) {
    return v;
  }
  static Quaternion Relative(const Quaternion& s, const Quaternion& e) { return s * e; }
};

template <class T>
class GetSetPlug final : public ValuePlug {
 public:
  GetSetPlug(std::function<T()> get, std::function<void(T)> set, T end)
      : get_(std::move(get)), set_(std::move(set)), endArg_(end), end_(end) {}

  void Capture(bool relative) override {
    if (get_) start_ = get_();
    end_ = relative ? ValueMath<T>::Relative(start_, endArg_) : endArg_;
  }

  void Apply(float e, int64_t loopOffset) override {
    // The ends are written exactly, not through the arithmetic.
    T v = e == 0 ? start_ : (e == 1 ? end_ : ValueMath<T>::Interp(start_, end_, e));
    if (loopOffset != 0) v = ValueMath<T>::Offset(start_, end_, v, loopOffset);
    if (set_) set_(v);
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T endArg_;
  T start_{};
  T end_;
};

// A new tween on the current runtime, driving `plug` (nullptr: a tween with no value).
TweenHandle CreateTween(std::unique_ptr<ValuePlug> plug, float duration);

}  // namespace engine::detail
