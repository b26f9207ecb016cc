/*
 * Stretches an optional sprite over the component's local rect, both as one textured quad for
 * drawing and as a point test against the sprite's alpha.
 */
#include "engine/ui/sprite_mask.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

RectTransform& SpriteMask::rectTransform() const {
  return *UISystem::EnsureRectTransform(gameObject());
}

void SpriteMask::Awake() { UISystem::EnsureRectTransform(gameObject()); }

void SpriteMask::PopulateMesh(VertexHelper& vh) const {
  Rect r = rectTransform().rect();
  Vector2 uv0 = sprite ? sprite->uvMin() : Vector2{0, 0};
  Vector2 uv1 = sprite ? sprite->uvMax() : Vector2{1, 1};
  vh.AddQuad(r.min(), r.max(), uv0, uv1, Color::white());
}

bool SpriteMask::Contains(Vector2 p) const {
  Rect r = rectTransform().rect();
  if (!r.Contains(p)) return false;
  // Without a usable texture the whole rect counts as inside; the size checks keep the divisions
  // below from dividing by zero.
  if (!sprite || !sprite->texture || r.width <= 0 || r.height <= 0) return true;
  // A point 25 units into a 100-wide rect over a 64-pixel-wide sprite lands on pixel 16.
  Vector2 px{(p.x - r.x) / r.width * sprite->rect.width,
             (p.y - r.y) / r.height * sprite->rect.height};
  return sprite->AlphaAtPixel(px) >= alphaCutoff;
}

ENGINE_REGISTER_COMPONENT(SpriteMask) {
  t.Field("sprite", &SpriteMask::sprite);
  t.Field("alphaCutoff", &SpriteMask::alphaCutoff);
}

}  // namespace engine
