/*
 * Gives objects their identity and cuts handles off when an object dies: the constructor draws an
 * id from the current Runtime, and KillToken clears the token that handles consult.
 */
#include "engine/core/object.h"

#include "engine/core/runtime.h"

namespace engine {

namespace {
std::string MissingText(std::string_view typeName, bool wasAssigned) {
  std::string t(typeName);
  if (wasAssigned)
    return "The object of type '" + t + "' has been destroyed but you are still trying to access it.";
  return "The reference of type '" + t + "' has not been assigned.";
}
}  // namespace

MissingReferenceException::MissingReferenceException(std::string_view typeName, bool wasAssigned)
    : std::runtime_error(MissingText(typeName, wasAssigned)) {}

void detail::ThrowMissing(std::string_view typeName, bool wasAssigned) {
  throw MissingReferenceException(typeName, wasAssigned);
}

Object::Object() : id_(Runtime::Current().NextInstanceId()) {}

Object::~Object() { KillToken(); }

std::string Object::ToString() const {
  return name() + " (" + std::string(GetTypeName()) + ")";
}

LifeToken* Object::Token() {
  if (!token_) {
    // The count starts at 1 for the object's own share; handles add theirs.
    token_ = new LifeToken{this, 1};
  }
  return token_;
}

// May run before the destructor calls it again, so token_ is nulled to release the object's share
// only once. Remaining handles keep the token and the last one frees it.
void Object::KillToken() {
  destroyed_ = true;
  if (token_) {
    token_->object = nullptr;
    if (--token_->refs == 0) delete token_;
    token_ = nullptr;
  }
}

}  // namespace engine
