/*
 * Computes how many screen pixels one canvas unit covers, from a fixed factor or from the screen's
 * ratio to a reference resolution. Canvas::scaleFactor asks for the value whenever it needs it, so
 * nothing is stored here. Enabling or disabling the scaler refreshes the canvas on the same
 * object.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<ScaleMode>::Get() {
  return {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}};
}

std::vector<std::pair<std::string, int32_t>> EnumNames<ScreenMatchMode>::Get() {
  return {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}};
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // Keeps zero or negative sizes away from the divisions and logarithms below.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1.0f;
  const float rw = screen.x / referenceResolution.x;
  const float rh = screen.y / referenceResolution.y;
  // For a 2160 x 1920 screen against 1080 x 1920 the ratios are 2 and 1. Expand gives 1, Shrink
  // gives 2, and a match of 0.5 gives 2^0.5, about 1.41.
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(rw, rh);
    case ScreenMatchMode::Shrink:
      return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // In log space, so that matching halfway between a 2x wider and a 2x taller screen
  // gives 1 and not 1.25.
  const float m = Mathf::Clamp01(matchWidthOrHeight);
  const float logWeighted = std::log2(rw) * (1 - m) + std::log2(rh) * m;
  return std::exp2(logWeighted);
}

namespace {
void RefreshCanvasOf(GameObject& go) {
  // An inactive canvas can be skipped because Canvas::OnEnable refreshes it later.
  if (auto* canvas = go.GetComponent<Canvas>(); canvas && canvas->isActiveAndEnabled())
    canvas->Refresh();
}
}  // namespace

void CanvasScaler::OnEnable() { RefreshCanvasOf(gameObject()); }
void CanvasScaler::OnDisable() { RefreshCanvasOf(gameObject()); }

ENGINE_REGISTER_COMPONENT(CanvasScaler) {
  t.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
  t.Field("scaleFactor", &CanvasScaler::scaleFactor);
  t.Field("referenceResolution", &CanvasScaler::referenceResolution);
  t.Field("screenMatchMode", &CanvasScaler::screenMatchMode);
  t.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  t.Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace engine
