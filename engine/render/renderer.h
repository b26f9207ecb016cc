#pragma once
// The 3D renderer: draws every enabled MeshRenderer of the loaded scenes through each
// enabled camera (in depth order), lit by the first directional Light with a shadow map,
// solid meshes first, then transparent ones far to near. OpenGL 3.3 core with shaders in
// the OpenGL ES 3.0 dialect. Needs a current GL context (the window's).

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Runtime;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  // Compiles the shaders; false with the reason when the driver refuses them.
  bool Init(std::string& error);
  void Render(Runtime& runtime, int width, int height);
  // Drawn after the scene (the UI toolkit hooks in here).
  std::function<void(int width, int height)> overlay;
  // Figures of the last frame, for tests and benchmarks.
  int drawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
