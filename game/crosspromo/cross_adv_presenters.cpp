/*
 * Drives the advert presenters: the base class asks CrossAdv for an advert, repeats the request on
 * a growing delay and listens for the outcome, while the subclasses choose image or video and what
 * to show or hide. Requests go out through the virtual Request(), and answers come back through
 * CrossAdv's two shared events, which carry the presenter they concern. Awake in the concrete
 * classes finds components and subscribes before Start sends the first request, so an immediate
 * answer is not missed.
 */
#include "game/crosspromo/cross_adv_presenters.h"

#include <utility>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

ENGINE_REGISTER_COMPONENT(CrossAdvPresenter) {
  t.Field("ShowSuccess", &CrossAdvPresenter::ShowSuccess);
}

ENGINE_REGISTER_COMPONENT(CrossAdvImageUI) {
  t.Base<CrossAdvPresenter>();
  t.Field("img_Target", &CrossAdvImageUI::img_Target);
  t.Field("txt_Button", &CrossAdvImageUI::txt_Button);
  t.Field("txt_Name", &CrossAdvImageUI::txt_Name);
  t.Field("curcool", &CrossAdvImageUI::curcool);
}

ENGINE_REGISTER_COMPONENT(CrossAdvVideoUI) { t.Base<CrossAdvPresenter>(); }
ENGINE_REGISTER_COMPONENT(CrossAdvImageMesh) { t.Base<CrossAdvPresenter>(); }
ENGINE_REGISTER_COMPONENT(CrossAdvVideoMesh) { t.Base<CrossAdvPresenter>(); }

namespace {
// The client, or nullptr. A scene run without the start-up hook (tests, tools) has none:
// that is said once per run, not at every retry of every presenter.
CrossAdv* Client() {
  CrossAdv* adv = CrossAdv::Instance();
  struct Said {
    bool missing = false;
  };
  // exchange() stores true and returns the former value, so the first failed lookup logs and later
  // ones find the flag already set.
  if (!adv && !std::exchange(engine::Runtime::Current().Global<Said>().missing, true))
    engine::Log::Warning("CrossAdv == null");
  return adv;
}
}  // namespace

void SetCrossAdvVisible(engine::CanvasGroup* group, bool visible) {
  if (!group) return;
  group->alpha = visible ? 1.0f : 0.0f;
  group->blocksRaycasts = visible;
  group->interactable = visible;
}

// ---- the common behaviour ---------------------------------------------------------------

void CrossAdvPresenter::Subscribe() {
  // Reached from the subclasses' Awake and again from Start; the flag keeps it to one handler per
  // event.
  if (subscribed_) return;
  subscribed_ = true;
  ICrossAdPresenter* self = this;
  successId_ = CrossAdv::OnShowAdsSuccess().Subscribe(*this, [this, self](ICrossAdPresenter* p) {
    if (p != self) return;
    // Ends the retry sequence at the next Update. A later failure does not clear it, so that
    // failure hides a screen presenter without restarting the retries.
    ShowSuccess = true;
    OnSuccess();
  });
  failedId_ = CrossAdv::OnShowAdsFailed().Subscribe(*this, [this, self](ICrossAdPresenter* p) {
    if (p == self) OnFailed();
  });
}

void CrossAdvPresenter::Start() {
  Subscribe();
  Request();
  // Update leaves the retry countdown alone until this is set, so the first wait counts from
  // Start.
  retrying_ = true;
}

void CrossAdvPresenter::Update() {
  const float dt = engine::Time::deltaTime();
  if (retrying_) {
    if (ShowSuccess) {
      retrying_ = false;
    } else {
      countdown_ -= dt;
      if (countdown_ < 0) {
        // Uses the count before it is raised: after the initial 3 s the waits are 3, 6, 9 and 12
        // s. The value is assigned, not added, so a frame's overshoot is dropped.
        countdown_ = 3.0f * float(retries_) + 3.0f;
        ++retries_;
        Request();
      }
    }
  }
  // Runs during the retry sequence too, so the screen image's own timer can send requests
  // alongside the retries.
  Tick(dt);
}

