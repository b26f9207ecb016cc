/*
 * Tracks health with shield layers on top, and keeps a shield strip and a segmented life bar in
 * step with it. Damage and healing change the numbers at once; HealthSystem::Update then ages the
 * shields, drops the empty ones and raises the events, while the Assign methods that set health or
 * its maximum raise theirs directly. ShieldDisplay listens to the shield events,
 * LengthMarkingController to the health events. HealthSystem and LengthMarkingController each
 * remember the life they last saw and act on the difference.
 */
#include "game/combat/health_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/timers.h"
#include "engine/ui/rect_transform.h"

ENGINE_REGISTER_COMPONENT(HealthSystem) {
  t.Field("maxHealth", &HealthSystem::maxHealth);
  t.Field("currentHealth", &HealthSystem::currentHealth);
  t.Field("healthBarUI", &HealthSystem::healthBarUI);
}
ENGINE_REGISTER_COMPONENT(ShieldDisplay) {
  t.Field("healthSystem", &ShieldDisplay::healthSystem);
  t.Field("shieldDisplayUI", &ShieldDisplay::shieldDisplayUI);
  t.Field("front", &ShieldDisplay::front);
  t.Field("rear", &ShieldDisplay::rear);
}
ENGINE_REGISTER_COMPONENT(LengthMarkingController) {
  t.Field("standardLengthMarkingUnit", &LengthMarkingController::standardLengthMarkingUnit);
  t.Field("healthSystem", &LengthMarkingController::healthSystem);
  t.Field("healthBarFront", &LengthMarkingController::healthBarFront);
  t.Field("healthBarRear", &LengthMarkingController::healthBarRear);
  t.Field("lengthMarkingTemplate", &LengthMarkingController::lengthMarkingTemplate);
  t.Field("lengthMarkingPosition", &LengthMarkingController::lengthMarkingPosition);
  t.Field("lengthMarkingInstanceParent", &LengthMarkingController::lengthMarkingInstanceParent);
}

// ---- layers ----------------------------------------------------------------------------

void TemporaryShielding::Step(float deltaTime) {
  time -= deltaTime;
  // The amount stays whole until the time falls below zero and then goes in one step;
  // HealthSystem::Update removes the empty layer in the same frame.
  if (time < 0 && shieldAmount > 0) shieldAmount = 0;
}

// Drains its amount over `time`, at least 0.1 a frame, so it always ends.
void FadingShielding::Step(float deltaTime) {
  // The share is taken of what is left, so the drain slows until the floor takes over: 100 over 5
  // s at 0.02 s a frame first loses 0.4, and from 25 down it loses 0.1 a frame.
  if (shieldAmount > 0.1f)
    shieldAmount -= std::max(shieldAmount * deltaTime / time, 0.1f);
  else
    shieldAmount = 0;
}

// ---- HealthSystem ----------------------------------------------------------------------

void HealthSystem::Awake() {
  if (!healthBarUI) healthBarUI = GetComponentInChildren<HealthBarUI>(true);
}

float HealthSystem::CurrentShield() const {
  float sum = 0;
  for (const auto& s : shields) sum += s->shieldAmount;
  return sum;
}

bool HealthSystem::IsDeath() {
  if (currentHealth > 0) return false;
  // More than a query: health below zero is also set to 0 here.
  currentHealth = 0;
  return true;
}

void HealthSystem::AssignStartedValue(float max) {
  maxHealth = currentHealth = max;
  // Flooring leaves less than 1 point between record and life, so Update does not report this
  // assignment again as a change.
  recordedHealth = std::floor(CurrentShield() + max);
  if (healthBarUI) healthBarUI->SetValue(max, max);
  onHealthValueAssign.Raise();
}

void HealthSystem::AssignNewMaxHealth(float h) {
  // Current health stays as it is, even when it is above the new maximum.
  maxHealth = h;
  if (healthBarUI) healthBarUI->SetMaxHealth(h);
  onNewMaxHealthAssign.Raise();
}

void HealthSystem::AssignNewValue(float current, float max) {
  currentHealth = current;
  maxHealth = max;
  recordedHealth = std::floor(CurrentShield() + current);
  if (healthBarUI) healthBarUI->SetValue(max, current);
  // Raises the new-maximum event, so the segments go through LengthMarkingReinitialization, not
  // LengthMarkingInitialization.
  onNewMaxHealthAssign.Raise();
}

