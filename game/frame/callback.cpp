#include "game/frame/callback.h"

CallbackIdentity CallbackIdentity::ForFunction(engine::Object* owner) {
  CallbackIdentity id(Kind::Function, typeid(void));
  // The token is only compared for sameness; it lives as long as some copy of the
  // callback does, so no later callback can be taken for this one.
  id.token_ = std::make_shared<const char>('\0');
  if (owner) {
    id.targetId_ = owner->GetInstanceID();
    id.target_ = owner;
  }
  return id;
}

bool operator==(const CallbackIdentity& a, const CallbackIdentity& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case CallbackIdentity::Kind::None:
      return true;
    case CallbackIdentity::Kind::Function:
      return a.token_ == b.token_;
    case CallbackIdentity::Kind::Member:
    case CallbackIdentity::Kind::Free:
      return a.targetId_ == b.targetId_ && a.fnType_ == b.fnType_ && a.fnBytes_ == b.fnBytes_;
  }
  return false;
}
