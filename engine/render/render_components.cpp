/*
 * Turns what content declares into what the renderer reads. At Awake a mesh filter builds its
 * primitive and a mesh renderer copies its content fields into a material of its own. The camera
 * supplies view and projection matrices, and its screen and world conversions are built on that
 * same pair, so picking agrees with a view drawn at the window's aspect.
 */
#include "engine/render/render_components.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"

namespace engine {

// A mesh set by code before Awake wins over the primitive. An unknown name is logged and leaves
// the mesh null, which the renderer skips.
void MeshFilter::Awake() {
  if (mesh || primitive.empty()) return;
  MeshPtr base;
  if (primitive == "box" || primitive == "cube") base = MeshBuilder::Box(size);
  else if (primitive == "sphere") base = MeshBuilder::Sphere(size.x * 0.5f);
  else if (primitive == "capsule") base = MeshBuilder::Capsule(size.x * 0.5f, size.y);
  else if (primitive == "cylinder") base = MeshBuilder::Cylinder(size.x * 0.5f, size.y);
  else if (primitive == "cone") base = MeshBuilder::Cone(size.x * 0.5f, size.y);
  else if (primitive == "plane") base = MeshBuilder::Plane(size.x, size.z);
  // Flat shapes: size.x is the radius, size.y the angle (fan) or the inner radius (ring).
  else if (primitive == "fan") base = MeshBuilder::Fan(size.x, size.y);
  else if (primitive == "ring") base = MeshBuilder::Ring(size.y, size.x);
  else Log::Error(ToString() + ": unknown primitive '" + primitive + "'");
  mesh = base;
}

MeshRenderer::MeshRenderer() : sharedMaterial(std::make_shared<Material>()) {}

// Calling material() first means these writes touch a private copy. Emission and render queue keep
// the values of the material assigned before, and so does the texture when content names none.
void MeshRenderer::Awake() {
  Material& m = material();
  m.color = color;
  if (texture) m.texture = texture;
  m.transparent = transparent;
  m.unlit = unlit;
}

Material& MeshRenderer::material() {
  if (!ownsMaterial_) {
    sharedMaterial = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material{});
    ownsMaterial_ = true;
  }
  return *sharedMaterial;
}

Camera* Camera::main() {
  for (GameObject* go : GameObject::FindGameObjectsWithTag("MainCamera"))
    if (auto* c = go->GetComponent<Camera>(); c && c->enabled()) return c;
  return nullptr;
}

float Camera::aspect() const {
  int w = Screen::width(), h = Screen::height();
  return h > 0 ? float(w) / float(h) : 1.0f;
}

Matrix4x4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Unit scale keeps the camera object's own scale out of the view.
  return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix(float a) const {
  // Size 5 at aspect 1.6 covers -8 to 8 across and -5 to 5 up.
  if (orthographic)
    return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                            nearClipPlane, farClipPlane);
  return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Matrix4x4 vp = projectionMatrix(aspect()) * viewMatrix();
  Vector3 view = viewMatrix().MultiplyPoint(world);
  Vector3 ndc = vp.MultiplyPoint(world);
  // Maps -1..1 to pixels: 0.5 on an 800 pixel wide screen is 600. The z is view depth in world
  // units, not projected depth.
  return {(ndc.x * 0.5f + 0.5f) * float(Screen::width()), (ndc.y * 0.5f + 0.5f) * float(Screen::height()), view.z};
}

void Camera::ScreenPointToRay(Vector3 screen, Vector3& origin, Vector3& direction) const {
  Matrix4x4 inv = (projectionMatrix(aspect()) * viewMatrix()).inverse();
  float nx = screen.x / float(Screen::width()) * 2.0f - 1.0f;
  float ny = screen.y / float(Screen::height()) * 2.0f - 1.0f;
  // Unprojects the same pixel at both ends of the depth range, so the ray starts on the near
  // plane, not at the camera's position.
  Vector3 nearP = inv.MultiplyPoint({nx, ny, -1});
  Vector3 farP = inv.MultiplyPoint({nx, ny, 1});
  origin = nearP;
  direction = (farP - nearP).normalized();
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector3 o, d;
  ScreenPointToRay(screen, o, d);
  // screen.z is the distance along the camera's forward axis.
  float along = Vector3::Dot(d, transform().forward());
  Vector3 camPos = transform().position();
  float nearAlong = Vector3::Dot(o - camPos, transform().forward());
  // Turns depth along forward into length along the slanted ray: depth 10, near 0.3 and along 0.8
  // give (10 - 0.3) / 0.8 = 12.125. A ray with no forward part returns its origin.
  return along > 1e-6f ? o + d * ((screen.z - nearAlong) / along) : o;
}

ENGINE_REGISTER_COMPONENT(MeshFilter) {
  t.Field("primitive", &MeshFilter::primitive);
  t.Field("size", &MeshFilter::size);
}

ENGINE_REGISTER_COMPONENT(MeshRenderer) {
  // The material fields here are read at Awake only; changing them later does not reach the
  // material.
  t.Field("color", &MeshRenderer::color);
  t.Field("texture", &MeshRenderer::texture);
  t.Field("transparent", &MeshRenderer::transparent);
  t.Field("unlit", &MeshRenderer::unlit);
  t.Field("sortingOrder", &MeshRenderer::sortingOrder);
  t.Field("castShadows", &MeshRenderer::castShadows);
  t.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

ENGINE_REGISTER_COMPONENT(Camera) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("cullingMask", &Camera::cullingMask);
  t.Field("depth", &Camera::depth);
}

ENGINE_REGISTER_COMPONENT(Light) {
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("ambient", &Light::ambient);
  t.Field("shadows", &Light::shadows);
  t.Field("shadowDistance", &Light::shadowDistance);
}

}  // namespace engine
