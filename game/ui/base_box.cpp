/*
 * Runs the life of a dialog box through activation. Enabling a stacked box plays its entrance,
 * hooks its close action to the back-stack panel and raises its canvas; disabling it runs the
 * one-shot close callback. Show and Hide only switch the object's active state, so that work
 * follows from the enable and disable callbacks.
 */
#include "game/ui/base_box.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"
#include "game/screens/player_options.h"
#include "game/ui/pop_in.h"

ENGINE_REGISTER_COMPONENT(BaseBox) {
  t.Field("mainPanel", &BaseBox::mainPanel);
  t.Field("backObj", &BaseBox::backObj);
  t.Field("isAnim", &BaseBox::isAnim);
  t.Field("isStack", &BaseBox::isStack);
  t.Method("OnClickCloseButton", &BaseBox::OnClickCloseButton);
  t.Method("Show", &BaseBox::Show);
  t.Method("Hide", &BaseBox::Hide);
  t.Method("Close", &BaseBox::Close);
}

void BaseBox::Awake() {
  PlayerOptions::EnlargeTexts(gameObject());
  canvas = GetComponent<engine::Canvas>();
  if (canvas) canvas->worldCamera = engine::Camera::main();
}

void BaseBox::OnEnable() {
  // With isStack off, neither this nor OnDisable does anything, so such a box gets no entrance,
  // canvas order or close hook here.
  if (!isStack) return;
  DoAppear();
  OnStart();
  isClose = false;
}

void BaseBox::OnStart() {
  if (!backObj) backObj = GetComponent<BackObj>();
  if (backObj) backObj->actionDoOff = [this] { ActionDoOff(); };
  int32_t highest = 0;
  // The scan can include this box, so its own old order counts too. Orders 3 and 5 give 6; with no
  // canvas above 0 the result is 1.
  for (BaseBox* box : engine::FindObjectsOfType<BaseBox>()) {
    if (!box->canvas) continue;
    highest = std::max(highest, box->canvas->sortingOrder);
  }
  if (canvas) canvas->sortingOrder = highest + 1;
}

void BaseBox::DoAppear() { PopIn(isAnim, mainPanel, OnAppearDone); }

void BaseBox::OnDisable() {
  if (isStack) RunOnce(actionCloseBase);
}

void BaseBox::Show() { gameObject().SetActive(true); }
void BaseBox::Hide() { gameObject().SetActive(false); }
void BaseBox::OnClickCloseButton() { CloseCurrentBox(); }

bool BaseBox::CloseCurrentBox() {
  if (backObj && !backObj->isDoOffed) {
    backObj->DoOff();
    backObj->isDoOffed = true;
  }
  return false;
}

void BaseBox::Close() {
  // Unlike CloseCurrentBox, this neither checks nor sets isDoOffed.
  if (backObj) backObj->DoOff();
}

void BaseBox::DestroyBox() {
  // Runs before the destroy request, so the listener can still use the box.
  if (OnCloseBox) OnCloseBox();
  engine::Destroy(&gameObject());
}