float HealthSystem::TakeDamage(float damage) {
  const float before = currentHealth;
  // A hit the shields can absorb leaves health alone. With an older layer of 30 and a newer one of
  // 50, a hit of 60 removes the newer and leaves the older at 20.
  if (damage <= CurrentShield()) {
    // Newest layer first; the hit stops at the first layer that holds more than is left.
    float left = damage;
    while (!shields.empty()) {
      Shielding& layer = *shields.back();
      if (layer.shieldAmount <= left) {
        left -= layer.shieldAmount;
        layer.shieldAmount = 0;
        shields.pop_back();
      } else {
        layer.shieldAmount -= left;
        break;
      }
    }
  } else if (!shields.empty()) {
    // The shield sum must be read before the layers are cleared: a hit of 80 against 50 of shield
    // costs 30 health.
    currentHealth -= damage - CurrentShield();
    shields.clear();
  } else if (damage > 0 && currentHealth > 0) {
    currentHealth -= damage;
  }
  if (healthBarUI) healthBarUI->SetHealth(currentHealth);
  if (currentHealth <= 0) currentHealth = 0;
  // Counts only health lost, not what shields absorbed or what went past zero: a hit of 50 at 20
  // health without shields returns 20.
  return before - currentHealth;
}

void HealthSystem::GainHealth(float h) {
  // Healing stops at the maximum, and health already above it is not cut down.
  if (currentHealth < maxHealth) currentHealth = std::min(currentHealth + h, maxHealth);
  if (healthBarUI) healthBarUI->SetHealth(currentHealth);
}

Shielding* HealthSystem::AddShieldBehavior(std::unique_ptr<Shielding> layer) {
  // Taken before the move, since the list then owns the layer. The pointer is good only until
  // TakeDamage or Update removes the layer.
  Shielding* raw = layer.get();
  shields.push_back(std::move(layer));
  onShieldGain.Raise();
  return raw;
}

// Marks the present life as already reported, so Update raises no change for it.
void HealthSystem::AssignRecordedHealth() { recordedHealth = std::floor(TotalLife()); }

void HealthSystem::Update() {
  const float dt = engine::Time::deltaTime();
  for (const auto& s : shields) s->Step(dt);
  // Raised before the erase, so a layer that ran out in this frame still counts once more. If it
  // was the last, onAllShieldLost follows in the same frame.
  if (!shields.empty()) onShieldPossesion.Raise();
  std::erase_if(shields, [](const std::unique_ptr<Shielding>& s) { return s->shieldAmount <= 0; });
  // Raised every frame without shields, not just when the last one goes, so listeners must bear
  // being called repeatedly.
  if (shields.empty()) onAllShieldLost.Raise();
  // Small changes add up against the record until they exceed 1 point: from a record of 100, a
  // life of 99 stays quiet, while 98.5 raises the event and sets the record to 98.
  if (std::fabs(recordedHealth - TotalLife()) > 1) {
    onHealthValueChanged.Raise();
    recordedHealth = std::floor(TotalLife());
  }
}

// ---- ShieldDisplay ---------------------------------------------------------------------

void ShieldDisplay::Start() {
  if (!healthSystem) healthSystem = GetComponentInParent<HealthSystem>();
  if (healthSystem) {
    healthSystem->onShieldPossesion.Add([this] { DisplayShield(); });
    healthSystem->onAllShieldLost.Add([this] { UnableShieldUI(); });
  }
  // DisplayShield moves the strip; UnableShieldUI puts it back here.
  if (shieldDisplayUI) startPosition = shieldDisplayUI->transform().position();
}

// Uses the slider's handle, then the front marker, then 0.
float ShieldDisplay::HandleX() const {
  HealthBarUI* bar = healthSystem ? healthSystem->healthBarUI.get() : nullptr;
  engine::Slider* slider = bar ? bar->slider.get() : nullptr;
  if (slider && slider->handleRect) return slider->handleRect->transform().position().x;
  return front ? front->position().x : 0.0f;
}

void ShieldDisplay::DisplayShield() {
  if (!healthSystem || !shieldDisplayUI) return;
  HealthSystem& hs = *healthSystem;
  engine::Transform& strip = shieldDisplayUI->transform();
  const float shield = hs.CurrentShield();
  const float total = hs.TotalLife();
  const engine::Vector3 scale = strip.localScale();
  strip.gameObject().SetActive(true);
  // With a maximum of 100, a shield of 30 in a total of 90 gives a strip of scale 0.3 at the
  // handle. In a total of 120 it takes the other branch, with scale 30 / 120 = 0.25.
  if (hs.currentHealth < hs.maxHealth && total <= hs.maxHealth) {
    // Not full: the strip starts at the handle and is as long as the shield is of the bar.
    if (total == hs.maxHealth) engine::Log::Debug("===");
    strip.SetLocalScale({hs.maxHealth > 0 ? shield / hs.maxHealth : 0, scale.y, scale.z});
    const engine::Transform* parent = strip.parent();
    const engine::Vector3 base = parent ? parent->position() : strip.position();
    strip.SetPosition({HandleX(), base.y, base.z});
  } else {
    // Full (or over): the bar is rescaled to the total and the shield takes its right end.
    const float part = total > 0 ? shield / total : 0;
    strip.SetLocalScale({part, scale.y, scale.z});
    if (front && rear) {
      const float r = rear->position().x;
      const float length = std::fabs(r - front->position().x);
      const engine::Vector3 p = strip.position();
      // With the rear at 200, a length of 200 and a part of 0.25, the strip goes to 150.
      strip.SetPosition({r - length * part, p.y, p.z});
    }
  }
}

