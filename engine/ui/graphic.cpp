/*
 * Supplies the shared behaviour of drawable UI components: finding their canvas, combining colour
 * with tint, fading the tint and drawing a plain rect. Fades change tint_ and leave `color` alone;
 * drawColor multiplies the two when a mesh is built.
 */
#include "engine/ui/graphic.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/internal/ui_lookup.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<MaskInteraction>::Get() {
  return {{"None", 0}, {"VisibleInsideMask", 1}, {"VisibleOutsideMask", 2}};
}

RectTransform& Graphic::rectTransform() const {
  return *UISystem::EnsureRectTransform(gameObject());
}

// Starts at this object and walks up, skipping disabled or destroyed canvases, so the result can
// change as canvases are toggled. It is looked up on each call, not cached.
Canvas* Graphic::canvas() const {
  for (const GameObject* go = &gameObject(); go; go = go->parentObject())
    for (auto& c : go->components())
      if (IsExactly<Canvas>(*c) && c->enabled() && !c->IsDestroyed())
        return static_cast<Canvas*>(c.get());
  return nullptr;
}

Color Graphic::drawColor() const {
  return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
  // The running fade stops first, or two tweens would write tint_ at once.
  tintTween_.Kill();
  if (!useAlpha) target.a = tint_.a;
  // With no duration or no runtime to advance a tween, the target applies at once.
  if (duration <= 0 || !Runtime::CurrentOrNull()) {
    tint_ = target;
    return;
  }
  // The callbacks capture `this`, which is why OnDestroy kills the tween.
  tintTween_ =
      Tweens::To([this] { return tint_; }, [this](Color c) { tint_ = c; }, target, duration)
          .SetEase(Ease::Linear)
          .SetUpdate(ignoreTimeScale)
          .SetTarget(*this);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  Color target = tint_;
  target.a = alpha;
  CrossFadeColor(target, duration, ignoreTimeScale, true);
}

void Graphic::PopulateMesh(VertexHelper& vh, const MeshContext&) const {
  Rect r = rectTransform().rect();
  vh.AddQuad(r.min(), r.max(), {0, 0}, {1, 1}, drawColor());
}

bool Graphic::ShapeContains(Vector2 localPoint) const {
  return rectTransform().rect().Contains(localPoint);
}

void Graphic::Awake() { UISystem::EnsureRectTransform(gameObject()); }

void Graphic::OnDestroy() { tintTween_.Kill(); }

// Content sees the shared fields under every concrete graphic.
ENGINE_REGISTER_COMPONENT(Graphic) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
  t.Field("maskInteraction", &Graphic::maskInteraction);
}

}  // namespace engine
