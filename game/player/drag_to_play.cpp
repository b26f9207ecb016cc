/*
 * Builds one tween sequence at start that carries the hand through its points in list order,
 * passing over empty slots.
 */
#include "game/player/drag_to_play.h"

#include "engine/content/type_registry.h"
#include "engine/tween/ease.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"

ENGINE_REGISTER_COMPONENT(DragToPlay) {
  t.Field("hand", &DragToPlay::hand);
  t.Field("movePoints", &DragToPlay::movePoints);
}

void DragToPlay::Start() {
  if (!hand || movePoints.empty()) return;
  engine::SequenceHandle sequence = engine::Tweens::Sequence();
  for (auto& point : movePoints)
    if (point)
      sequence.Append(
          engine::DOMove(*hand, point->position(), kSecondsPerPoint).SetEase(engine::Ease::Linear));
  // The sequence loops without end, so it is linked to this object's lifetime.
  sequence.SetLoops(-1, engine::LoopType::Restart).SetLink(gameObject());
}
