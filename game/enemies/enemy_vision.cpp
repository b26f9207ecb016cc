/*
 * Decides what a guard perceives and drives its states from that, raising events for others to
 * react to. Update serves the current state: patrol looks for targets, alert and confused weigh a
 * sighting, chase checks that the quarry is still in view. The handlers switch state mainly
 * through Alert, Chase and ResumeDefault, which pass the order on to the Enemy on the same object.
 * vision_timer is shared by alert and chase but counts the opposite way in each, so both entry
 * methods zero it. Without an Enemy, sightings are merely reported.
 */
#include "game/enemies/enemy_vision.h"

#include <algorithm>

#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/enemies/enemy.h"
#include "game/enemies/ray_probe.h"
#include "game/enemies/vision_cone.h"
#include "game/enemies/vision_target.h"

ENGINE_REGISTER_COMPONENT(EnemyVision) {
  t.Field("vision_angle", &EnemyVision::vision_angle);
  t.Field("vision_range", &EnemyVision::vision_range);
  t.Field("vision_near_range", &EnemyVision::vision_near_range);
  t.Field("vision_height_above", &EnemyVision::vision_height_above);
  t.Field("vision_height_below", &EnemyVision::vision_height_below);
  t.Field("touch_range", &EnemyVision::touch_range);
  t.Field("vision_mask", &EnemyVision::vision_mask);
  t.Field("group_detect", &EnemyVision::group_detect);
  t.Field("detect_time", &EnemyVision::detect_time);
  t.Field("alerted_time", &EnemyVision::alerted_time);
  t.Field("follow_time", &EnemyVision::follow_time);
  t.Field("dont_return", &EnemyVision::dont_return);
  t.Field("eye", &EnemyVision::eye);
  t.Field("vision_template", &EnemyVision::vision_template);
  t.Field("death_fx_template", &EnemyVision::death_fx_template);
}

namespace {
struct VisionList {
  std::vector<EnemyVision*> visions;
};
std::vector<EnemyVision*>& Visions() {
  return engine::Runtime::Current().Global<VisionList>().visions;
}
}  // namespace

// ---- registry ----

const std::vector<EnemyVision*>& EnemyVision::GetAll() { return Visions(); }

// The range is exclusive: with range 5 a vision exactly 5 away is not returned. Of two equally
// near ones the earlier in the list wins, and nullptr means none was close enough.
EnemyVision* EnemyVision::GetNearest(engine::Vector3 pos, float range) {
  EnemyVision* best = nullptr;
  float bestDist = range;
  for (EnemyVision* v : Visions()) {
    const float d = engine::Vector3::Distance(pos, v->transform().position());
    if (d < bestDist) {
      bestDist = d;
      best = v;
    }
  }
  return best;
}

std::vector<EnemyVision*> EnemyVision::GetAllInRange(engine::Vector3 pos, float range) {
  std::vector<EnemyVision*> found;
  for (EnemyVision* v : Visions())
    if (engine::Vector3::Distance(pos, v->transform().position()) < range) found.push_back(v);
  return found;
}

// Erasing a vision that has already left the list changes nothing, so one removed early can still
// go through OnDestroy.
void EnemyVision::RemoveEnemy(EnemyVision* vision) {
  auto& list = Visions();
  list.erase(std::remove(list.begin(), list.end(), vision), list.end());
}

void EnemyVision::Awake() {
  Visions().push_back(this);
  enemy = GetComponent<Enemy>();
}

void EnemyVision::OnDestroy() { RemoveEnemy(this); }

void EnemyVision::Start() {
  if (enemy) enemy->ChangeState(EnemyState::Patrol);
  if (!vision_template) return;
  engine::GameObject* display =
      engine::Instantiate(*vision_template, GetEye(), transform().rotation(), &transform());
  VisionCone* cone = display ? display->GetComponentInChildren<VisionCone>(true) : nullptr;
  if (!cone) return;
  vision = cone;
  cone->target = this;
  // The cone gets its figures once, here; a later change to the vision's own fields has to be
  // passed on to it separately.
  cone->vision_angle = vision_angle;
  cone->vision_range = vision_range;
  cone->vision_near_range = vision_near_range;
}

