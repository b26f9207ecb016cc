/*
 * Draws a guard's sight as one or two meshes that follow its eye. Awake creates the displays,
 * Build lays out vertices and triangles for the current number of rays, and Refresh only moves the
 * vertices to where the rays end. Update ties these together: it places the cone, tints it, then
 * recasts when the timer allows. The cone lives on its own object and removes itself once its
 * owner is gone.
 */
#include "game/enemies/vision_cone.h"

#include <algorithm>
#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_vision.h"
#include "game/enemies/ray_probe.h"
#include "game/screens/player_options.h"

ENGINE_REGISTER_COMPONENT(VisionCone) {
  t.Field("vision_angle", &VisionCone::vision_angle);
  t.Field("vision_range", &VisionCone::vision_range);
  t.Field("vision_near_range", &VisionCone::vision_near_range);
  t.Field("obstacle_mask", &VisionCone::obstacle_mask);
  t.Field("show_two_levels", &VisionCone::show_two_levels);
  t.Field("cone_material", &VisionCone::cone_material);
  t.Field("cone_far_material", &VisionCone::cone_far_material);
  t.Field("alert_color", &VisionCone::alert_color);
  t.Field("chase_color", &VisionCone::chase_color);
  t.Field("safe_calm_color", &VisionCone::safe_calm_color);
  t.Field("safe_alert_color", &VisionCone::safe_alert_color);
  t.Field("safe_chase_color", &VisionCone::safe_chase_color);
  t.Field("sort_order", &VisionCone::sort_order);
  t.Field("precision", &VisionCone::precision);
  t.Field("refresh_rate", &VisionCone::refresh_rate);
}

namespace {

engine::MeshFilter* AddDisplay(engine::GameObject& go, engine::Color color, int sortOrder) {
  auto* filter = go.AddComponent<engine::MeshFilter>();
  filter->mesh = std::make_shared<engine::Mesh>();
  filter->mesh->name = "VisionCone";
  auto* renderer = go.AddComponent<engine::MeshRenderer>();
  engine::Material& m = renderer->material();
  m.color = color;
  m.transparent = true;
  m.unlit = true;
  renderer->castShadows = false;
  renderer->receiveShadows = false;
  renderer->sortingOrder = sortOrder;
  return filter;
}

}  // namespace

// Spreads directions from -n to n degrees around local +z, which is why 90 is added before cos and
// sin. Angle 30 with precision 60 gives n = 15 and a step of 0.5, so 61 directions. With precision
// 1 the step is clamped from 30 to 15, which leaves -15, 0 and 15.
std::vector<engine::Vector3> VisionCone::RayDirections(float angle, int precision) {
  const float n = std::round(angle / 2);
  // The lower bound keeps the loop advancing when the angle is 0. The upper bound is held at 0.01
  // or more because std::clamp needs its bounds in order.
  const float step = std::clamp(angle / float(std::max(precision, 1)), 0.01f, std::max(n, 0.01f));
  std::vector<engine::Vector3> dirs;
  for (float a = -n; a <= n; a += step) {
    const float rad = (a + 90) * engine::Mathf::Deg2Rad;
    dirs.emplace_back(std::cos(rad), 0, std::sin(rad));
  }
  return dirs;
}

void VisionCone::Awake() {
  nearFilter = AddDisplay(gameObject(), cone_material, sort_order);
  // The far ring's display is created only here, so show_two_levels has to be set before Awake.
  if (show_two_levels) {
    engine::GameObject* far = engine::GameObject::Create("FarCone");
    far->transform().SetParent(&transform(), false);
    farFilter = AddDisplay(*far, cone_far_material, sort_order);
  }
}

void VisionCone::Start() { Build(); }