void ShieldDisplay::UnableShieldUI() {
  if (!shieldDisplayUI) return;
  shieldDisplayUI->gameObject().SetActive(false);
  shieldDisplayUI->transform().SetPosition(startPosition);
}

// ---- LengthMarkingController -----------------------------------------------------------

namespace {
float Round2(float v) { return std::round(v * 100) / 100; }
}  // namespace

void LengthMarkingController::Awake() {
  if (!healthSystem) healthSystem = GetComponentInParent<HealthSystem>();
  if (!healthSystem) return;
  // Subscribed in Awake, so values assigned from a Start already reach these handlers.
  healthSystem->onHealthValueChanged.Add([this] { UpdateLengthMarking(); });
  healthSystem->onHealthValueAssign.Add([this] { LengthMarkingInitialization(); });
  healthSystem->onNewMaxHealthAssign.Add([this] { LengthMarkingReinitialization(); });
}

void LengthMarkingController::Start() {
  HealthBarUI* bar = healthSystem ? healthSystem->healthBarUI.get() : nullptr;
  if (bar && bar->slider && bar->slider->handleRect)
    handlePosition = bar->slider->handleRect->transform().position();
  auto record = [this] {
    if (healthSystem) recordedLife = healthSystem->TotalLife();
  };
  record();
  // The timer also takes in changes too small for HealthSystem to report. The next
  // UpdateLengthMarking therefore measures from the latest tick or update.
  engine::Runtime::Current().timers().Interval(this, 1.0f, record);
}

float LengthMarkingController::LastFill() const {
  // No segment, or one without an image, counts as empty.
  if (lastLengthMarking < 0 || lastLengthMarking >= static_cast<int>(lengthMarkings.size()))
    return 0;
  const LengthMarking& m = lengthMarkings[static_cast<size_t>(lastLengthMarking)];
  return m.image ? m.image->fillAmount : 0;
}

LengthMarking* LengthMarkingController::AddSegment(int index, float max) {
  if (!lengthMarkingTemplate) return nullptr;
  engine::Transform* parent =
      lengthMarkingInstanceParent ? lengthMarkingInstanceParent.get() : &transform();
  engine::GameObject* go = engine::Instantiate(*lengthMarkingTemplate, parent);
  go->SetName("Length Marking " + std::to_string(index));
  go->SetActive(true);
  engine::Transform& t = go->transform();
  t.SetLocalRotation(engine::Quaternion::identity());
  const engine::Vector3 s = t.localScale();
  // The x scale is the segment's share of the bar: a unit of 100 in a maximum of 500 gives 0.2.
  t.SetLocalScale({max > 0 ? standardLengthMarkingUnit / max : 0, s.y, s.z});
  // Segments form a chain, each placed at the rear marker of the one before. The first, or one
  // whose predecessor has no rear marker, goes to the common start position.
  if (lengthMarkings.empty() || !lengthMarkings.back().rear) {
    if (lengthMarkingPosition) t.SetPosition(lengthMarkingPosition->position());
  } else {
    t.SetPosition(lengthMarkings.back().rear->position());
  }
  LengthMarking m;
  m.gameObject = go;
  // The order of the template's children matters: the first is the front marker, the second the
  // rear one that the next segment attaches to.
  if (t.childCount() > 0) m.front = t.GetChild(0);
  if (t.childCount() > 1) m.rear = t.GetChild(1);
  m.image = go->GetComponent<engine::Image>();
  if (m.image) m.image->fillAmount = 1;
  lengthMarkings.push_back(m);
  lastLengthMarking = static_cast<int>(lengthMarkings.size()) - 1;
  // Points into the list, so it holds only until the list next changes.
  return &lengthMarkings.back();
}

void LengthMarkingController::CreateLengthMarkingObject(float value, float max) {
  const float unit = standardLengthMarkingUnit;
  // A value of 250 with a unit of 100 gives 2 whole segments and a rest of 50, so three are made
  // and the last is filled to 0.5. At 200 there is no rest, and the second segment is full.
  const int whole = static_cast<int>(std::floor(value / unit));
  // The unit must be at least 1, as its whole part is the divisor.
  const int rest = static_cast<int>(std::floor(value)) % static_cast<int>(unit);
  engine::Log::Debug("w " + std::to_string(whole) + " s " + std::to_string(rest));
  const int count = whole + (rest > 0 ? 1 : 0);
  for (int k = 0; k < count; ++k) AddSegment(k, max);
  if (count > 0) {
    LengthMarking& last = lengthMarkings.back();
    if (last.image) last.image->fillAmount = (value - unit * static_cast<float>(count - 1)) / unit;
  }
  if (healthSystem) recordedLife = healthSystem->TotalLife();
}

