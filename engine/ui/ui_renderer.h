#pragma once
// UIRenderer: draws the runtime's canvases after the 3D scene, in layer order (camera and
// world canvases first, overlays on top), batching consecutive graphics that share a
// texture and mask state into one draw call. Canvas-group alpha multiplies into the
// vertex colours; masks use the stencil buffer (seven bits for nested Masks, one for
// sprite masks). OpenGL 3.3 core with `#version 300 es` shaders; needs a current context.
//
// Hook it into the 3D renderer's overlay:
//   engine::UIRenderer ui;
//   ui.Init(error);
//   renderer.overlay = [&](int w, int h) { ui.Draw(runtime, w, h); };
//   renderer.overlayLayer = [&](int w, int h) { return ui.DrawToTexture(runtime, w, h); };

#include <memory>
#include <string>

namespace engine {

class Runtime;

class UIRenderer {
 public:
  UIRenderer();
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  // Compiles the shader and makes the buffers; false with the reason on failure.
  bool Init(std::string& error);
  // Draws every canvas of `runtime` into the current framebuffer of this size. An overlay
  // UI is drawn into a cached target, redrawn only when what it draws changed (vertices,
  // commands, textures or size), and laid over the frame with one quad.
  void Draw(Runtime& runtime, int width, int height);
  // The frame's UI in a texture of this size (premultiplied alpha: lay it over with
  // `src + dst * (1 - src.a)`), for a renderer that composites it in a pass it draws
  // anyway. 0 when the UI must draw straight into the window (a camera or world canvas
  // tests against the scene's depth): then call Draw, which draws what this built.
  unsigned DrawToTexture(Runtime& runtime, int width, int height);
  // Figures of the last Draw, for tests and benchmarks.
  int drawCalls() const;
  int vertexCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