// ---- sight ----

engine::Vector3 EnemyVision::GetEye() const {
  return eye ? eye->position() : transform().position();
}

// Tests the cone first and the line of sight second. Angle and range are measured on the ground
// plane, height separately from the eye. An object within touch_range of the eye skips the cone
// and height limits but still needs a clear ray.
bool EnemyVision::CanSeeObject(const engine::Transform& obj, float range, float angle) const {
  if (!obj.gameObject().activeInHierarchy()) return false;
  const engine::Vector3 eyePos = GetEye();
  const engine::Vector3 d = obj.position() - eyePos;
  const engine::Vector3 flat(d.x, 0, d.z);
  const float rise = obj.position().y - eyePos.y;
  // vision_angle is the full opening: 90 allows 45 degrees to either side of forward.
  const bool inCone = engine::Vector3::Angle(transform().forward(), flat) < angle / 2 &&
                      flat.magnitude() < range && rise < vision_height_above &&
                      rise > -vision_height_below;
  const bool touching = d.magnitude() < touch_range;
  if (!inCone && !touching) return false;
  engine::RaycastHit hit;
  // The ray runs level at eye height, so an obstacle lower than the eye does not block the view.
  // Meeting nothing counts as a clear view.
  if (!enemy_rays::Raycast(eyePos, flat.normalized(), hit, flat.magnitude(), vision_mask))
    return true;
  const engine::Transform& hitTr = hit.collider->transform();
  return &hitTr == &obj || hitTr.IsChildOf(obj);
}

bool EnemyVision::CanSeeVisionTarget(const VisionTarget* t) const {
  if (!t || !t->CanBeSeen()) return false;
  if (CanSeeObject(t->transform(), vision_range, vision_angle)) return true;
  return CanTouchObject(t->transform());
}

bool EnemyVision::CanSeeVisionTargetNear(const VisionTarget* t) const {
  if (!t || !t->CanBeSeen()) return false;
  if (CanSeeObject(t->transform(), vision_near_range, vision_angle)) return true;
  return CanTouchObject(t->transform());
}

// Measured from the body, not the eye, and without a ray, so neither facing nor an obstacle
// between them matters.
bool EnemyVision::CanTouchObject(const engine::Transform& obj) const {
  return engine::Vector3::Distance(transform().position(), obj.position()) < touch_range;
}

// Returns the first visible target in list order, not the nearest. A mind-controlled guard passes
// over its owner, whom it would otherwise pick as quarry.
VisionTarget* EnemyVision::CanSeeAnyVisionTarget() const {
  const Enemy* e = enemy.get();
  const engine::GameObject* ownerObject =
      e && e->GetState() == EnemyState::MindControl && e->owner ? &e->owner->gameObject() : nullptr;
  for (VisionTarget* t : VisionTarget::GetAll()) {
    if (ownerObject && &t->gameObject() == ownerObject) continue;
    if (CanSeeVisionTarget(t)) return t;
  }
  return nullptr;
}

// Grades a sighting for the events: 0 within touch, 1 in the near cone, 2 for the rest, which
// includes an object that is not seen at all. DetectOtherEnemies sends 3 for a quarry learned from
// another guard.
int EnemyVision::GetSeenDistance(const engine::Transform& obj) const {
  if (CanTouchObject(obj)) return 0;
  return CanSeeObject(obj, vision_near_range, vision_angle) ? 1 : 2;
}

// ---- reactions ----

void EnemyVision::Alert(VisionTarget* target) {
  if (!target) return;
  const engine::Vector3 p = target->transform().position();
  if (enemy) enemy->Alert(p);
  vision_timer = 0;
  onAlert.Invoke(p);
}

