#pragma once
// The four cross-promotion presenters: an image or a video, on the screen (UI) or on a 3D
// object (mesh). On their first frame they ask CrossAdv for an advert and keep asking,
// 3, 6, 12, 21, 33 ... seconds after the first frame (game time), until one is shown; then
// they move on by their own rhythm: the screen image every 3 s (`curcool`), the videos
// when the playing video reaches its end, the mesh image never.
//
// The screen presenters are hidden (canvas group alpha 0, no input) until an advert is
// shown and again after a failure; the mesh presenters are always visible and ignore
// failures. Each reacts only to the events that name itself.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_texture.h"
#include "engine/video/video_player.h"
#include "game/crosspromo/cross_adv.h"

// The retry sequence every presenter runs from its first frame until ShowSuccess.
class CrossAdvPresenter : public engine::Behaviour, public ICrossAdPresenter {
 public:
  bool ShowSuccess = false;

  // Requests made by the retry sequence so far (the first frame's not counted).
  int32_t retryCount() const { return retries_; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 protected:
  // Asks CrossAdv for this presenter's kind of advert.
  virtual void Request() = 0;
  virtual void OnSuccess() {}
  virtual void OnFailed() {}
  // Every frame after the retry step (the screen image's rotation).
  virtual void Tick(float /*dt*/) {}
  void Subscribe();

 private:
  float countdown_ = 3;
  int32_t retries_ = 0;
  bool retrying_ = false;
  int successId_ = 0, failedId_ = 0;
  bool subscribed_ = false;
};

// Shows or hides a screen presenter through its canvas group.
void SetCrossAdvVisible(engine::CanvasGroup* group, bool visible);

class CrossAdvImageUI : public CrossAdvPresenter {
 public:
  engine::Ref<engine::Image> img_Target;
  engine::Ref<engine::Text> txt_Button;
  engine::Ref<engine::Text> txt_Name;
  engine::Ref<engine::Button> btn_AdClick;    // found on the same object
  engine::Ref<engine::CanvasGroup> can_show;  // found on the same object
  float curcool = 3;

  void Awake() override;

 protected:
  void Request() override;
  void OnSuccess() override;
  void OnFailed() override;
  void Tick(float dt) override;
};

class CrossAdvVideoUI : public CrossAdvPresenter {
 public:
  engine::Ref<engine::Button> btn_AdClick;
  engine::Ref<engine::VideoPlayer> player;
  engine::Ref<engine::CanvasGroup> can_show;

  void Awake() override;

 protected:
  void Request() override;
  void OnSuccess() override;
  void OnFailed() override;
};

class CrossAdvImageMesh : public CrossAdvPresenter {
 public:
  // Our materials have one texture; the name is the shader property it stands for.
  static constexpr const char* materialTextureHash = "_MainTex";
  engine::Material* mat = nullptr;  // the renderer's own material

  void Awake() override;
  void SetTexture(const engine::UITexturePtr& texture);

 protected:
  void Request() override;
};

class CrossAdvVideoMesh : public CrossAdvPresenter {
 public:
  engine::Ref<engine::VideoPlayer> player;

  void Awake() override;

 protected:
  void Request() override;
};
