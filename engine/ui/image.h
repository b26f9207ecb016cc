#pragma once
// Image: draws a sprite (or a plain rectangle without one) in the graphic's colour.
//   Simple  the sprite stretched over the rect (or fitted inside it with preserveAspect)
//   Sliced  9-slice: the sprite's borders keep their size, the middle stretches, so one
//           rounded-rectangle sprite makes panels of any size
//   Filled  only `fillAmount` (0..1) of the image, cut by `fillMethod` from `fillOrigin`:
//           Horizontal (origin 0 left, 1 right), Vertical (0 bottom, 1 top), Radial360
//           (0 bottom, 1 right, 2 top, 3 left; clockwise unless fillClockwise is off)
// Bars and cooldown rings are Filled images whose fillAmount game code (or DOFillAmount)
// drives.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"
#include "engine/ui/sprite.h"

namespace engine {

enum class ImageType : int32_t { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<ImageType> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<FillMethod> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class Image : public Graphic {
 public:
  SpritePtr sprite;
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;
  bool fillCenter = true;  // Sliced: draw the middle
  FillMethod fillMethod = FillMethod::Radial360;
  int32_t fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  float pixelsPerUnitMultiplier = 1;  // Sliced: larger values draw the borders thinner
  // Points where the sprite's alpha is below this do not catch the pointer (0: the whole
  // rect catches it).
  float alphaHitTestMinimumThreshold = 0;

  // Sizes the rect to the sprite's pixel size (in canvas units).
  void SetNativeSize();

  void PopulateMesh(VertexHelper& vh, const MeshContext& ctx) const override;
  UITexturePtr mainTexture() const override { return sprite ? sprite->texture : nullptr; }
  bool IsRaycastLocationValid(Vector2 localPoint) const override;
  bool ShapeContains(Vector2 localPoint) const override;

  // The rect actually drawn (the fitted rect with preserveAspect).
  Rect DrawnRect() const;

 private:
  float BorderScale() const;
  bool InsideFill(Vector2 localPoint, const Rect& r) const;
  // The sprite pixel under a local point, following the slicing.
  Vector2 SpritePixelAt(Vector2 localPoint) const;
};

}  // namespace engine
