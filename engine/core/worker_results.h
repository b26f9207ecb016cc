#pragma once
// WorkerResults: how work done on other threads gets back to the main thread. A worker
// posts a function into the runtime's inbox; the runtime runs every posted function on
// the main thread in the frame's "worker results" step, in the order they were posted.
//
// Workers hold the inbox, not the runtime: a post after the runtime has gone is dropped
// (the function is destroyed on the posting thread without being called).
//
//   auto inbox = engine::WorkerResults::Of(rt).inbox();
//   std::thread([inbox] { auto r = Work(); inbox->Post([r] { UseOnMainThread(r); }); }).detach();

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class Runtime;

// Thread-safe queue of main-thread work.
class WorkerInbox {
 public:
  // Any thread. False when the inbox is closed (its runtime is gone); `fn` is dropped.
  bool Post(std::function<void()> fn);
  // Main thread: runs what was posted so far (work posted while running waits for the
  // next drain). A function that throws is logged; the others still run.
  size_t Drain();
  // Posted and not yet run.
  size_t Pending() const;
  // No post is accepted any more; what is queued is dropped.
  void Close();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  bool closed_ = false;
};

class WorkerResults {
 public:
  // The runtime's worker results; the first call takes the frame's worker-results step.
  static WorkerResults& Of(Runtime& rt);
  static WorkerResults& Current();

  WorkerResults();
  ~WorkerResults();
  WorkerResults(const WorkerResults&) = delete;
  WorkerResults& operator=(const WorkerResults&) = delete;

  const std::shared_ptr<WorkerInbox>& inbox() const { return inbox_; }
  // Runs the posted work now (the frame step does this; tests and tools may too).
  size_t Drain() { return inbox_->Drain(); }

 private:
  std::shared_ptr<WorkerInbox> inbox_;
  Runtime* runtime_ = nullptr;
};

}  // namespace engine
