/*
 * Turns the marker positions into an endless tween of the needle and, on each tween update,
 * ray-casts the UI under it to hand a multiplier to `spinAction`. The markers serve twice: their
 * local positions shape the sweep, and their game objects are what the ray cast must hit. Pausing
 * and resuming act on the same sequence, while StartSpin throws it away and builds a new one.
 */
#include "game/ui/spin_random_gold.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/ui_system.h"

ENGINE_REGISTER_COMPONENT(SpinRandomGold) {
  t.Field("timeMove", &SpinRandomGold::timeMove);
  t.Field("movePoints", &SpinRandomGold::movePoints);
  t.Field("arrow", &SpinRandomGold::arrow);
  t.Method("StartSpin", &SpinRandomGold::StartSpin);
  t.Method("StopSpin", &SpinRandomGold::StopSpin);
  t.Method("ContinueSpin", &SpinRandomGold::ContinueSpin);
}

int SpinRandomGold::MultiplierFor(int zoneIndex) {
  switch (zoneIndex) {
    case 0:
      return 2;
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 3;
    default:
      return 2;
  }
}

void SpinRandomGold::Start() {
  m_EventSystem = engine::EventSystem::current();
  StartSpin();
}

void SpinRandomGold::OnDestroy() { mySequence.Kill(); }

void SpinRandomGold::StartSpin() {
  // Killed before the checks below, so a call that finds no needle or no markers also ends the
  // earlier sweep.
  mySequence.Kill();
  if (!arrow) {
    engine::Log::Warning("SpinRandomGold on '" + gameObject().name() + "': no arrow; no sweep");
    return;
  }
  // The markers' places are read now: lay the UI out first so they are where they are drawn.
  if (engine::UISystem* ui = engine::UISystem::Find()) ui->LayoutAll();
  std::vector<engine::Vector3> targets;
  // Empty entries drop out of the path only; SpinIndex counts positions in `movePoints` itself, so
  // the zones after a gap keep their multipliers.
  for (const auto& point : movePoints)
    if (point) targets.push_back(point->localPosition());
  if (targets.empty()) {
    engine::Log::Warning("SpinRandomGold on '" + gameObject().name() +
                         "': no movePoints; no sweep");
    return;
  }
  const size_t n = targets.size();
  engine::SequenceHandle sweep = engine::Tweens::Sequence();
  for (size_t k = 0; k < 2 * n; ++k) {
    // With five markers, k = 0 to 4 gives targets 0 to 4, and k = 5 to 9 gives 10 - 1 - k, that is
    // 4 down to 0.
    const engine::Vector3 to = k < n ? targets[k] : targets[2 * n - 1 - k];
    sweep.Append(
        engine::DOLocalMove(*arrow, to, timeMove).SetEase(engine::Ease::Linear).OnUpdate([this] {
          if (spinAction) spinAction(SpinIndex());
        }));
  }
  mySequence = sweep.SetLoops(-1, engine::LoopType::Restart).SetLink(gameObject());
}

void SpinRandomGold::StopSpin() { mySequence.Pause(); }

void SpinRandomGold::ContinueSpin() { mySequence.Play(); }

int SpinRandomGold::SpinIndex() {
  // Cleared first, so a needle over no zone reads as zone 0 and not as the zone of the previous
  // step.
  index = 0;
  if (!arrow) return Index();
  const engine::Vector3 at = arrow->position();
  const engine::Vector2 screenPoint{at.x, at.y};
  std::vector<engine::RaycastResult> hits;
  if (m_EventSystem) {
    engine::PointerEventData data;
    data.position = screenPoint;
    m_EventSystem->RaycastAll(data, hits);
  } else if (engine::UISystem* ui = engine::UISystem::Find()) {
    ui->RaycastAll(screenPoint, hits);
  }
  // The search runs through all hits without stopping, so where several markers are hit the last
  // one in the list decides.
  for (const engine::RaycastResult& hit : hits) {
    const engine::GameObject* go = hit.gameObject.get();
    if (!go || go == &gameObject()) continue;
    for (size_t i = 0; i < movePoints.size(); ++i)
      if (movePoints[i] && &movePoints[i]->gameObject() == go) index = int(i);
  }
  return Index();
}
