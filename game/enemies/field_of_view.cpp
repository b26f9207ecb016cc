/*
 * Drives a flat ray fan that is rebuilt from scratch on each Update, from an origin and start
 * angle the caller has set beforehand. The same hits shape the mesh and decide IsTarget, so the
 * answer holds until the next Update.
 */
#include "game/enemies/field_of_view.h"

#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "game/enemies/ray_probe.h"

ENGINE_REGISTER_COMPONENT(FieldOfView) {
  t.Field("rayCount", &FieldOfView::rayCount);
  t.Field("fieldOfView", &FieldOfView::fieldOfView);
  t.Field("distance", &FieldOfView::distance);
  t.Field("offset", &FieldOfView::offset);
  t.Field("targetMask", &FieldOfView::targetMask);
  t.Field("layerMask", &FieldOfView::layerMask);
}

// Rays step downwards from startAngle, so adding half the field centres the fan on `d`. With a
// field of 90, d = (0, 0, 1) gives 90 + 45 = 135, and two steps cast at 135, 90 and 45.
void FieldOfView::SetDirection(engine::Vector3 d) {
  startAngle = std::atan2(d.z, d.x) * engine::Mathf::Rad2Deg + fieldOfView / 2;
}

void FieldOfView::Update() {
  isTarget_ = false;
  transform().SetPosition(engine::Vector3::zero());
  transform().SetRotation(engine::Quaternion::identity());
  const int rays = std::max(rayCount, 1);
  // Vertex 0 is the apex, and the rays + 1 ends follow it.
  mesh->vertices.assign(size_t(rays) + 2, origin);
  mesh->uv.assign(size_t(rays) + 2, engine::Vector2());
  mesh->normals.assign(size_t(rays) + 2, engine::Vector3::up());
  mesh->indices.clear();
  for (int k = 0; k <= rays; ++k) {
    const float angle =
        (startAngle - float(k) * fieldOfView / float(rays)) * engine::Mathf::Deg2Rad;
    const engine::Vector3 dir(std::cos(angle), 0, std::sin(angle));
    engine::RaycastHit hit;
    engine::Vector3 end = origin + dir * distance;
    if (enemy_rays::Raycast(origin, dir, hit, distance, layerMask)) {
      end = hit.point;
      if ((targetMask & (1 << hit.collider->gameObject().layer())) != 0) isTarget_ = true;
    }
    mesh->vertices[size_t(k) + 1] = end;
    if (k >= 1) mesh->indices.insert(mesh->indices.end(), {0u, uint32_t(k), uint32_t(k) + 1});
  }
  mesh->MarkChanged();
}
