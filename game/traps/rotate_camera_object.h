#pragma once
// A corridor that turns the camera as the player walks it (a bend, a switchback).
// RotateCameraObject is the corridor's trigger volume, with a marker volume at each end.
// Going in, it takes the camera rig's current angle; every physics step inside, with the
// stick pushed, it steps that angle by `speedRotate` (stick forward: toward the sign of
// the corridor's turn, stick back: the other way), kept between `startRo` and `toRotate`,
// and hands it to the rig. The marker at the start calls StartMove, the one at the end
// CompleteMove. Leaving the corridor:
// - forward, having reached the end: the turn is kept and the corridor is flipped for the
//   way back (the end marker now starts it, the start marker completes it);
// - backward, having reached the far marker: the turn is kept the other way and the
//   corridor is set the right way round again;
// - without reaching it: the turn is undone (the angle goes back to `startRo`).

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween_handle.h"

class RotateCameraObject;

// A marker at one end of a corridor: `onEnter` runs when the player walks in.
class CorridorMarker : public engine::Behaviour {
 public:
  std::function<void()> onEnter;
  engine::Ref<RotateCameraObject> rotateCameraObject;  // not read

  void OnTriggerEnter(engine::Collider& other) override;
};

class StartRotateObject : public CorridorMarker {
 public:
  int32_t startValue = 0;  // not read
};

class EndRotateObject : public CorridorMarker {
 public:
  int32_t endValue = 0;  // not read
};

class RotateCameraObject : public engine::Behaviour {
 public:
  engine::Ref<StartRotateObject> startRotateObject;
  engine::Ref<EndRotateObject> endRotateObject;
  float toRotate = 0;
  float startRo = 0;
  float speedRotate = 1;
  bool completeMove = false;
  float currentRoValue = 0;
  float targetRotate = 0;
  engine::TweenHandle tween;  // not used

  void StartMove() { completeMove = false; }
  void CompleteMove() { completeMove = true; }

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  // Which marker starts the corridor and which completes it.
  void Wire(CorridorMarker* starts, CorridorMarker* completes);
  void SetCameraAngle(float angle);
};
