/*
 * Scene roots poll the escape key and panels register themselves, and both work on one list held
 * in a runtime-wide global that the static functions reach from any scene. Enabling a panel plays
 * its show clip, pushes it and hooks its close button. DoOff pops the list, plays the hide clip
 * and starts a timer; when the timer deactivates the object, OnDisable unhooks the button.
 * Disabling a scene root empties the list. The names of previous scenes travel separately, through
 * the preferences store.
 */
#include "game/screens/back_stack.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"

ENGINE_REGISTER_COMPONENT(BaseScene) { t.Field("isLockEscape", &BaseScene::isLockEscape); }
ENGINE_REGISTER_COMPONENT(BaseScenes) { t.Base<BaseScene>(); }
ENGINE_REGISTER_COMPONENT(BackObj) {
  t.Field("closeBtn", &BackObj::closeBtn);
  t.Field("animPopUp", &BackObj::animPopUp);
  t.Field("popUpShow", &BackObj::popUpShow);
  t.Field("popUpHide", &BackObj::popUpHide);
  t.Field("allowBack", &BackObj::allowBack);
  t.Field("timeAnimClose", &BackObj::timeAnimClose);
  t.Method("DoOff", &BackObj::DoOff);
  t.Method("DoOffNotDelay", &BackObj::DoOffNotDelay);
}

namespace {
// Shared by every scene of the process (one per runtime).
struct BackStack {
  std::vector<engine::Ref<BackObj>> objs;
  std::function<void()> actionStackEmty;
};
BackStack& Stack() { return engine::Runtime::Current().Global<BackStack>(); }

std::string ActiveSceneName() {
  engine::Scene* s = engine::Runtime::Current().scenes().GetActiveScene();
  return s ? s->name() : std::string();
}
}  // namespace

// ---- BaseScene -------------------------------------------------------------------------

void BaseScene::AddNewBackObj(BackObj* obj) { Stack().objs.emplace_back(obj); }

void BaseScene::Remove() {
  BackStack& s = Stack();
  // An extra Remove, for example after a scene root has cleared the list, does nothing; only the
  // pop that takes the last entry reports the stack as empty.
  if (s.objs.empty()) return;
  s.objs.pop_back();
  if (s.objs.empty()) OnStackEmpty();
}

void BaseScene::OnStackEmpty() {
  // The callback is copied to a local first, so it may replace or reset actionStackEmty while it
  // runs without destroying the function being executed.
  if (std::function<void()> action = Stack().actionStackEmty) action();
}

const std::vector<engine::Ref<BackObj>>& BaseScene::backObjs() { return Stack().objs; }
void BaseScene::ClearStack() { Stack().objs.clear(); }
std::function<void()>& BaseScene::actionStackEmty() { return Stack().actionStackEmty; }

void BaseScene::ProcessBackBtn() {
  BackStack& s = Stack();
  if (s.objs.empty()) {
    OnBaseBack();
    return;
  }
  BackObj* top = s.objs.back().get();
  // A modal panel (allowBack off) swallows the key.
  if (top && top->allowBack) top->DoOff();
}

std::string BaseScene::PrevScene() const {
  // The key is the prefix plus the active scene's name: in a scene called "Shop" this reads
  // "PrevOfShop", the same key that LoadSceneSavePrev("Shop") writes.
  return engine::Runtime::Current().prefs().GetString(std::string(keyScene) + ActiveSceneName(),
                                                      "");
}

void BaseScene::LoadPrevScene() {
  const std::string prev = PrevScene();
  // A missing record reads as the empty default, so going back from a scene without a recorded
  // predecessor asks the application to quit.
  if (prev.empty())
    engine::Runtime::Current().RequestQuit();
  else
    engine::Runtime::Current().scenes().LoadScene(prev);
}

void BaseScene::LogStart() const {
  engine::Log::Info("Start Scene : <color=yellow>" + gameObject().name() + "</color>");
}

