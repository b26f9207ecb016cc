#pragma once
// What the renderer draws: mesh filters and renderers with materials, cameras and the
// directional light. All are components declared for content.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/ui/sprite.h"

namespace engine {

struct Material {
  Color color = Color::white();
  SpritePtr texture;         // multiplies the colour through the mesh's uv; none: white
  bool transparent = false;  // blended, drawn after the solid meshes, far to near
  bool unlit = false;        // colour as is, no light or shadow
  int renderQueue = 2000;    // order among transparent meshes (lower first)
  float emission = 0;        // adds the colour on top of the lit result
};
using MaterialPtr = std::shared_ptr<Material>;

// Holds the mesh. Content names a primitive ("box", "sphere", ...) and its size.
class MeshFilter final : public Component {
 public:
  MeshPtr mesh;
  std::string primitive;  // content: the primitive to build at Awake when mesh is empty
  Vector3 size = Vector3::one();  // the primitive's scale baked into the mesh
  void Awake() override;
};

class MeshRenderer final : public Component {
 public:
  MeshRenderer();
  // Shared by default; `material()` gives this renderer its own copy (possessed looks).
  MaterialPtr sharedMaterial;
  Material& material();
  int sortingOrder = 0;
  bool castShadows = true;
  bool receiveShadows = true;
  // Content fields, applied to the material at Awake.
  Color color = Color::white();
  SpritePtr texture;
  bool transparent = false;
  bool unlit = false;
  void Awake() override;

 private:
  bool ownsMaterial_ = false;
};

class Camera final : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height
  Color backgroundColor{0.53f, 0.78f, 0.92f, 1};
  int32_t cullingMask = LayerMask::Everything;
  float depth = 0;  // cameras draw in depth order
  // When set, the camera draws into this texture (its size, background alpha kept) instead
  // of the window, and a UI image showing the texture shows the view. Read back each frame,
  // so keep it small and for one view at a time (a shop's preview).
  UITexturePtr targetTexture;

  // The first enabled camera tagged "MainCamera" (or nullptr).
  static Camera* main();
  Matrix4x4 viewMatrix() const;
  Matrix4x4 projectionMatrix(float aspect) const;
  float aspect() const;
  // Screen pixels (origin bottom-left) and world points.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;  // screen.z = distance from the camera
  // A ray from the camera through the screen point: origin and unit direction.
  void ScreenPointToRay(Vector3 screen, Vector3& origin, Vector3& direction) const;
};

class Light final : public Component {
 public:
  Color color{1, 0.96f, 0.9f, 1};
  float intensity = 1.0f;
  Color ambient{0.45f, 0.5f, 0.6f, 1};
  bool shadows = true;
  float shadowDistance = 40;  // the shadow map covers this much around the camera's target
};

}  // namespace engine
