// The monthly reminder plan and the return reminders, over the local-notification
// stand-in with its schedule in a data folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/preferences_store.h"
#include "engine/ui/text.h"
#include "game/services/notification_manager.h"
#include "game/services/notification_runner.h"
#include "sdk/notifications/local_notifications.h"
#include "tests/support/test_runtime.h"

namespace {

// Calendar time to seconds, with months counted from 1 and the seconds set to 0.
int64_t At(int y, int mo, int d, int h, int mi = 0) { return sdk::ToSeconds({y, mo, d, h, mi, 0}); }

// Gives each test a folder and a runtime of its own. The folder outlives the runtime, so a test
// can restart the game with Launch and still find its saved schedule and preferences.
class NotificationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("notify");
    Launch();
  }
  // The runtime goes first, so that nothing is still using the folder when it is deleted.
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }
  // The old runtime is destroyed before the new one is made, so two never exist side by side on
  // one folder. On the first call there is none and the reset does nothing.
  void Launch() {
    rt_.reset();
    engine::RuntimeOptions o = testing_support::QuietOptions();
    o.dataDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(o);
  }
  // Pins the manager's clock to one moment; it does not advance with the frames.
  NotificationManager& Manager(int64_t now) {
    NotificationManager& m = NotificationManager::Instance();
    m.now = [now] { return now; };
    return m;
  }
  // (day, hour) of every scheduled notification.
  std::multiset<std::pair<int, int>> Plan() {
    // A multiset keeps duplicates, so a slot planned twice makes the comparison fail instead of
    // vanishing.
    std::multiset<std::pair<int, int>> out;
    for (const auto& n : sdk::LocalNotifications::Current().scheduled()) {
      const sdk::LocalTime t = sdk::FromSeconds(n.fireTime);
      out.insert({t.day, t.hour});
    }
    return out;
  }

  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
};

// June has 30 days, with slots at 12:00 and 21:00. A start at 10:20 on the 28th leaves six of
// them, 13:20 leaves five and 22:20 leaves four.
TEST_F(NotificationManagerTest, FirstStartOnThe28thPlansTheRestOfTheMonth) {
  struct Case {
    int hour;
    std::multiset<std::pair<int, int>> expected;
  } cases[] = {
      {10, {{28, 12}, {28, 21}, {29, 12}, {29, 21}, {30, 12}, {30, 21}}},
      {13, {{28, 21}, {29, 12}, {29, 21}, {30, 12}, {30, 21}}},
      {22, {{29, 12}, {29, 21}, {30, 12}, {30, 21}}},  // nothing in the past
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    // Each case needs an empty folder: with June already stored as planned, Initialize would add
    // nothing.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Launch();
    Manager(At(2026, 6, 28, c.hour, 20)).Initialize();
    EXPECT_EQ(Plan(), c.expected);
    for (const auto& n : sdk::LocalNotifications::Current().scheduled()) {
      // The start is at 20 minutes past, so this shows that the reminders fall on the hour and do
      // not inherit the minute of the start.
      EXPECT_EQ(sdk::FromSeconds(n.fireTime).minute, 0);
      EXPECT_EQ(n.group, "reminders");
    }
  }
}

// The 29th of June finds its month already planned and keeps the six entries. The 30th of July is
// a new month, and its plan holds just the four slots of the 30th and 31st.
TEST_F(NotificationManagerTest, SameMonthPlansNothingNewAndTheNextMonthReplans) {
  Manager(At(2026, 6, 28, 10)).Initialize();
  ASSERT_EQ(sdk::LocalNotifications::Current().scheduled().size(), 6u);
  Launch();  // the schedule and the month survive the restart
  ASSERT_EQ(sdk::LocalNotifications::Current().scheduled().size(), 6u);
  Manager(At(2026, 6, 29, 9)).Initialize();
  EXPECT_EQ(sdk::LocalNotifications::Current().scheduled().size(), 6u);
  Launch();
  Manager(At(2026, 7, 30, 8)).Initialize();
  EXPECT_EQ(Plan(), (std::multiset<std::pair<int, int>>{{30, 12}, {30, 21}, {31, 12}, {31, 21}}));
  // The month and year of the last plan are what a later start compares with. The fallback of 0
  // makes a missing key fail here.
  EXPECT_EQ(rt_->prefs().GetInt("MonthNotify", 0), 7);
  EXPECT_EQ(rt_->prefs().GetInt("YeahNotify", 0), 2026);
}