void BaseScene::Start() { LogStart(); }
void BaseScene::OnEnable() { LogStart(); }

void BaseScene::Update() {
  if (isLockEscape) return;
  if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) ProcessBackBtn();
}

// Clears the list directly instead of popping entry by entry, so actionStackEmty does not run when
// a scene goes away.
void BaseScene::OnDisable() { ClearStack(); }

void BaseScene::OnDestroy() {
  ClearStack();
  // The callback lives in the runtime global and would outlive this scene; resetting it releases
  // whatever it captured.
  actionStackEmty() = nullptr;
}

void BaseScenes::LoadSceneSavePrev(const std::string& sceneName) {
  // Writes the record only; no scene load is started here.
  engine::Runtime::Current().prefs().SetString(std::string(keyScene) + sceneName,
                                               ActiveSceneName());
}

// ---- BackObj ---------------------------------------------------------------------------

void BackObj::Awake() {
  if (!animPopUp) animPopUp = GetComponent<engine::Animation>();
  if (!animPopUp) return;
  if (popUpShow) {
    animPopUp->AddClip(popUpShow, "Show");
    // nameClips holds the names that PlayAnim accepts, so a panel without a show or hide clip
    // skips that animation quietly.
    nameClips.push_back("Show");
  }
  if (popUpHide) {
    animPopUp->AddClip(popUpHide, "Hide");
    nameClips.push_back("Hide");
  }
}

void BackObj::OnEnable() {
  isDoOffed = false;
  PlayAnim("Show");
  BaseScene::AddNewBackObj(this);
  if (closeBtn) {
    closeBtn->interactable = true;
    closeListener_ = closeBtn->onClick.AddListener([this] { DoOff(); });
  }
  if (delegateOnThisPopUpShow) {
    // The callback is moved out and its member cleared before the call, so it can install a new
    // one for the next show; clearing afterwards would erase that.
    std::function<void()> once = std::move(delegateOnThisPopUpShow);
    delegateOnThisPopUpShow = nullptr;
    once();
  }
}

void BackObj::OnDisable() {
  if (closeBtn && closeListener_ >= 0) closeBtn->onClick.RemoveListener(closeListener_);
  closeListener_ = -1;
  if (delegateOnThisPopUpHide) {
    std::function<void()> once = std::move(delegateOnThisPopUpHide);
    delegateOnThisPopUpHide = nullptr;
    once();
  }
}

void BackObj::DoOff() {
  if (isDoOffed || !gameObject().activeInHierarchy()) return;
  if (closeBtn) closeBtn->interactable = false;
  // The entry goes before the hide clip has played, so during the animation the back key already
  // reaches the panel underneath.
  BaseScene::Remove();
  PlayAnim("Hide");
  if (actionDoOff) actionDoOff();
  // Drops a deactivation that is still pending, so one timer at most is left to switch the object
  // off.
  closing_.Dispose();
  // Real time: a box closing over a paused game still goes away.
  closing_ = engine::Runtime::Current().timers().After(
      this, timeAnimClose, [this] { gameObject().SetActive(false); }, engine::Clock::Real);
}

void BackObj::DoOffNotDelay() {
  if (isDoOffed) return;
  // A timer left over from DoOff would still fire later and could switch the panel off after it
  // had been shown again.
  closing_.Dispose();
  BaseScene::Remove();
  gameObject().SetActive(false);
}

void BackObj::ShowStack() { gameObject().SetActive(true); }

void BackObj::PlayAnim(const std::string& name) {
  if (!animPopUp) return;
  for (const std::string& n : nameClips)
    if (n == name) {
      animPopUp->Play(name);
      return;
    }
}

float BackObj::getHideLenght() const {
  // DoOff does not consult this length; its delay is timeAnimClose, which is set separately.
  return animPopUp && popUpHide ? animPopUp->GetClipLength("Hide") : 0.0f;
}
