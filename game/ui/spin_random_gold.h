#pragma once
// SpinRandomGold: the bonus needle of the end-of-level reward screen. The needle sweeps back
// and forth over a row of multiplier zones without end; on every step of the sweep it reports
// the multiplier of the zone under it through `spinAction` (the win popup shows the reward
// times that and keeps it as `spinxWin`). The zone is found the way a finger would find it:
// a UI ray cast at the needle's screen position, so what counts is what is drawn there.
//
// Zones by index (the order of `movePoints`): 0 -> x2, 1 -> x3, 2 -> x4, 3 -> x3, and any
// other index, or no zone under the needle, -> x2. With five zones the row reads
// x2 x3 x4 x3 x2.
//
// The sweep moves the needle to every marker in order and then to every marker in reverse
// order, `timeMove` seconds per move, and starts over; so it rests one move's time at each
// end of the row (the last marker is the target of two moves in a row, and the restart's
// first move goes to the first marker, where the needle already is). The needle's screen
// position is the x and y of its world position: the reward screen is an overlay canvas,
// whose world space is screen pixels.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/sequence_handle.h"
#include "engine/ui/event_system.h"

class SpinRandomGold : public engine::Behaviour {
 public:
  // Editor values.
  float timeMove = 0.25f;  // seconds from one zone marker to the next
  std::vector<engine::Ref<engine::Transform>> movePoints;  // zone markers, in sweep order
  engine::Ref<engine::Transform> arrow;                    // the needle

  // Run-time state.
  engine::SequenceHandle mySequence;
  std::function<void(int)> spinAction;  // the multiplier under the needle, every sweep step
  int index = 0;                        // zone under the needle at the last SpinIndex
  engine::Ref<engine::EventSystem> m_EventSystem;

  // The multiplier of a zone index.
  static int MultiplierFor(int zoneIndex);
  // The multiplier of the stored zone index.
  int Index() const { return MultiplierFor(index); }

  // Builds and plays the endless sweep (a running one is replaced).
  void StartSpin();
  // Pauses the sweep where it is (while a claim's video runs).
  void StopSpin();
  // Resumes a paused sweep.
  void ContinueSpin();
  // Ray-casts the UI at the needle, stores the zone index under it and returns its
  // multiplier.
  int SpinIndex();

  void Start() override;
  void OnDestroy() override;
};