void EnemyVision::Alert(engine::Vector3 point) {
  if (enemy) enemy->Alert(point);
  vision_timer = 0;
  onAlert.Invoke(point);
}

// Raises onAlert before the pursuit starts, so listeners react even when no alert state came
// first. The target is remembered in seen_character, which UpdateChase and UpdateConfused compare
// against.
void EnemyVision::Chase(VisionTarget* target) {
  if (!target) return;
  onAlert.Invoke(target->transform().position());
  seen_character = target;
  vision_timer = 0;
  if (enemy) enemy->Follow(&target->transform());
}

// Forgets the quarry, so the next sight of it is treated as a new one. Zeroing wait_timer lets
// detection work again at once.
void EnemyVision::ResumeDefault() {
  seen_character = engine::Ref<VisionTarget>();
  wait_timer = 0;
  if (enemy) enemy->ChangeState(dont_return ? EnemyState::Confused : EnemyState::Patrol);
}

void EnemyVision::Stop() {
  ResumeDefault();
  // Must follow ResumeDefault, which zeroes the timer.
  wait_timer = 2;
  if (enemy) {
    enemy->ChangeState(EnemyState::Wait);
    enemy->StopMove();
  }
}

void EnemyVision::WaitFor(float time) {
  wait_timer = time;
  if (enemy) {
    enemy->ChangeState(EnemyState::Wait);
    enemy->StopMove();
  }
}

void EnemyVision::OnDeath() {
  if (vision) vision->gameObject().SetActive(false);
  onDeath.Invoke();
}

// ---- the frame ----

void EnemyVision::Update() {
  const float dt = engine::Time::deltaTime();
  Enemy* e = enemy.get();
  if (!e) {
    StandAlone(dt);
    return;
  }
  // A host or a paused guard is frozen here, its wait_timer included.
  if (e->GetState() == EnemyState::Parasitic || e->IsPaused()) return;
  wait_timer -= dt;

  // The state is read again before each handler, so a change made by one can let a later one run
  // in the same frame.
  if (e->GetState() == EnemyState::Patrol) {
    DetectVisionTarget();
    if (group_detect) DetectOtherEnemies();
  }
  if (e->GetState() == EnemyState::Alert) UpdateAlert(dt);
  if (e->GetState() == EnemyState::Chase) UpdateChase(dt);
  if (e->GetState() == EnemyState::Confused) UpdateConfused();
  // Both conditions must hold: after WaitFor(0.2) the guard still stands until its state timer
  // passes 0.5.
  if (e->GetState() == EnemyState::Wait && e->GetStateTimer() > 0.5f && wait_timer < 0)
    ResumeDefault();
}

void EnemyVision::UpdateAlert(float dt) {
  Enemy& e = *enemy;
  VisionTarget* t = CanSeeAnyVisionTarget();
  // Net time in view since the alert: 0.6 s seen and 0.3 s hidden leave 0.3, so a glimpse alone
  // does not reach detect_time.
  vision_timer += t ? dt : -dt;
  // The target was out of view for more than half a second net and is back: the alert starts
  // afresh, with the timer at zero.
  if (t && vision_timer < -0.5f) {
    Alert(t);
    onSeeTarget.Invoke(t, GetSeenDistance(t->transform()));
  }
  if (t) e.SetAlertTarget(t->transform().position());
  if (t && vision_timer > detect_time) {
    Chase(t);
    onDetectTarget.Invoke(t, 2);
  }
  // Close targets need no detect_time; 0.2 s in the state is enough before the chase begins.
  if (t && e.GetStateTimer() > 0.2f && CanSeeVisionTargetNear(t)) {
    Chase(t);
    onDetectTarget.Invoke(t, CanTouchObject(t->transform()) ? 0 : 1);
  }
  if (e.HasReachedTarget() || e.GetStateTimer() > alerted_time) ResumeDefault();
  if (group_detect) DetectOtherEnemies();
}

