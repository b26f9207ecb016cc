#pragma once
// WorkerResults: how work done on other threads gets back to the main thread. A worker
// posts a function into the runtime's inbox; the runtime runs posted functions on the main
// thread in the frame's "worker results" step.
//
// Work whose result must land on a known frame takes a ticket on the main thread when it
// starts, and the worker posts with that ticket:
//
//   auto inbox = engine::WorkerResults::Of(rt).inbox();
//   auto ticket = inbox->Expect("level scan");
//   std::thread([inbox, ticket] {
//     auto r = Work();
//     inbox->Post(ticket, [r] { UseOnMainThread(r); });
//   }).detach();
//
// Headless (RuntimeOptions::headless), the worker-results step of every frame first waits
// until each ticket taken in an earlier frame has been posted (or abandoned), then runs
// those results in ticket order, then the posts made without a ticket. So a ticketed result
// lands on the frame after the one that took its ticket, however long the worker took, and
// runs repeat. The wait is bounded by the work's own time limits; past the inbox's wait
// limit the step logs an error naming what is late and goes on (the late result then runs
// at the first step after it arrives). Windowed, the step never waits: whatever has arrived
// runs, in the order it arrived.
//
// A ticket is a shared handle; when its last copy goes without a post (the work was
// dropped, the worker's owner shut down), the ticket is abandoned and nothing waits for it.
// A ticket carries one result: a second post with it is dropped.
//
// Workers hold the inbox, not the runtime: a post after the runtime has gone is dropped
// (the function is destroyed on the posting thread without being called).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Runtime;
class WorkerInbox;

// A claim on one result of work in flight (see above). Copyable; any thread.
class WorkerTicket {
 public:
  WorkerTicket() = default;  // no ticket: posting with it is a post without one
  explicit operator bool() const { return claim_ != nullptr; }
  // Taken in this order on the main thread; 0 for no ticket.
  uint64_t number() const;

 private:
  friend class WorkerInbox;
  struct Claim;
  explicit WorkerTicket(std::shared_ptr<Claim> claim) : claim_(std::move(claim)) {}
  std::shared_ptr<Claim> claim_;
};

// Thread-safe queue of main-thread work. Lives in a shared_ptr (tickets refer back to it).
class WorkerInbox : public std::enable_shared_from_this<WorkerInbox> {
 public:
  // How long a headless step waits for late tickets before it logs them and goes on.
  static constexpr std::chrono::milliseconds kDefaultWaitLimit{60000};

  // Main thread: a ticket for work starting now; `what` names it in the late-work error.
  // No ticket (an empty one) when the inbox is closed.
  WorkerTicket Expect(std::string what);
  // Any thread. False when the inbox is closed (its runtime is gone) or the ticket was
  // already used; `fn` is dropped then.
  bool Post(std::function<void()> fn);
  bool Post(const WorkerTicket& ticket, std::function<void()> fn);

  // Main thread: runs what was posted so far, in the order it arrived, waiting for nothing
  // (work posted while running waits for the next drain). A function that throws is
  // logged; the others still run.
  size_t Drain();
  // Main thread, the headless step of frame `frame`: waits for the tickets taken before
  // it, then runs them in ticket order and the posts without a ticket after them.
  size_t DrainFrame(int64_t frame);

  // Posted and not yet run.
  size_t Pending() const;
  // Tickets neither posted nor abandoned.
  size_t Outstanding() const;
  // No post is accepted any more; what is queued is dropped and no ticket is waited for.
  void Close();

  // Main thread: the frame a ticket taken now belongs to (the runtime's frame count).
  void SetFrameClock(std::function<int64_t()> clock) { frameClock_ = std::move(clock); }
  void SetWaitLimit(std::chrono::milliseconds limit);

 private:
  friend class WorkerTicket;
  struct Expected {
    int64_t frame = 0;
    std::string what;
    bool late = false;  // a step gave up waiting for it
  };
  struct Arrival {
    uint64_t ticket = 0;  // 0: posted without one
    int64_t frame = 0;    // the ticket's frame
    std::function<void()> fn;
  };

  void Abandon(uint64_t ticket);
  bool WaitingFor(int64_t frame) const;  // with the lock held
  static size_t Run(std::vector<std::function<void()>>& batch);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Arrival> arrived_;
  std::map<uint64_t, Expected> expected_;  // by ticket number
  uint64_t lastTicket_ = 0;
  bool closed_ = false;
  std::chrono::milliseconds waitLimit_ = kDefaultWaitLimit;
  std::function<int64_t()> frameClock_;  // main thread only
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
  // Runs the posted work now, waiting for nothing (tests and tools).
  size_t Drain() { return inbox_->Drain(); }

 private:
  std::shared_ptr<WorkerInbox> inbox_;
  Runtime* runtime_ = nullptr;
};

}  // namespace engine