// Sizes both meshes for the ray count. The near fan has an apex plus one vertex per ray: 61 rays
// make 62 vertices and 60 triangles. The far ring has an inner and an outer vertex per ray, at 2k
// and 2k + 1, with two triangles between neighbouring pairs.
void VisionCone::Build() {
  const std::vector<engine::Vector3> dirs = RayDirections(vision_angle, precision);
  rays_ = dirs.size();
  if (engine::Mesh* m = nearFilter ? nearFilter->mesh.get() : nullptr) {
    m->vertices.assign(rays_ + 1, engine::Vector3::zero());
    m->normals.assign(rays_ + 1, engine::Vector3::up());
    m->uv.assign(rays_ + 1, engine::Vector2());
    m->indices.clear();
    for (uint32_t i = 1; i + 1 <= rays_; ++i) m->indices.insert(m->indices.end(), {0, i + 1, i});
  }
  if (engine::Mesh* m = farFilter ? farFilter->mesh.get() : nullptr) {
    m->vertices.assign(rays_ * 2, engine::Vector3::zero());
    m->normals.assign(rays_ * 2, engine::Vector3::up());
    m->uv.assign(rays_ * 2, engine::Vector2());
    m->indices.clear();
    for (uint32_t k = 0; k + 1 < rays_; ++k) {
      const uint32_t in = 2 * k, out = 2 * k + 1, nextIn = 2 * k + 2, nextOut = 2 * k + 3;
      m->indices.insert(m->indices.end(), {in, nextOut, out, in, nextIn, nextOut});
    }
  }
  Refresh();
}

float VisionCone::Cast(engine::Vector3 worldDir, float length) const {
  engine::RaycastHit hit;
  if (enemy_rays::Raycast(transform().position(), worldDir, hit, length, obstacle_mask))
    return hit.distance;
  return length;
}

void VisionCone::Refresh() {
  const std::vector<engine::Vector3> dirs = RayDirections(vision_angle, precision);
  // The angle or precision has changed since the last Build, or Build has not run yet. Build
  // stores the new count before it calls Refresh again, so the second pass gets through.
  if (dirs.size() != rays_) {
    Build();
    return;
  }
  const engine::Quaternion rot = transform().rotation();
  const float nearRange = show_two_levels ? vision_near_range : vision_range;
  if (engine::Mesh* m = nearFilter ? nearFilter->mesh.get() : nullptr) {
    for (size_t i = 0; i < dirs.size(); ++i)
      m->vertices[i + 1] = dirs[i] * Cast(rot * dirs[i], nearRange);
    m->MarkChanged();
  }
  if (engine::Mesh* m = farFilter ? farFilter->mesh.get() : nullptr) {
    for (size_t i = 0; i < dirs.size(); ++i) {
      m->vertices[2 * i] = dirs[i] * vision_near_range;
      m->vertices[2 * i + 1] =
          dirs[i] * std::max(Cast(rot * dirs[i], vision_range), vision_near_range);
    }
    m->MarkChanged();
  }
}

engine::Color VisionCone::TintNow() const {
  const bool safe = PlayerOptions::colorBlindCones();
  const engine::Color& calm = safe ? safe_calm_color : cone_material;
  const Enemy* e = target ? target->GetEnemy() : nullptr;
  if (!e) return calm;
  switch (e->GetState()) {
    case EnemyState::Chase:
      return safe ? safe_chase_color : chase_color;
    case EnemyState::Alert:
    case EnemyState::Confused:
      return safe ? safe_alert_color : alert_color;
    default:
      return calm;
  }
}

void VisionCone::Update() {
  EnemyVision* owner = target.get();
  if (!owner) {
    engine::Destroy(gameObject());
    return;
  }
  transform().SetPosition(owner->GetEye());
  transform().SetRotation(owner->transform().rotation());
  // Only the renderer on this object is tinted, so the far ring keeps cone_far_material in every
  // state.
  if (auto* renderer = GetComponent<engine::MeshRenderer>()) renderer->material().color = TintNow();
  timer_ += engine::Time::deltaTime();
  // At a refresh_rate of 0 this passes on each frame in which time advances. The timer restarts
  // from 0, so any overshoot is dropped.
  if (timer_ > refresh_rate) {
    timer_ = 0;
    Refresh();
  }
}
