#pragma once
// Internal: the UI of one frame, flattened into canvas layers in draw order. The renderer
// draws it front to back as listed; ray casts walk it backwards (topmost first). Pointers
// are valid for the frame they were built in only.

#include <cstdint>
#include <vector>

#include "engine/ui/canvas.h"

namespace engine {

class Graphic;
class SpriteMask;
class Camera;
class RectTransform;

struct UIElement {
  enum class Kind : uint8_t { Graphic, MaskBegin, MaskEnd };
  Kind kind = Kind::Graphic;
  Graphic* graphic = nullptr;
  RectTransform* rect = nullptr;  // the graphic's
  float alpha = 1;                // combined canvas-group alpha
  bool blocksRaycasts = true;     // combined canvas-group flag
  bool showMaskGraphic = true;    // MaskBegin/MaskEnd: draw the mask's own graphic
  uint8_t stencilLevel = 0;       // masks around it (MaskBegin: before this one)
  int maskNode = -1;              // innermost mask around it (MaskBegin/End: its own)
};

struct UIMaskNode {
  Graphic* graphic = nullptr;
  int parent = -1;
};

struct UILayer {
  Canvas* canvas = nullptr;  // the root or overriding canvas
  Camera* camera = nullptr;  // nullptr: overlay (screen pixels)
  RenderMode mode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  float distance = 0;         // camera to canvas, for far-to-near order
  float pixelsPerUnit = 1;    // screen pixels per canvas unit
  int sequence = 0;           // hierarchy order among equals
  size_t begin = 0, end = 0;  // range of UIFrame::elements
  std::vector<SpriteMask*> spriteMasks;
};

struct UIFrame {
  std::vector<UILayer> layers;  // in draw order
  std::vector<UIElement> elements;
  std::vector<UIMaskNode> masks;
  void Clear() {
    layers.clear();
    elements.clear();
    masks.clear();
  }
};

}  // namespace engine
