#pragma once
// CanvasScaler: gives a root screen-space canvas its scale factor (canvas units to screen
// pixels), so layouts authored for the 1080 x 1920 reference screen fit any screen.
//   ConstantPixelSize    scaleFactor as set.
//   ScaleWithScreenSize  from the screen against referenceResolution:
//     MatchWidthOrHeight  blends the width ratio (0) and the height ratio (1) in log space
//     Expand              the smaller ratio (the whole reference layout stays visible)
//     Shrink              the larger ratio (the layout fills the screen)

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<ScaleMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<ScreenMatchMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class CanvasScaler final : public Behaviour {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;  // ConstantPixelSize
  Vector2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0: match the width, 1: match the height
  // Sprite pixels that make one canvas unit (with the sprite's own pixelsPerUnit).
  float referencePixelsPerUnit = 100;

  // The scale factor for a screen of this size in pixels.
  float ComputeScaleFactor(Vector2 screenSize) const;

  // The canvas takes the new scale at once (field changes count from the next frame).
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
