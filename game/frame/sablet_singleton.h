#pragma once
// SabletBase::DesignPattern::Singleton<T>: a plain (non-component) object made on first use
// with T's default constructor and kept for the life of the runtime. Instance never comes
// back empty. The event bus (Observer) is one.
//
//   class Observer : public SabletBase::DesignPattern::Singleton<Observer> { ... };

#include <memory>

#include "engine/core/runtime.h"

namespace SabletBase::DesignPattern {

template <class T>
class Singleton {
 public:
  static T& Instance() {
    std::unique_ptr<T>& instance = engine::Runtime::Current().Global<StaticState>().instance;
    if (!instance) instance = std::make_unique<T>();
    return *instance;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  struct StaticState {
    std::unique_ptr<T> instance;
  };
};

}  // namespace SabletBase::DesignPattern
