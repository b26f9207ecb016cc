#pragma once
// LocalNotifications: the device's local-notification service and its desktop stand-in.
// The game registers channels, then schedules notifications with a delivery time (local
// wall-clock seconds, as from LocalClock) and cancels them by identifier. The stand-in
// keeps the schedule in <dataFolder>/notifications.json so that it survives restarts and
// `./run --notifications` can list it; when a notification falls due while the game runs
// (Deliver, called once a second by the game) it is shown as a log line
// "Notification: <title> | <body>" and handed to `onShown` (the game's toast).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sdk {

struct NotificationChannel {
  std::string id, name, description;
};

struct ScheduledNotification {
  int32_t id = 0;
  std::string title, body, group, smallIcon, largeIcon;
  int64_t fireTime = 0;  // local wall-clock seconds
  int32_t badge = -1;    // -1: none
};

class LocalNotifications {
 public:
  // The schedule file of a data folder.
  static std::string SchedulePath(const std::string& dataDir);
  // The current runtime's service (reads the schedule of its data folder on first use).
  static LocalNotifications& Current();
  explicit LocalNotifications(std::string path = "");

  void Initialize(const std::vector<NotificationChannel>& channels);
  const std::vector<NotificationChannel>& channels() const { return channels_; }
  // Returns the identifier.
  int32_t Schedule(ScheduledNotification n);
  void Cancel(int32_t id);
  void CancelAll();
  const std::vector<ScheduledNotification>& scheduled() const { return scheduled_; }
  // Shows and removes every notification due at `now`; returns how many.
  int Deliver(int64_t now);
  // Whether this launch came from tapping a notification, and clearing the shown ones.
  bool openedFromNotification = false;
  void ClearDisplayed() { displayed_.clear(); }
  const std::vector<ScheduledNotification>& displayed() const { return displayed_; }

  std::function<void(const ScheduledNotification&)> onShown;

  // The listing `./run --notifications` prints.
  static std::string Describe(const std::vector<ScheduledNotification>& list);
  static std::vector<ScheduledNotification> Read(const std::string& path);

 private:
  void Save() const;
  std::string path_;
  std::vector<NotificationChannel> channels_;
  std::vector<ScheduledNotification> scheduled_;
  std::vector<ScheduledNotification> displayed_;
  int32_t nextId_ = 1;
};

// Local wall-clock time as seconds of a naive calendar (no zone, no daylight saving), the
// scale delivery times use; and its calendar parts.
struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 Sunday
};
int64_t ToSeconds(const LocalTime& t);
LocalTime FromSeconds(int64_t seconds);
int64_t LocalNow();
int DaysInMonth(int year, int month);

}  // namespace sdk
