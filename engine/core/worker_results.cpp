/*
 * Brings the results of worker threads back as functions that run on the draining thread. Expect
 * issues a numbered ticket stamped with the frame, Post queues a function with or without one, and
 * a frame step drains the queue. Headless runs wait, up to a limit, for tickets of earlier frames
 * and run them by number, so the order does not hang on which worker finishes first; other runs
 * take what has arrived. One mutex guards the queue and the open tickets, and is released before
 * the functions run.
 */
#include "engine/core/worker_results.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

// Shared by a ticket's copies; the last one to go, if none posted, abandons the ticket.
struct WorkerTicket::Claim {
  // Weak, so a ticket held by a slow worker does not keep the inbox alive.
  std::weak_ptr<WorkerInbox> inbox;
  const WorkerInbox* owner = nullptr;
  uint64_t number = 0;
  std::atomic<bool> used{false};

  ~Claim() {
    if (used) return;
    if (auto in = inbox.lock()) in->Abandon(number);
  }
};

uint64_t WorkerTicket::number() const { return claim_ ? claim_->number : 0; }

WorkerTicket WorkerInbox::Expect(std::string what) {
  auto claim = std::make_shared<WorkerTicket::Claim>();
  {
    std::lock_guard lock(mutex_);
    // The claim has no inbox yet, so dropping it abandons nothing, and the caller gets an empty
    // ticket with number 0.
    if (closed_) return {};
    claim->number = ++lastTicket_;
    Expected& e = expected_[claim->number];
    e.frame = frameClock_ ? frameClock_() : 0;
    e.what = std::move(what);
  }
  claim->inbox = weak_from_this();
  claim->owner = this;
  return WorkerTicket(std::move(claim));
}

bool WorkerInbox::Post(std::function<void()> fn) { return Post(WorkerTicket{}, std::move(fn)); }

bool WorkerInbox::Post(const WorkerTicket& ticket, std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  WorkerTicket::Claim* claim = ticket.claim_.get();
  // The exchange comes last, so a closed or foreign inbox does not use up the ticket. Among copies
  // posted at the same time, exactly one sees false and gets through.
  const bool refused = closed_ || (claim && (claim->owner != this || claim->used.exchange(true)));
  if (refused) {
    lock.unlock();
    fn = nullptr;  // destroyed outside the lock: it may own things that post again
    return false;
  }
  Arrival a;
  a.fn = std::move(fn);
  if (claim) {
    a.ticket = claim->number;
    if (auto it = expected_.find(a.ticket); it != expected_.end()) {
      // Keeps the frame in which the ticket was issued, not that of the post; DrainFrame decides
      // by it what is due.
      a.frame = it->second.frame;
      expected_.erase(it);
    }
  }
  arrived_.push_back(std::move(a));
  changed_.notify_all();
  return true;
}

void WorkerInbox::Abandon(uint64_t ticket) {
  std::lock_guard lock(mutex_);
  // A drain may be waiting for just this ticket, so it has to be woken.
  if (expected_.erase(ticket)) changed_.notify_all();
}

// Call with the mutex held. A ticket from frame 7 is due in frame 8, not in 7. Late ones no longer
// count, so a stuck worker costs the wait only once.
bool WorkerInbox::WaitingFor(int64_t frame) const {
  for (const auto& [number, e] : expected_)
    if (e.frame < frame && !e.late) return true;
  return false;
}

// Catches per function, so one failing result does not stop the rest; the count includes failed
// and empty ones.
size_t WorkerInbox::Run(std::vector<std::function<void()>>& batch) {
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

size_t WorkerInbox::Drain() {
  std::vector<Arrival> arrivals;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock, so the functions can post again while they run; such posts wait
    // for the next drain.
    arrivals.swap(arrived_);
  }
  std::vector<std::function<void()>> batch;
  batch.reserve(arrivals.size());
  for (Arrival& a : arrivals) batch.push_back(std::move(a.fn));
  return Run(batch);
}

size_t WorkerInbox::DrainFrame(int64_t frame) {
  std::vector<Arrival> ticketed;
  std::vector<std::function<void()>> batch;
  std::string late;
  {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, which lets workers post meanwhile.
    if (WaitingFor(frame) &&
        !changed_.wait_for(lock, waitLimit_, [&] { return !WaitingFor(frame); })) {
      for (auto& [number, e] : expected_) {
        if (e.frame >= frame || e.late) continue;
        e.late = true;
        late +=
            (late.empty() ? "" : ", ") + e.what + " (since frame " + std::to_string(e.frame) + ")";
      }
    }
    // Results from the current frame stay queued even when they are ready, so a fast worker does
    // not run its result a frame earlier than a slow one.
    std::vector<Arrival> later;
    for (Arrival& a : arrived_) {
      if (a.ticket == 0)
        batch.push_back(std::move(a.fn));
      else if (a.frame < frame)
        ticketed.push_back(std::move(a));
      else
        later.push_back(std::move(a));
    }
    arrived_.swap(later);
  }
  if (!late.empty())
    Log::Error("Worker results: frame " + std::to_string(frame) + " goes on without " + late +
               ": not done within " + std::to_string(waitLimit_.count()) + " ms");
  std::sort(ticketed.begin(), ticketed.end(),
            [](const Arrival& a, const Arrival& b) { return a.ticket < b.ticket; });
  // Ticketed results first, in ticket order; then the posts without a ticket, as they came.
  std::vector<std::function<void()>> ordered;
  ordered.reserve(ticketed.size() + batch.size());
  for (Arrival& a : ticketed) ordered.push_back(std::move(a.fn));
  for (auto& fn : batch) ordered.push_back(std::move(fn));
  return Run(ordered);
}

size_t WorkerInbox::Pending() const {
  std::lock_guard lock(mutex_);
  return arrived_.size();
}

size_t WorkerInbox::Outstanding() const {
  std::lock_guard lock(mutex_);
  return expected_.size();
}

void WorkerInbox::SetWaitLimit(std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  waitLimit_ = limit;
}

// A dropped function may own the last copy of a ticket, whose destructor calls Abandon and takes
// this same mutex.
void WorkerInbox::Close() {
  std::vector<Arrival> dropped;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(arrived_);
  expected_.clear();
  changed_.notify_all();
}

WorkerResults::WorkerResults() : inbox_(std::make_shared<WorkerInbox>()) {}

WorkerResults::~WorkerResults() {
  // The inbox is shared and may outlive this object; once closed, it refuses further posts.
  inbox_->Close();
  if (runtime_) runtime_->ReleaseFrameStep(FrameStep::WorkerResults);
}

WorkerResults& WorkerResults::Of(Runtime& rt) {
  WorkerResults& results = rt.Global<WorkerResults>();
  // An unset runtime_ marks first use, so the clock and the frame step are installed once per
  // runtime.
  if (!results.runtime_) {
    results.runtime_ = &rt;
    results.inbox_->SetFrameClock([&rt] { return rt.time().frameCount; });
    rt.TakeFrameStep(FrameStep::WorkerResults, "WorkerResults", [&results, &rt] {
      if (rt.options().headless)
        results.inbox_->DrainFrame(rt.time().frameCount);
      else
        results.inbox_->Drain();
    });
  }
  return results;
}

WorkerResults& WorkerResults::Current() { return Of(Runtime::Current()); }

}  // namespace engine
