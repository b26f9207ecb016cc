#pragma once
// VisionCone: the visible cone of a guard, a fan of rays cut short by walls (and, with
// show_two_levels, a far ring beyond the near fan), recast every refresh_rate seconds.
// Its tint tells the guard's state at a glance: calm while patrolling, warning when
// alert or confused, danger when chasing. The three tints differ in brightness as well as
// hue; under the player's "ColorBlindCones" option they switch to a palette chosen to
// stay apart under red-green and blue-yellow colour blindness (blue, orange, near-white,
// each clearly brighter than the last). The exclamation mark and the animation say the
// same.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"

class EnemyVision;

class VisionCone : public engine::Behaviour {
 public:
  engine::Ref<EnemyVision> target;
  float vision_angle = 30;
  float vision_range = 5;
  float vision_near_range = 3;
  int32_t obstacle_mask = engine::LayerMask::Everything;
  bool show_two_levels = false;
  engine::Color cone_material{0.45f, 0.75f, 1.0f, 0.35f};      // calm: pale blue
  engine::Color cone_far_material{0.45f, 0.75f, 1.0f, 0.18f};  // its far ring
  engine::Color alert_color{1.0f, 0.85f, 0.1f, 0.45f};         // warning: bright yellow
  engine::Color chase_color{0.85f, 0.05f, 0.15f, 0.55f};       // danger: deep red
  // The colour-blind-safe palette.
  engine::Color safe_calm_color{0.2f, 0.45f, 1.0f, 0.35f};   // calm: mid blue
  engine::Color safe_alert_color{1.0f, 0.6f, 0.0f, 0.45f};   // warning: orange
  engine::Color safe_chase_color{1.0f, 0.85f, 1.0f, 0.55f};  // danger: near-white magenta
  int sort_order = 1;
  int precision = 60;
  float refresh_rate = 0;

  engine::Ref<engine::MeshFilter> nearFilter;
  engine::Ref<engine::MeshFilter> farFilter;

  // Local ray directions of the fan, left to right.
  static std::vector<engine::Vector3> RayDirections(float angle, int precision);
  // Recomputes the meshes now (the frame does it every refresh_rate seconds).
  void Refresh();
  // The tint for the owning guard's state, from the palette the player's options pick.
  engine::Color TintNow() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Build();
  float Cast(engine::Vector3 worldDir, float length) const;
  float timer_ = 0;
  size_t rays_ = 0;
};
