#pragma once
// CameraMovement: sets up the Main scene's camera rig for each level and switches it as
// play begins. Before the first touch the start view shows, placed by the manual follow
// (the rig at the target plus `offset`, turned to `eulerAngle`). The first touch
// ("CLICK_TO_PLAY") hides the start view and shows the play view, which the brain blends
// to; one second later "OPEN_SELLECT_SKILL" goes out and the free-look camera takes over.
// The orbit angle eases toward `targetAngel` every frame (the level's camera-turn
// triggers write it), and the player's movement is relative to that angle. Inside narrow
// "LimitX" spots the player calls UnFollow (manual follow, depth held) and FollowPLayer.

#include <any>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/slider.h"
#include "game/frame/singleton_component.h"
#include "game/player/camera_rig.h"

class CameraMovement : public SingletonComponent<CameraMovement> {
 public:
  // How fast the orbit closes on targetAngel: this times the frame time, per frame.
  static constexpr float kTurnRate = 5;
  static constexpr float kPlayViewDelay = 1;
  static constexpr float kCullingDelay = 1;

  engine::Ref<FreeLookCamera> freeLook;
  // Enabled one second after the level starts.
  engine::Ref<engine::Behaviour> cullingCamera;
  engine::Ref<engine::Slider> sliderX;
  engine::Ref<engine::Slider> sliderY;
  engine::Ref<engine::Slider> sliderZ;
  engine::Ref<engine::Transform> targetFollow;
  engine::Ref<engine::GameObject> camViewStart;
  engine::Ref<engine::GameObject> camViewNormal;
  engine::Ref<engine::GameObject> tutorial;
  engine::Vector3 offset{0, 20, -12};
  engine::Vector3 eulerAngle{58, 0, 0};
  bool freezeX = false;
  bool freezeY = false;
  bool freezeZ = false;

  engine::Vector3 firstOffset;
  bool openSelectSkill = false;
  float targetAngel = 0;

  float Angle() const { return freeLook ? freeLook->xAxisValue : 0; }
  void ShowTutorial(bool isShow);
  void UnFollow();
  void FollowPLayer();
  void OnClickPlay(const std::any& data);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void FollowTarget();
};
