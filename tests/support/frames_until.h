#pragma once
// Runs headless frames until a condition holds, for work that finishes on other threads
// (web requests, worker results). Bounded by wall time so a fault fails instead of hanging.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/runtime.h"

namespace testing_support {

// True once `done` holds; false after `limit` of wall time.
inline bool FramesUntil(engine::Runtime& rt, const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    rt.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing_support
