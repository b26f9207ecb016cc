// The worker-results inbox: posts from other threads run on the main thread at the frame's
// worker-results step. Headless, a ticketed result lands on the frame after its ticket was
// taken, in ticket order, however long its worker took; windowed nothing is waited for; a
// ticket nobody will post does not hold a frame up, and one that is late past the wait
// limit is named in the log.

#include "engine/core/worker_results.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace worker_results_test {
namespace {

using namespace std::chrono_literals;

engine::RuntimeOptions Options(bool headless) {
  engine::RuntimeOptions o = testing_support::QuietOptions();
  o.headless = headless;
  return o;
}

// Where and when one result ran.
struct Landing {
  int index;
  int64_t frame;
  bool operator==(const Landing&) const = default;
};

TEST(WorkerResultsTest, PostsFromAnotherThreadRunInOrderOnTheNextFrame) {
  engine::Runtime rt(testing_support::QuietOptions());
  auto inbox = engine::WorkerResults::Of(rt).inbox();
  std::vector<int> order;
  std::thread([&] {
    for (int i = 0; i < 3; ++i) inbox->Post([&order, i] { order.push_back(i); });
  }).join();
  EXPECT_TRUE(order.empty());
  rt.Frame();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerResultsTest, AfterTheRuntimeIsGone_PostsAreRefused) {
  std::shared_ptr<engine::WorkerInbox> inbox;
  {
    engine::Runtime rt(testing_support::QuietOptions());
    inbox = engine::WorkerResults::Of(rt).inbox();
  }
  bool ran = false;
  EXPECT_FALSE(inbox->Post([&] { ran = true; }));
  EXPECT_FALSE(inbox->Expect("late work")) << "a closed inbox hands out no ticket";
  inbox->Drain();
  EXPECT_FALSE(ran);
}

// Tickets taken between frames 1 and 2 and inside frame 3's Update, each worker finishing
// after a random sleep: every run, the first batch lands on frame 2 and the second on
// frame 4, each in ticket order.
TEST(WorkerResultsTest, Headless_TicketedResultsLandOnTheFrameAfterTheTicketInTicketOrder) {
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> sleepMs(0, 8);
  constexpr int kWork = 4;
  std::vector<Landing> expected;
  for (int i = 0; i < kWork; ++i) expected.push_back({i, 2});
  for (int i = 0; i < kWork; ++i) expected.push_back({kWork + i, 4});

  for (int run = 0; run < 25; ++run) {
    engine::Runtime rt(Options(true));
    auto inbox = engine::WorkerResults::Of(rt).inbox();
    std::vector<Landing> landed;
    std::vector<std::thread> workers;
    auto start = [&](int index) {
      const engine::WorkerTicket ticket = inbox->Expect("work " + std::to_string(index));
      workers.emplace_back([&landed, &rt, inbox, ticket, index, ms = sleepMs(rng)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        inbox->Post(ticket, [&landed, &rt, index] {
          landed.push_back({index, rt.time().frameCount});
        });
      });
    };
    rt.Frame();
    for (int i = 0; i < kWork; ++i) start(i);
    rt.Frame();
    // Frame 3: the second batch starts in the middle of the frame.
    bool startedSecond = false;
    const int id = rt.AddFrameObserver([&](engine::FramePhase phase) {
      if (phase != engine::FramePhase::Update || startedSecond) return;
      startedSecond = true;
      for (int i = 0; i < kWork; ++i) start(kWork + i);
    });
    rt.Frame();
    rt.RemoveFrameObserver(id);
    rt.Frame();
    rt.Frame();
    for (auto& w : workers) w.join();
    ASSERT_EQ(landed, expected) << "run " << run;
    EXPECT_EQ(inbox->Outstanding(), 0u);
  }
}

// Windowed, the step runs what has arrived and waits for nothing: a later ticket's result
// runs while an earlier one is still working, and that one runs when it arrives.
TEST(WorkerResultsTest, Windowed_ResultsRunAsTheyArriveWithoutWaiting) {
  engine::Runtime rt(Options(false));
  auto inbox = engine::WorkerResults::Of(rt).inbox();
  inbox->SetWaitLimit(50ms);  // a step that waited would log the first ticket as late
  engine::LogCapture log;
  std::vector<int> ran;
  std::promise<void> release;
  const engine::WorkerTicket first = inbox->Expect("slow work");
  const engine::WorkerTicket second = inbox->Expect("quick work");
  std::thread slow([&, inbox, first, go = release.get_future()]() mutable {
    go.wait();
    inbox->Post(first, [&ran] { ran.push_back(1); });
  });
  std::thread([&, inbox, second] { inbox->Post(second, [&ran] { ran.push_back(2); }); }).join();
  rt.Frame();
  EXPECT_EQ(ran, (std::vector<int>{2}));
  release.set_value();
  slow.join();
  rt.Frame();
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// A ticket whose work is dropped without a post (its last copy goes) is abandoned: the next
// frame does not wait for it, and nothing is logged.
TEST(WorkerResultsTest, Headless_AnAbandonedTicketHoldsNoFrameUp) {
  engine::Runtime rt(Options(true));
  auto inbox = engine::WorkerResults::Of(rt).inbox();
  inbox->SetWaitLimit(2s);  // a regression fails with a late-work error, not a hang
  engine::LogCapture log;
  std::thread([ticket = inbox->Expect("dropped work")] { (void)ticket; }).join();
  bool quickRan = false;
  const engine::WorkerTicket quick = inbox->Expect("quick work");
  std::thread([&, inbox, quick] { inbox->Post(quick, [&] { quickRan = true; }); }).join();
  rt.Frame();
  EXPECT_TRUE(quickRan);
  EXPECT_EQ(inbox->Outstanding(), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// The runtime shuts down while a worker still holds a ticket: nothing waits, and the
// worker's post afterwards is refused.
TEST(WorkerResultsTest, RuntimeGoneWithATicketOutstanding_NothingHangsAndThePostIsRefused) {
  std::promise<void> release;
  std::promise<bool> posted;
  std::thread worker;
  bool ran = false;
  {
    engine::Runtime rt(Options(true));
    auto inbox = engine::WorkerResults::Of(rt).inbox();
    worker = std::thread([&, inbox, ticket = inbox->Expect("work outliving its runtime"),
                          go = release.get_future()]() mutable {
      go.wait();
      posted.set_value(inbox->Post(ticket, [&ran] { ran = true; }));
    });
  }
  release.set_value();
  worker.join();
  EXPECT_FALSE(posted.get_future().get());
  EXPECT_FALSE(ran);
}

// Past the wait limit the step logs what is late and goes on; the late result runs at the
// first step after it arrives, and no later frame waits for it again.
TEST(WorkerResultsTest, Headless_LateWorkIsNamedInTheLogAndRunsWhenItArrives) {
  engine::Runtime rt(Options(true));
  auto inbox = engine::WorkerResults::Of(rt).inbox();
  inbox->SetWaitLimit(20ms);
  engine::LogCapture log;
  rt.Frame();
  std::vector<int> ran;
  std::promise<void> release;
  std::thread slow(
      [&, inbox, ticket = inbox->Expect("level scan"), go = release.get_future()]() mutable {
        go.wait();
        inbox->Post(ticket, [&ran] { ran.push_back(1); });
      });
  const engine::WorkerTicket quick = inbox->Expect("quick work");
  inbox->Post(quick, [&ran] { ran.push_back(2); });
  rt.Frame();
  EXPECT_EQ(ran, (std::vector<int>{2}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "Worker results: frame 2 goes on without level scan (since frame 1): "
                           "not done within 20 ms"));
  rt.Frame();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << "a late ticket is named once";
  release.set_value();
  slow.join();
  rt.Frame();
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
  EXPECT_EQ(inbox->Outstanding(), 0u);
}

// A ticket carries one result; a ticket of another inbox is no ticket of this one.
TEST(WorkerResultsTest, ASecondPostWithATicketOrAStrangeTicketIsDropped) {
  engine::Runtime rt(Options(true));
  auto inbox = engine::WorkerResults::Of(rt).inbox();
  auto other = std::make_shared<engine::WorkerInbox>();
  int ran = 0;
  const engine::WorkerTicket ticket = inbox->Expect("work");
  EXPECT_TRUE(inbox->Post(ticket, [&] { ++ran; }));
  EXPECT_FALSE(inbox->Post(ticket, [&] { ++ran; }));
  EXPECT_FALSE(inbox->Post(other->Expect("elsewhere"), [&] { ++ran; }));
  rt.Frame();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(inbox->Pending(), 0u);
}

}  // namespace
}  // namespace worker_results_test
