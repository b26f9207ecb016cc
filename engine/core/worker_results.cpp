#include "engine/core/worker_results.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

bool WorkerInbox::Post(std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    fn = nullptr;  // destroyed outside the lock: it may own things that post again
    return false;
  }
  queue_.push_back(std::move(fn));
  return true;
}

size_t WorkerInbox::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& fn : batch) {
    try {
      if (fn) fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("Worker result failed: ") + e.what());
    } catch (...) {
      Log::Error("Worker result failed with an unknown exception");
    }
  }
  return batch.size();
}

size_t WorkerInbox::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void WorkerInbox::Close() {
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(queue_);
}

WorkerResults::WorkerResults() : inbox_(std::make_shared<WorkerInbox>()) {}

WorkerResults::~WorkerResults() {
  inbox_->Close();
  if (runtime_) runtime_->ReleaseFrameStep(FrameStep::WorkerResults);
}

WorkerResults& WorkerResults::Of(Runtime& rt) {
  WorkerResults& results = rt.Global<WorkerResults>();
  if (!results.runtime_) {
    results.runtime_ = &rt;
    rt.TakeFrameStep(FrameStep::WorkerResults, "WorkerResults", [&results] { results.Drain(); });
  }
  return results;
}

WorkerResults& WorkerResults::Current() { return Of(Runtime::Current()); }

}  // namespace engine
