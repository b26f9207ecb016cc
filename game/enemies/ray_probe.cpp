/*
 * Wraps the physics ray casts and notes each one in a log when the current runtime has one set.
 * The cast itself goes ahead unchanged either way.
 */
#include "game/enemies/ray_probe.h"

#include "engine/core/runtime.h"

namespace enemy_rays {
namespace {
struct Recorder {
  std::vector<Ray>* log = nullptr;
};
void Note(engine::Vector3 o, engine::Vector3 d, float length, int32_t mask) {
  if (std::vector<Ray>* log = engine::Runtime::Current().Global<Recorder>().log)
    log->push_back({o, d, length, mask});
}
}  // namespace

bool Raycast(engine::Vector3 origin, engine::Vector3 direction, engine::RaycastHit& hit,
             float length, int32_t mask) {
  // Noted before the cast, so rays that hit nothing are logged too.
  Note(origin, direction, length, mask);
  return engine::Physics::Raycast(origin, direction, hit, length, mask);
}

bool Raycast(engine::Vector3 origin, engine::Vector3 direction, float length, int32_t mask) {
  Note(origin, direction, length, mask);
  return engine::Physics::Raycast(origin, direction, length, mask);
}

// The log is borrowed: it must outlive the recording. A second start replaces the first log.
void StartRecording(std::vector<Ray>* log) {
  engine::Runtime::Current().Global<Recorder>().log = log;
}
void StopRecording() { StartRecording(nullptr); }

}  // namespace enemy_rays
