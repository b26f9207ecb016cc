#pragma once
// Mask: clips its object's children to the shape of its own graphic (the Image or other
// Graphic on the same object), through the stencil buffer. A plain image makes a
// rectangular clip (scroll views); an image with a circle sprite makes a circular one
// (the edge is where the sprite's alpha crosses one half). Masks nest. Ray casts respect
// them: a child is hit only inside every mask around it.

#include "engine/core/component.h"

namespace engine {

class Graphic;

class Mask final : public Behaviour {
 public:
  bool showMaskGraphic = true;  // false: the mask's graphic only clips, it is not seen

  Graphic* graphic() const;
};

}  // namespace engine