void EnemyVision::UpdateChase(float dt) {
  Enemy& e = *enemy;
  const bool seen = CanSeeVisionTarget(seen_character.get());
  // Here the timer counts time out of view, and sight pays it back: 3 s lost and then 1 s seen
  // leave 2. The floor at zero stops a long sighting from building up credit beyond follow_time.
  vision_timer += seen ? -dt : dt;
  vision_timer = std::max(vision_timer, 0.0f);
  // Seen implies a non-null seen_character, so the dereference holds. Clearing follow_target also
  // stops other guards from picking up this quarry through DetectOtherEnemies.
  if (e.GetStateTimer() > 0.5f) e.follow_target = seen ? &seen_character->transform() : nullptr;
  if (vision_timer > follow_time) ResumeDefault();
  if (!seen && e.HasReachedTarget()) e.ChangeState(EnemyState::Confused);
  // Covers a quarry that no longer exists, and also a chase timed out just above: ResumeDefault
  // empties seen_character, so that guard goes on to Confused.
  if (!seen_character) e.ChangeState(EnemyState::Confused);
  DetectTouchTarget();
}

void EnemyVision::UpdateConfused() {
  Enemy& e = *enemy;
  VisionTarget* t = CanSeeAnyVisionTarget();
  // A guard that still remembers this quarry resumes the chase at once; a different target, or one
  // it has forgotten, has to pass through the alert first.
  if (t && t == seen_character.get()) {
    Chase(t);
    onDetectTarget.Invoke(t, GetSeenDistance(t->transform()));
  } else if (t) {
    Alert(t);
    onSeeTarget.Invoke(t, GetSeenDistance(t->transform()));
  }
  if (!dont_return && e.GetStateTimer() > alerted_time) ResumeDefault();
  if (group_detect) DetectOtherEnemies();
}

void EnemyVision::StandAlone(float dt) {
  detect_timer += dt;
  for (VisionTarget* t : VisionTarget::GetAll()) {
    if (!CanSeeVisionTarget(t)) continue;
    if (detect_timer > detect_time) {
      onSeeTarget.Invoke(t, GetSeenDistance(t->transform()));
      vision_timer = 0;
    }
    // Leaving right after the callback means that a list changed by it is not walked any further.
    break;
  }
}

// ---- detection ----

void EnemyVision::DetectVisionTarget() {
  if (wait_timer > 0) return;
  // The list may change inside a callback; walk a copy.
  const std::vector<VisionTarget*> targets = VisionTarget::GetAll();
  for (VisionTarget* t : targets) {
    if (t == seen_character.get()) continue;
    if (CanSeeVisionTarget(t)) {
      Alert(t);
      onSeeTarget.Invoke(t, GetSeenDistance(t->transform()));
    }
  }
}

// Spreads a chase between guards: seeing another guard in pursuit is enough, its quarry need not
// be in view. With several such guards in sight, the last in the list decides the quarry.
void EnemyVision::DetectOtherEnemies() {
  if (wait_timer > 0) return;
  const std::vector<Enemy*> enemies = Enemy::GetAll();
  for (Enemy* other : enemies) {
    if (other == enemy.get()) continue;
    if (other->GetState() != EnemyState::Chase || !other->follow_target) continue;
    if (!CanSeeObject(other->transform(), vision_range, vision_angle)) continue;
    if (VisionTarget* t = other->follow_target->GetComponent<VisionTarget>()) {
      Chase(t);
      onDetectTarget.Invoke(t, 3);
    }
  }
}

// Reports targets in reach during a chase, not just the quarry, and repeats this every frame they
// stay there, so listeners must cope with repeats.
void EnemyVision::DetectTouchTarget() {
  if (wait_timer > 0) return;
  const std::vector<VisionTarget*> targets = VisionTarget::GetAll();
  for (VisionTarget* t : targets)
    if (CanTouchObject(t->transform())) onTouchTarget.Invoke(t);
}
