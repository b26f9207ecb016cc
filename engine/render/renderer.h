#pragma once
// The 3D renderer: draws every enabled MeshRenderer of the loaded scenes through each
// enabled camera (in depth order), lit by the first directional Light with a shadow map,
// solid meshes first, then transparent ones far to near. OpenGL 3.3 core with shaders in
// the OpenGL ES 3.0 dialect. Needs a current GL context (the window's).
//
// Each frame: gather what the scenes hold, then per camera a shadow pass, the solid pass
// (near to far), the transparent pass and the particle/line pass, into a target sized by
// the quality level; a 3D view below full resolution is then stretched over the window and
// the overlay (the UI) draws on top at full resolution.

#include <functional>
#include <memory>
#include <string>

#include "engine/render/render_quality.h"

namespace engine {

class Runtime;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  // Compiles the shaders and reads the `render.quality` setting ("auto" when unset); false
  // with the reason when the driver refuses them or the setting is not a level.
  bool Init(std::string& error);
  // Fixes the level (ends "auto").
  void SetQuality(RenderQuality q);
  RenderQuality quality() const;
  // "auto": the level steps down from the top while the first frames miss 60 fps, then
  // stays for the run.
  bool qualityIsAutomatic() const;
  void Render(Runtime& runtime, int width, int height);
  // Drawn after the scene (the UI toolkit hooks in here).
  std::function<void(int width, int height)> overlay;
  // Optional: the overlay already drawn into a texture of the window's size (premultiplied
  // alpha), or 0. When the 3D view is upscaled, the upscale lays this texture over the
  // window in the same pass, and `overlay` is called only when it gave 0.
  std::function<unsigned(int width, int height)> overlayLayer;
  // Figures of the last frame, for tests and benchmarks.
  int drawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
