#pragma once
// The back stack: every screen of the game has one scene-root BaseScene, and every closable
// panel carries a BackObj. A panel pushes itself on the process-wide stack when it is shown
// and pops the stack when it starts closing, so the stack mirrors the order panels were
// opened in. The device's back key (escape) closes the panel on top; with nothing open the
// scene's own OnBaseBack runs.
//
// Pops always take the top entry, whichever panel asked: panels are meant to close in the
// reverse order of opening. Closing a lower panel first leaves its entry on top (pointing
// at an inactive panel, which ignores the back key) until the upper one closes.
//
// BaseScenes is the game's copy of the scene root (the boxes use it); it behaves the same
// and adds LoadSceneSavePrev and an empty LoadScene hook.

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "engine/ui/button.h"

class BackObj;

class BaseScene : public engine::Behaviour {
 public:
  // Prefix of the preference key that records a scene's predecessor.
  static constexpr const char* keyScene = "PrevOf";

  // When set, the back key is ignored.
  bool isLockEscape = false;

  static void AddNewBackObj(BackObj* obj);
  // Pops the top entry (if any); a pop that leaves the stack empty runs OnStackEmpty.
  static void Remove();
  static void OnStackEmpty();
  // The panels on the stack, oldest first (destroyed ones read as null).
  static const std::vector<engine::Ref<BackObj>>& backObjs();
  static void ClearStack();
  // Run when a pop leaves the stack empty.
  static std::function<void()>& actionStackEmty();

  virtual void ProcessBackBtn();
  // What the back key does with no panel open; scenes override it.
  virtual void OnBaseBack() {}

  std::string PrevScene() const;
  void LoadPrevScene();

  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void LogStart() const;
};

class BaseScenes : public BaseScene {
 public:
  // Records the active scene as the predecessor of `sceneName`.
  void LoadSceneSavePrev(const std::string& sceneName);
  virtual void LoadScene(const std::string& /*sceneName*/) {}
};

class BackObj : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> closeBtn;
  engine::Ref<engine::Animation> animPopUp;
  engine::AnimationClipPtr popUpShow;
  engine::AnimationClipPtr popUpHide;
  // One-shot: run at the next enable / disable, then cleared.
  std::function<void()> delegateOnThisPopUpShow;
  std::function<void()> delegateOnThisPopUpHide;
  std::vector<std::string> nameClips;
  bool allowBack = true;
  // Real seconds between the start of the hide clip and deactivation.
  float timeAnimClose = 0;
  // Run each time the panel starts closing.
  std::function<void()> actionDoOff;
  // When set, close requests are ignored; cleared on every enable.
  bool isDoOffed = false;

  // Close with the hide clip, deactivating after timeAnimClose.
  void DoOff();
  // Close at once.
  void DoOffNotDelay();
  // Activates the panel (which registers it).
  void ShowStack();
  void PlayAnim(const std::string& name);
  // Seconds of the hide clip (0 without one).
  float getHideLenght() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int closeListener_ = -1;
  engine::Disposable closing_;
};
