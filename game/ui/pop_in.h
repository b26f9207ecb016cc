#pragma once
// What boxes and dialogs share when they appear and go: the pop-in of their main panel
// (scale from 0 with a springy overshoot, on real time so a paused game still shows it,
// cut short under reduced motion) and the one-shot close action.

#include <functional>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

// Pops `panel` in and then calls `done` (at once, with no tween, when `animate` is false).
// The tween dies with the panel's object; `done` is read when the pop-in ends.
void PopIn(bool animate, const engine::Ref<engine::RectTransform>& panel,
           const std::function<void()>& done);

// Runs `action` once and clears it; nothing when it is empty.
void RunOnce(std::function<void()>& action);