void LengthMarkingController::DestroyAll() {
  for (LengthMarking& m : lengthMarkings)
    if (m.gameObject) engine::Destroy(m.gameObject.get());
  lengthMarkings.clear();
  lastLengthMarking = -1;
}

void LengthMarkingController::RemoveLast() {
  if (lengthMarkings.empty()) return;
  if (lengthMarkings.back().gameObject) engine::Destroy(lengthMarkings.back().gameObject.get());
  lengthMarkings.pop_back();
  // Becomes -1 once the list is empty, which LastFill and setLastFill take as no segment.
  lastLengthMarking = static_cast<int>(lengthMarkings.size()) - 1;
}

void LengthMarkingController::LengthMarkingInitialization() {
  if (!healthSystem) return;
  DestroyAll();
  const float total = healthSystem->TotalLife();
  // The life also serves as the maximum, so the segments span the whole bar even when shields lift
  // it above maxHealth.
  CreateLengthMarkingObject(total, total);
}

void LengthMarkingController::LengthMarkingReinitialization() {
  if (!healthSystem) return;
  const float total = healthSystem->TotalLife();
  // With life above the maximum the present segments stay, and only the record moves on.
  if (total <= healthSystem->maxHealth) {
    DestroyAll();
    CreateLengthMarkingObject(total, healthSystem->maxHealth);
  }
  recordedLife = total;
}

void LengthMarkingController::UpdateLengthMarking() {
  if (!healthSystem) return;
  const float unit = standardLengthMarkingUnit;
  const float total = healthSystem->TotalLife();
  float d = std::fabs(recordedLife - total);
  const float f = LastFill();
  auto setLastFill = [this](float fill) {
    if (lastLengthMarking >= 0 && lengthMarkings[static_cast<size_t>(lastLengthMarking)].image)
      lengthMarkings[static_cast<size_t>(lastLengthMarking)].image->fillAmount = fill;
  };
  if (total < recordedLife) {
    // The loss uses up the last segment. With a unit of 100, a fill of 0.3 and a loss of 150, that
    // segment accounts for 30, another whole one for 100, and the remaining 20 leaves the next at
    // 0.8.
    if (d >= f * unit) {
      RemoveLast();
      d -= f * unit;
      while (d >= unit && !lengthMarkings.empty()) {
        RemoveLast();
        d -= unit;
      }
      setLastFill(1 - d / unit);
      Rescale(healthSystem->maxHealth);
    } else {
      setLastFill(Round2(f - d / unit));
      // A sliver under 5 % is removed, not drawn.
      if (LastFill() < 0.05f) RemoveLast();
    }
  } else if (total > recordedLife) {
    // What the last segment can still take. With a unit of 100, a fill of 0.6 and a gain of 190,
    // 40 fills it up and the other 150 makes two segments, filled to 1 and 0.5.
    const float room = (1 - f) * unit;
    if (d < room) {
      setLastFill(Round2(f + d / unit));
    } else {
      setLastFill(1);
      const int n = static_cast<int>(std::ceil((d - room) / unit));
      float left = d - room;
      for (int k = 0; k < n; ++k) {
        AddSegment(static_cast<int>(lengthMarkings.size()), healthSystem->maxHealth);
        // AddSegment has moved lastLengthMarking on, so this fills the new segment.
        setLastFill(k + 1 < n ? 1.0f : left / unit);
        left -= unit;
      }
    }
  }
  // At or over the maximum the segments shrink to fit the total: with a unit of 100, a total of
  // 500 over a maximum of 400 gives each a scale of 0.2, not 0.25.
  if (total >= healthSystem->maxHealth) Rescale(total);
  recordedLife = total;
}

void LengthMarkingController::Rescale(float length) {
  // Must run from first to last: scaling a segment moves its rear marker, and the next segment is
  // placed there.
  for (size_t i = 0; i < lengthMarkings.size(); ++i) {
    LengthMarking& m = lengthMarkings[i];
    if (!m.gameObject) continue;
    engine::Transform& t = m.gameObject->transform();
    const engine::Vector3 s = t.localScale();
    t.SetLocalScale({length > 0 ? standardLengthMarkingUnit / length : 0, s.y, s.z});
    if (i == 0) {
      if (lengthMarkingPosition) t.SetPosition(lengthMarkingPosition->position());
    } else if (lengthMarkings[i - 1].rear) {
      t.SetPosition(lengthMarkings[i - 1].rear->position());
    }
  }
}
