#pragma once
// Internal: where a clip track's values go on a live object tree (a part's transform, or a
// declared field of one of its components, reached through the type registry).

#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {

struct PropertyTarget {
  TrackProperty property = TrackProperty::Position;
  Ref<Transform> transform;  // the part
  Ref<Component> component;  // Field targets
  void* field = nullptr;     // inside `component`
  FieldKind kind = FieldKind::Float;
  int width = 3;  // numbers written (rotation: a quaternion of 4)

  bool alive() const {
    return property == TrackProperty::Field ? component.get() != nullptr
                                            : transform.get() != nullptr;
  }
  // Current value (rotation as x, y, z, w). Unused slots are zero.
  void Read(float out[4]) const;
  // Writes the value; does nothing once the part or component is gone.
  void Write(const float v[4]) const;
};

// Resolves the track against `root`. False, with the reason in `error`, when the part,
// the component or the field is missing or the field cannot take the track's values.
bool BindTrack(GameObject& root, const ClipTrack& track, PropertyTarget& out, std::string& error);

// Identity of the animated property, shared by tracks of different clips
// ("Body/ArmL|rotation", "Panel|CanvasGroup.alpha").
std::string TargetKey(const ClipTrack& track);

}  // namespace engine
