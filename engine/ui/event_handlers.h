#pragma once
// Pointer handler interfaces. A component that implements one receives that event when
// the UI event system routes it to its object: press, release and click go to the first
// object up the hierarchy from the topmost hit that has a handler; drags to the first
// object with a drag handler. Each handler call runs inside its own catch.

#include "engine/ui/pointer_event_data.h"

namespace engine {

class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};

class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
// Down and up on the same object, with no drag in between that took the press away.
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// Sent once the pointer has moved past the drag threshold while pressed.
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
// Sent every frame the pointer moves while dragging.
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

}  // namespace engine
