#pragma once
// Graphic: the base of everything a canvas draws (Image, Text). A graphic has a colour,
// takes part in UI ray casts when `raycastTarget` is set (even when fully transparent:
// an invisible full-screen image still catches the pointer), and builds its triangles in
// PopulateMesh. A graphic needs a RectTransform and adds one when it has none.
//
// The tint is a second colour multiplied into the drawn colour, owned by whoever drives
// transitions (button tints, toggle checkmarks), so game code can set `color` freely.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween_handle.h"
#include "engine/ui/ui_texture.h"

namespace engine {

class Canvas;
class RectTransform;
class VertexHelper;

// How a graphic reacts to sprite masks (SpriteMask) on its canvas.
enum class MaskInteraction : int32_t { None = 0, VisibleInsideMask = 1, VisibleOutsideMask = 2 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<MaskInteraction> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

// What the renderer knows when it asks for a mesh.
struct MeshContext {
  float pixelsPerUnit = 1;  // screen pixels per canvas unit (text picks its atlas with it)
};

class Graphic : public Behaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
  MaskInteraction maskInteraction = MaskInteraction::None;

  RectTransform& rectTransform() const;
  // The nearest enabled canvas above (or on) this object, or nullptr.
  Canvas* canvas() const;

  Color tint() const { return tint_; }
  void SetTint(Color c) { tint_ = c; }
  // Fades the tint to `target` (keeping the tint's alpha unless useAlpha).
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  // color x tint.
  Color drawColor() const;

  // Triangles in local space. The default is the rect in drawColor.
  virtual void PopulateMesh(VertexHelper& vh, const MeshContext& ctx) const;
  virtual UITexturePtr mainTexture() const { return nullptr; }
  // For points inside the rect: whether this one counts as a hit (alpha tests).
  virtual bool IsRaycastLocationValid(Vector2 /*localPoint*/) const { return true; }
  // For masks: whether a local point lies inside the drawn shape.
  virtual bool ShapeContains(Vector2 localPoint) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  Color tint_ = Color::white();
  TweenHandle tintTween_;
};

}  // namespace engine
