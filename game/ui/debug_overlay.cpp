/*
 * Draws the stealth rules as world lines and screen labels, rebuilt from the scene each frame
 * while shown. LateUpdate empties segments_ and labels_, Collect fills them, and Draw copies them
 * onto pooled objects, switching off those it does not need. The pools only grow and are children
 * of this object, which outlives scene loads, so a pool slot belongs to an index and not to a
 * particular enemy or cone.
 */
#include "game/ui/debug_overlay.h"

#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/enemies/enemy.h"
#include "game/enemies/noise.h"
#include "game/enemies/vision_cone.h"

ENGINE_REGISTER_COMPONENT(DebugOverlay) {
  t.Field("shown", &DebugOverlay::shown);
  t.Field("lineWidth", &DebugOverlay::lineWidth);
  t.Field("arcSteps", &DebugOverlay::arcSteps);
}

namespace {
using Kind = DebugOverlay::Kind;
// The navigation mesh lies a little below the drawn floor: lines are lifted clear of it.
const engine::Vector3 kLift{0, 0.2f, 0};

std::string StateName(EnemyState s) {
  for (auto& [name, value] : engine::EnumNames<EnemyState>::Get())
    if (value == int32_t(s)) return name;
  return std::to_string(int32_t(s));
}
}  // namespace

engine::Color DebugOverlay::ColorOf(Kind k) {
  switch (k) {
    case Kind::Mesh:
      return {0.6f, 0.6f, 0.6f, 1};
    case Kind::ConeNear:
      return {0.3f, 0.8f, 1.0f, 1};
    case Kind::ConeFar:
      return {0.1f, 0.4f, 1.0f, 1};
    case Kind::Noise:
      return {1.0f, 0.6f, 0.1f, 1};
    case Kind::Patrol:
      return {0.2f, 1.0f, 0.3f, 1};
    case Kind::AgentPath:
      return {1.0f, 0.2f, 0.9f, 1};
  }
  // Reached only by a value outside the enum.
  return engine::Color::white();
}

namespace {
DebugOverlay* gInstance = nullptr;
}

DebugOverlay* DebugOverlay::Instance() { return gInstance; }

void DebugOverlay::Awake() { gInstance = this; }

void DebugOverlay::OnDestroy() {
  // An older overlay destroyed after a newer one woke must not clear the newer one's pointer.
  if (gInstance == this) gInstance = nullptr;
}

DebugOverlay* DebugOverlay::Install(bool shownAtStart) {
  engine::GameObject* go = engine::GameObject::Create("DebugOverlay");
  engine::DontDestroyOnLoad(go);
  auto* overlay = go->AddComponent<DebugOverlay>();
  overlay->shown = shownAtStart;
  overlay->installedFrame_ = engine::Time::frameCount();
  return overlay;
}

void DebugOverlay::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::F3) &&
      engine::Time::frameCount() != installedFrame_)
    shown = !shown;
}

void DebugOverlay::LateUpdate() {
  segments_.clear();
  labels_.clear();
  // While hidden the lists stay empty, and Draw must still run: it is what turns the pooled lines
  // and labels off.
  if (shown) Collect();
  Draw();
}

void DebugOverlay::Add(engine::Vector3 a, engine::Vector3 b, Kind c) {
  segments_.push_back({a + kLift, b + kLift, c});
}

void DebugOverlay::Arc(engine::Vector3 centre, engine::Vector3 forward, float angle, float radius,
                       Kind c) {
  // Flattened so that a tilted cone is drawn level. A direction straight up or down has no length
  // left and draws nothing.
  forward.y = 0;
  if (forward.magnitude() < 1e-4f || !(radius > 0)) return;
  forward = forward.normalized();
  const int steps = std::max(arcSteps, 2);
  // Turns the centre direction by deg about the up axis. For a 90 degree cone with 16 steps the
  // points run from -45 to 45, 5.625 apart, which makes 16 arc pieces and two sides, 18 segments.
  auto at = [&](float deg) {
    return centre + engine::Quaternion::AngleAxis(deg, engine::Vector3::up()) * forward * radius;
  };
  const float half = angle / 2;
  engine::Vector3 prev = at(-half);
  Add(centre, prev, c);
  for (int i = 1; i <= steps; ++i) {
    engine::Vector3 next = at(-half + angle * float(i) / float(steps));
    Add(prev, next, c);
    prev = next;
  }
  Add(prev, centre, c);
}