// Three days after Monday the 29th of June is Thursday the 2nd of July, so the reminders also
// cross the end of a month.
TEST_F(NotificationManagerTest, PauseOnMondayAfternoonRemindsOnThursdayAndReplacesEarlierOnes) {
  const int64_t monday = At(2026, 6, 29, 15, 30);
  // Checks the date the test rests on; weekday 1 is Monday, and 4 below is Thursday.
  ASSERT_EQ(sdk::FromSeconds(monday).weekday, 1);
  NotificationManager& m = Manager(monday);
  m.OnApplicationPause(true);
  m.OnApplicationPause(false);
  // Ten minutes later, at 15:40, so the second pause is a separate one. Adding to the first
  // pause's reminders would give four entries instead of two.
  m.now = [monday] { return monday + 600; };
  m.OnApplicationPause(true);
  const auto& list = sdk::LocalNotifications::Current().scheduled();
  ASSERT_EQ(list.size(), 2u) << "a second pause replaces the first pause's reminders";
  for (const auto& n : list) {
    const sdk::LocalTime t = sdk::FromSeconds(n.fireTime);
    EXPECT_EQ(t.weekday, 4);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.minute, 0);
  }
  EXPECT_EQ(Plan(), (std::multiset<std::pair<int, int>>{{2, 12}, {2, 21}}));
}

TEST_F(NotificationManagerTest, DueNotificationIsShownOnceAndLeavesTheSchedule) {
  // At 20:00 on the last day of June only the 21:00 slot is left, which gives the test exactly one
  // notification.
  Manager(At(2026, 6, 30, 20)).Initialize();
  sdk::LocalNotifications& s = sdk::LocalNotifications::Current();
  ASSERT_EQ(s.scheduled().size(), 1u);
  std::vector<std::string> shown;
  s.onShown = [&](const sdk::ScheduledNotification& n) { shown.push_back(n.title); };
  // Deliver returns how many it showed. One minute early gives 0, the exact fire time already
  // counts as due and gives 1, and a minute later there is nothing left to repeat.
  EXPECT_EQ(s.Deliver(At(2026, 6, 30, 20, 59)), 0);
  EXPECT_EQ(s.Deliver(At(2026, 6, 30, 21, 0)), 1);
  EXPECT_EQ(s.Deliver(At(2026, 6, 30, 21, 1)), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Night shift"});
  // Reads the schedule file itself, so the removal must have been saved and not just made in
  // memory.
  EXPECT_TRUE(sdk::LocalNotifications::Read(sdk::LocalNotifications::SchedulePath(dir_)).empty());
}

TEST_F(NotificationManagerTest, TypeWithoutConfigSchedulesNothing) {
  NotificationManager& m = Manager(At(2026, 6, 1, 8));
  // The time is a day ahead, so the empty schedule cannot be put down to a moment already past.
  m.SendNotification(NotiType::STAGE_REQUIRE_12, At(2026, 6, 2, 12));
  EXPECT_TRUE(sdk::LocalNotifications::Current().scheduled().empty());
}

TEST_F(NotificationManagerTest, DueWhileRunningShowsALogLineAndAToast) {
  const int64_t start = At(2026, 6, 30, 22);  // after 21:00: nothing left this month
  NotificationManager& m = NotificationManager::Instance();
  // This clock follows engine time in whole seconds, so running frames is what makes the
  // notification due.
  m.now = [start] { return start + int64_t(engine::Time::unscaledTime()); };
  m.Initialize();  // this month is planned (nothing left after 21:00 on the 30th)
  m.SendNotification("Psst", "A host is waiting", start + 2);
  engine::LogCapture log;
  auto* go = engine::GameObject::Create("Services");
  go->AddComponent<NotificationRunner>();
  // Counting 60 frames to a second, this stops about one second before the notification is due;
  // the next 120 frames carry the clock past it.
  rt_->RunFrames(60);
  EXPECT_FALSE(log.ContainsSubstring("Notification: "));
  rt_->RunFrames(2 * 60);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Notification: Psst | A host is waiting"));
  engine::GameObject* toast = engine::GameObject::Find("NotificationToast");
  ASSERT_TRUE(toast);
  EXPECT_TRUE(toast->activeSelf());
  EXPECT_EQ(toast->transform().Find("Toast/Title")->gameObject().GetComponent<engine::Text>()->text,
            "Psst");
  // The toast is switched off after its time, not destroyed, so the pointer found above can still
  // be asked for its state.
  rt_->RunFrames(5 * 60);
  EXPECT_FALSE(toast->activeSelf());
  EXPECT_TRUE(sdk::LocalNotifications::Current().scheduled().empty());
  // Going to the background schedules the two return reminders.
  go->GetComponent<NotificationRunner>()->OnApplicationPause(true);
  EXPECT_EQ(sdk::LocalNotifications::Current().scheduled().size(), 2u);
}

}  // namespace
