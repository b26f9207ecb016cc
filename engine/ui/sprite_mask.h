#pragma once
// SpriteMask: a shape that graphics on the same canvas layer can be cut by, independent of
// the hierarchy: a graphic with maskInteraction VisibleInsideMask shows only inside the
// layer's sprite masks, one with VisibleOutsideMask only outside them. Scaling a small
// circle sprite mask over a full-screen cover opens or closes a round hole (the scene
// transitions). The mask itself draws nothing; its shape is its sprite (where the alpha
// reaches alphaCutoff) stretched over its rect, or the rect without a sprite.

#include "engine/core/component.h"
#include "engine/ui/sprite.h"

namespace engine {

class RectTransform;
class VertexHelper;

class SpriteMask final : public Behaviour {
 public:
  SpritePtr sprite;
  float alphaCutoff = 0.5f;

  RectTransform& rectTransform() const;
  // The shape as triangles in local space (the renderer writes it to the stencil).
  void PopulateMesh(VertexHelper& vh) const;
  // Whether a local point lies inside the shape.
  bool Contains(Vector2 localPoint) const;

  void Awake() override;
};

}  // namespace engine