void DebugOverlay::Circle(engine::Vector3 centre, float radius, Kind c) {
  // The negated test also turns away a NaN radius.
  if (!(radius > 0)) return;
  // Twice the arc's steps: 16 gives 32 pieces of 11.25 degrees. The last ends at a full turn, the
  // starting point, so the ring closes.
  const int steps = std::max(arcSteps, 2) * 2;
  for (int i = 0; i < steps; ++i) {
    const float a0 = 2 * engine::Mathf::PI * float(i) / float(steps);
    const float a1 = 2 * engine::Mathf::PI * float(i + 1) / float(steps);
    Add(centre + engine::Vector3(std::cos(a0), 0, std::sin(a0)) * radius,
        centre + engine::Vector3(std::cos(a1), 0, std::sin(a1)) * radius, c);
  }
}

// Adds to the lists without clearing them, so a caller that wants only the present scene must
// start from empty ones, as LateUpdate does.
void DebugOverlay::Collect() {
  for (auto& [a, b] : engine::NavMesh::PolygonEdges()) Add(a, b, Kind::Mesh);
  for (VisionCone* cone : engine::FindObjectsOfType<VisionCone>()) {
    engine::Transform& t = cone->transform();
    Arc(t.position(), t.forward(), cone->vision_angle, cone->vision_near_range, Kind::ConeNear);
    Arc(t.position(), t.forward(), cone->vision_angle, cone->vision_range, Kind::ConeFar);
  }
  for (NoiseZone* zone : engine::FindObjectsOfType<NoiseZone>())
    Circle(zone->transform().position(), zone->alert_range, Kind::Noise);
  for (NoiseSource* source : engine::FindObjectsOfType<NoiseSource>())
    Circle(source->transform().position(), source->alert_range, Kind::Noise);
  for (Enemy* enemy : engine::FindObjectsOfType<Enemy>()) {
    // The route it walks: its start and patrol points (or its route's children), closed
    // when it loops.
    const std::vector<engine::Vector3>& route = enemy->path_list;
    for (size_t i = 1; i < route.size(); ++i) Add(route[i - 1], route[i], Kind::Patrol);
    // Two points are left open, since closing them would draw the same line again.
    if (enemy->type == EnemyPatrolType::Loop && route.size() > 2)
      Add(route.back(), route.front(), Kind::Patrol);
    labels_.push_back(
        {enemy->transform().position() + engine::Vector3(0, 2.6f, 0), StateName(enemy->state)});
  }
  for (engine::NavMeshAgent* agent : engine::FindObjectsOfType<engine::NavMeshAgent>()) {
    if (!agent->hasPath()) continue;
    const std::vector<engine::Vector3>& c = agent->path().corners;
    for (size_t i = 1; i < c.size(); ++i) Add(c[i - 1], c[i], Kind::AgentPath);
  }
}

void DebugOverlay::Draw() {
  while (lines_.size() < segments_.size()) {
    engine::GameObject* go = engine::GameObject::Create("DebugLine", &transform());
    go->AddComponent<engine::LineRenderer>();
    lines_.push_back(go);
  }
  // Walks the whole pool, not just the segments: with 40 pooled lines and 30 segments, the last 10
  // are switched off.
  for (size_t i = 0; i < lines_.size(); ++i) {
    const bool used = i < segments_.size();
    if (lines_[i]->activeSelf() != used) lines_[i]->SetActive(used);
    if (!used) continue;
    auto* line = lines_[i]->GetComponent<engine::LineRenderer>();
    line->SetPositions({segments_[i].a, segments_[i].b});
    line->startWidth = line->endWidth = lineWidth;
    line->startColor = line->endColor = ColorOf(segments_[i].kind);
  }
  // Labels are screen-space texts on an overlay canvas of their own, placed where the
  // main camera sees the point above each enemy (one canvas unit is one pixel).
  if (!labels_.empty() && !canvas_) {
    // Made at the first label, before the loop below parents texts to it.
    engine::GameObject* go = engine::GameObject::Create("DebugLabels", &transform());
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 1000;
    canvas_ = go;
  }
  while (texts_.size() < labels_.size()) {
    engine::GameObject* go = engine::GameObject::Create("DebugLabel", &canvas_->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    // Anchored to the bottom left corner, so the anchored position takes the screen point's pixels
    // as they are.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta({300, 50});
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = 28;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    text->color = engine::Color::yellow();
    texts_.push_back(go);
  }
  engine::Camera* cam = engine::Camera::main();
  for (size_t i = 0; i < texts_.size(); ++i) {
    engine::Vector3 screen;
    if (i < labels_.size() && cam) screen = cam->WorldToScreenPoint(labels_[i].position);
    // A point behind the camera has a negative z and would otherwise land at a misleading spot on
    // screen. With no main camera all labels are hidden.
    const bool used = i < labels_.size() && cam && screen.z > 0;
    if (texts_[i]->activeSelf() != used) texts_[i]->SetActive(used);
    if (!used) continue;
    texts_[i]->GetComponent<engine::RectTransform>()->SetAnchoredPosition({screen.x, screen.y});
    texts_[i]->GetComponent<engine::Text>()->text = labels_[i].text;
  }
}
