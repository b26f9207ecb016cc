/*
 * Forwards a component's name, tag and transform queries to its owning GameObject, routes its
 * storage through the shared pool, and applies changes to the enabled flag.
 */
#include "engine/core/component.h"

#include "engine/core/component_pool.h"
#include "engine/core/game_object.h"
#include "engine/core/object_life.h"

namespace engine {

void* Component::operator new(size_t size) { return ComponentPool::Shared().Allocate(size); }
void Component::operator delete(void* p, size_t size) { ComponentPool::Shared().Free(p, size); }

Component::Component() = default;
Component::~Component() = default;
Behaviour::~Behaviour() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
void Component::SetName(std::string name) { gameObject_->SetName(std::move(name)); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool on) {
  if (!CanDisable() || enabled_ == on) return;
  enabled_ = on;
  // Before attachment gameObject_ is null, so only the flag is stored; GameObject::AttachComponent
  // does the refresh later, unless the object is still constructing.
  if (gameObject_ && !IsDestroyed()) ObjectLife::RefreshComponent(*this);
}

}  // namespace engine
