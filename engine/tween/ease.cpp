/*
 * Maps linear progress to eased progress and lists the curves by name. Evaluate settles the two
 * ends first, then picks a formula by curve, leaning on small helpers for the power and bounce
 * families. One name table serves both EaseName and the enum listing, so a new curve needs a case
 * in Evaluate and a row in that table.
 */
#include "engine/tween/ease.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Four parabolas that touch 1 where they join. n1 is d1 squared, so the first arc reaches 1 at t =
// 1 / d1; the later ones dip to 0.75, 0.9375 and 0.984375. For t = 0.5 the second arc applies: the
// offset is -0.125 / 2.75, giving 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f;
  constexpr float d1 = 2.75f;
  if (t < 1.0f / d1) return n1 * t * t;
  if (t < 2.0f / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

float Pow(float base, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= base;
  return r;
}

// In, out and in-out forms of t^n.
float InPow(float t, int n) { return Pow(t, n); }
float OutPow(float t, int n) { return 1 - Pow(1 - t, n); }
float InOutPow(float t, int n) {
  return t < 0.5f ? Pow(2, n - 1) * Pow(t, n) : 1 - Pow(-2 * t + 2, n) / 2;
}

struct NamedEase {
  Ease ease;
  const char* name;
};

// Row order is the order in which EnumNames returns the curves. A curve without a row still
// evaluates, but EaseName gives "?" for it.
constexpr NamedEase kNames[] = {
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},
    {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
    {Ease::Spring, "Spring"},
};

}  // namespace

// Only the Back curves read `overshoot`. Results may leave 0..1: InBack with overshoot 1 at t =
// 0.25 gives 0.03125 - 0.0625 = -0.03125.
float Evaluate(Ease ease, float t, float overshoot) {
  // The ends are exact for every curve; the formulas below only see the open interval.
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return InPow(t, 2);
    case Ease::OutQuad:
      return OutPow(t, 2);
    case Ease::InOutQuad:
      return InOutPow(t, 2);
    case Ease::InCubic:
      return InPow(t, 3);
    case Ease::OutCubic:
      return OutPow(t, 3);
    case Ease::InOutCubic:
      return InOutPow(t, 3);
    case Ease::InQuart:
      return InPow(t, 4);
    case Ease::OutQuart:
      return OutPow(t, 4);
    case Ease::InOutQuart:
      return InOutPow(t, 4);
    case Ease::InQuint:
      return InPow(t, 5);
    case Ease::OutQuint:
      return OutPow(t, 5);
    case Ease::InOutQuint:
      return InOutPow(t, 5);
    case Ease::InExpo:
      // Approaches 2^-10 rather than 0 as t nears 0, so the exact start comes from the early
      // return above.
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      // The early returns keep t below 1, so the root's argument stays positive. For t = 0.6 this
      // is 1 - 0.8 = 0.2.
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InElastic: {
      constexpr float c4 = 2 * kPi / 3;
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    }
    case Ease::OutElastic: {
      constexpr float c4 = 2 * kPi / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::InOutElastic: {
      // With this period the sine is -1 at t = 0.5, where both halves therefore give 0.5.
      constexpr float c5 = 2 * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5) / 2 + 1;
    }
    case Ease::InBack: {
      const float c3 = overshoot + 1;
      return c3 * t * t * t - overshoot * t * t;
    }
    case Ease::OutBack: {
      const float c3 = overshoot + 1;
      // Runs from -1 up to 0, which makes this InBack mirrored: 1 - InBack(1 - t).
      const float u = t - 1;
      return 1 + c3 * u * u * u + overshoot * u * u;
    }
    case Ease::InOutBack: {
      // The halves meet at 0.5 whatever this value is, because c2 cancels out at t = 0.5.
      const float c2 = overshoot * 1.525f;
      return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half squeezes a full bounce into half the range: t = 0.25 gives (1 - OutBounce(0.5))
      // / 2 = 0.1171875.
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::Spring: {
      // The sine swings faster as t grows while the power of 1 - t fades it out, leaving just t
      // near the end.
      const float s = std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t;
      return s * (1 + 1.2f * (1 - t));
    }
  }
  return t;  // a value read from content that names no curve
}

const char* EaseName(Ease ease) {
  for (const NamedEase& n : kNames)
    if (n.ease == ease) return n.name;
  return "?";
}

std::vector<std::pair<std::string, int32_t>> EnumNames<Ease>::Get() {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const NamedEase& n : kNames) out.emplace_back(n.name, static_cast<int32_t>(n.ease));
  return out;
}

}  // namespace engine
