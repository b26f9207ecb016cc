#pragma once
// NotificationManager: the reminders that bring the player back, as local notifications:
// two a day (12:00 and 21:00) for the rest of the calendar month, planned once a month
// ("MonthNotify"/"YeahNotify" survive restarts), and two return reminders three days after
// the game goes to the background (12:00 and 21:00 of that day). Texts, icons and channels
// come from the NotificationConfig data.
//
// Two rules keep the reminders sane: a new pause replaces the return reminders of the
// previous one (a player who switches apps ten times gets two, not twenty), and nothing
// is scheduled for a time already past (started after 21:00, today's evening notice is
// left out rather than delivered at once).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/frame/sablet_singleton.h"
#include "sdk/notifications/local_notifications.h"

enum class NotiType : int32_t {
  NONE = 0,
  DAILY_12_AM = 1,
  DAILY_9_PM = 2,
  DAILY_RW_AVAILABLE_12 = 3,
  DAILY_RW_AVAILABLE_9 = 4,
  OFFLINE_3_DAY = 5,
  STAGE_REQUIRE_12 = 6,
  STAGE_REQUIRE_9 = 7,
};

struct NotifyData {
  std::string channelID, channelName, channelDes;
  bool canShowBadge = false, canBypassDnd = false, enableLights = false, enableVibration = false;
  std::vector<int64_t> vibrationPattern;
  int32_t explicitID = 0;
  std::string title, content, group, smallIconName, largeIconName;
  NotiType notiType = NotiType::NONE;
};

struct NotificationConfig {
  std::vector<NotifyData> dataList;
  const NotifyData* FindByType(NotiType type) const;
  // The game's texts.
  static NotificationConfig Default();
};

class NotificationManager : public SabletBase::DesignPattern::Singleton<NotificationManager> {
 public:
  static constexpr const char* kMonthKey = "MonthNotify";
  static constexpr const char* kYearKey = "YeahNotify";

  NotificationConfig data = NotificationConfig::Default();
  bool initialized = false;
  std::string channelId = "default_channel";
  int monthNotify = 0, yeahNotify = 0;
  int target12am = 12, target9pm = 21;
  // Local wall-clock seconds now (tests set a fixed time).
  std::function<int64_t()> now = [] { return sdk::LocalNow(); };

  void Initialize();
  void ScheduleNotification();
  void OnApplicationPause(bool paused);
  void SendNotification(NotiType type, int64_t fireTime);
  void SendNotification(const std::string& title, const std::string& body, int64_t deliveryTime,
                        int badgeNumber = -1, bool reschedule = false,
                        const std::string& channel = "", const std::string& smallIcon = "",
                        const std::string& largeIcon = "");
  void CancelPendingNotificationItem(int32_t id);

 private:
  void RegisterChannels();
  std::vector<int32_t> returnReminders_;
};