void CrossAdvPresenter::OnDestroy() {
  // The ids mean something only after Subscribe().
  if (!subscribed_) return;
  CrossAdv::OnShowAdsSuccess().Unsubscribe(successId_);
  CrossAdv::OnShowAdsFailed().Unsubscribe(failedId_);
}

// ---- CrossAdvImageUI ----------------------------------------------------------------------

void CrossAdvImageUI::Awake() {
  // A reference that is already set wins; the lookup on the same object fills only an empty one.
  if (!btn_AdClick) btn_AdClick = GetComponent<engine::Button>();
  if (!can_show) can_show = GetComponent<engine::CanvasGroup>();
  Subscribe();
  SetCrossAdvVisible(can_show.get(), false);
}

void CrossAdvImageUI::Request() {
  if (CrossAdv* adv = Client()) adv->ShowImage(this);
}

void CrossAdvImageUI::OnSuccess() { SetCrossAdvVisible(can_show.get(), true); }
void CrossAdvImageUI::OnFailed() { SetCrossAdvVisible(can_show.get(), false); }

void CrossAdvImageUI::Tick(float dt) {
  curcool -= dt;
  if (curcool <= 0) {
    // Requests go on whether the last one succeeded or failed, so an image hidden by OnFailed can
    // return with a later success.
    curcool = 3;
    Request();
  }
}

// ---- CrossAdvVideoUI ----------------------------------------------------------------------

namespace {
// Plays what was prepared and asks for the next video at the end of each one.
void WireVideo(engine::VideoPlayer* player, CrossAdvPresenter& owner, std::function<void()> next) {
  if (!player) return;
  player->prepareCompleted.Subscribe(owner, [](engine::VideoPlayer& p) { p.Play(); });
  // `next` is the owner's Request(), so each finished video asks for another regardless of
  // ShowSuccess.
  player->loopPointReached.Subscribe(owner,
                                     [next = std::move(next)](engine::VideoPlayer&) { next(); });
}
}  // namespace

void CrossAdvVideoUI::Awake() {
  if (!btn_AdClick) btn_AdClick = GetComponent<engine::Button>();
  if (!player) player = GetComponent<engine::VideoPlayer>();
  if (!can_show) can_show = GetComponent<engine::CanvasGroup>();
  if (player && !player->targetImage) player->targetImage = GetComponent<engine::Image>();
  WireVideo(player.get(), *this, [this] { Request(); });
  Subscribe();
  SetCrossAdvVisible(can_show.get(), false);
}

void CrossAdvVideoUI::Request() {
  if (CrossAdv* adv = Client()) adv->ShowVideo(this);
}

void CrossAdvVideoUI::OnSuccess() { SetCrossAdvVisible(can_show.get(), true); }
void CrossAdvVideoUI::OnFailed() { SetCrossAdvVisible(can_show.get(), false); }

// ---- CrossAdvImageMesh --------------------------------------------------------------------

void CrossAdvImageMesh::Awake() {
  // Borrowed from the renderer, not owned. Without a renderer it stays null and SetTexture does
  // nothing.
  if (auto* renderer = GetComponent<engine::MeshRenderer>()) mat = &renderer->material();
  Subscribe();
}

void CrossAdvImageMesh::SetTexture(const engine::UITexturePtr& texture) {
  if (!mat) return;
  // A null texture clears the material's texture instead of keeping the last advert.
  mat->texture = texture ? engine::Sprites::Create(texture) : nullptr;
}

void CrossAdvImageMesh::Request() {
  if (CrossAdv* adv = Client()) adv->ShowImage(this);
}

// ---- CrossAdvVideoMesh --------------------------------------------------------------------

void CrossAdvVideoMesh::Awake() {
  if (!player) player = GetComponent<engine::VideoPlayer>();
  if (player && !player->targetRenderer)
    player->targetRenderer = GetComponent<engine::MeshRenderer>();
  // Wired after the player lookup, because WireVideo does nothing for a null player and is not
  // called again.
  WireVideo(player.get(), *this, [this] { Request(); });
  Subscribe();
}

void CrossAdvVideoMesh::Request() {
  if (CrossAdv* adv = Client()) adv->ShowVideo(this);
}
