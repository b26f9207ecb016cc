/*
 * Plans the player's reminders and hands them to the local notification service. Initialize
 * compares the saved month and year with the clock and calls ScheduleNotification when a new month
 * has begun; OnApplicationPause replaces the pair of return reminders. Both paths go through
 * SendNotification, which looks up the texts by type and drops times already past. Channels are
 * registered before a monthly plan is made, and times are handled as local wall-clock seconds
 * taken from `now`.
 */
#include "game/services/notification_manager.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"

namespace {
engine::PreferencesStore& Prefs() { return engine::Runtime::Current().prefs(); }
constexpr int64_t kHour = 3600, kDay = 24 * kHour;
}  // namespace

// Gives the first entry of that type, or null when the data has none; callers treat null as
// "nothing to send". The pointer refers into dataList, so it must not be kept across a change of
// that list.
const NotifyData* NotificationConfig::FindByType(NotiType type) const {
  for (const NotifyData& d : dataList)
    if (d.notiType == type) return &d;
  return nullptr;
}

NotificationConfig NotificationConfig::Default() {
  NotificationConfig c;
  auto entry = [](NotiType type, std::string title, std::string content) {
    NotifyData d;
    d.channelID = "reminders";
    d.channelName = "Reminders";
    d.channelDes = "When there are hosts waiting to be taken over";
    d.title = std::move(title);
    d.content = std::move(content);
    d.group = "reminders";
    d.smallIconName = "icon_small";
    d.largeIconName = "icon_large";
    d.notiType = type;
    return d;
  };
  c.dataList = {entry(NotiType::DAILY_12_AM, "Lunch break?", "A guard is asleep at his post."),
                entry(NotiType::DAILY_9_PM, "Night shift", "The lab is dark. Time to sneak in."),
                entry(NotiType::OFFLINE_3_DAY, "We miss you", "Your parasite is getting hungry.")};
  return c;
}

// Initialize and ScheduleNotification both call this, so either may run first; `initialized` keeps
// the channels from being registered twice.
void NotificationManager::RegisterChannels() {
  if (initialized) return;
  std::vector<sdk::NotificationChannel> channels;
  for (const NotifyData& d : data.dataList)
    channels.push_back({d.channelID, d.channelName, d.channelDes});
  sdk::LocalNotifications::Current().Initialize(channels);
  initialized = true;
}

void NotificationManager::Initialize() {
  RegisterChannels();
  const int month = Prefs().GetInt(kMonthKey, 0);
  const int year = Prefs().GetInt(kYearKey, 0);
  const sdk::LocalTime t = sdk::FromSeconds(now());
  // Zero for both means nothing was saved yet. Otherwise only a later month plans again: saved
  // 12/2025 and now 1/2026 passes through the year test, while a clock set back to an earlier
  // month leaves the plan alone.
  if ((month == 0 && year == 0) || year < t.year || (year == t.year && month < t.month))
    ScheduleNotification();
  sdk::LocalNotifications& service = sdk::LocalNotifications::Current();
  if (service.openedFromNotification) service.ClearDisplayed();
}

void NotificationManager::ScheduleNotification() {
  RegisterChannels();
  // CancelAll also removes the return reminders, so their remembered ids are dropped with them.
  sdk::LocalNotifications::Current().CancelAll();
  returnReminders_.clear();
  const int64_t nowSeconds = now();
  const sdk::LocalTime t = sdk::FromSeconds(nowSeconds);
  monthNotify = t.month;
  yeahNotify = t.year;
  Prefs().SetInt(kMonthKey, monthNotify);
  Prefs().SetInt(kYearKey, yeahNotify);
  Prefs().Save();
  // Midnight of today, as the base for the fixed hours: at 15:20:10 this takes off 54000 + 1200 +
  // 10 seconds.
  const int64_t midnight = nowSeconds - t.hour * kHour - t.minute * 60 - t.second;
  // Starts with today and includes the last day. On the 30th of a 31-day month at 15:00 this asks
  // for four notices, and three remain because today's noon is past.
  for (int d = t.day; d <= sdk::DaysInMonth(t.year, t.month); ++d) {
    const int64_t day = midnight + (d - t.day) * kDay;
    SendNotification(NotiType::DAILY_12_AM, day + target12am * kHour);
    SendNotification(NotiType::DAILY_9_PM, day + target9pm * kHour);
  }
}

void NotificationManager::OnApplicationPause(bool paused) {
  if (!paused) return;
  // The reminders of an earlier pause give way to these.
  for (int32_t id : returnReminders_) CancelPendingNotificationItem(id);
  returnReminders_.clear();
  if (const NotifyData* d = data.FindByType(NotiType::OFFLINE_3_DAY)) {
    sdk::LocalNotifications& service = sdk::LocalNotifications::Current();
    // returnReminders_ lives only in memory, so reminders left by an earlier run are recognised by
    // their title and text. The ids are collected first so that nothing is cancelled while the
    // list is being walked.
    std::vector<int32_t> stale;
    for (const auto& n : service.scheduled())
      if (n.title == d->title && n.body == d->content) stale.push_back(n.id);
    for (int32_t id : stale) service.Cancel(id);
  }
  // The day counts, not the full 72 hours: a pause on Monday at 22:00 gives Thursday 12:00, 62
  // hours later, and Thursday 21:00.
  const int64_t later = now() + 3 * kDay;
  const sdk::LocalTime t = sdk::FromSeconds(later);
  const int64_t base = later - t.hour * kHour - t.minute * 60 - t.second;
  // SendNotification returns no id, so the new ones are read from the entries that the service's
  // list gained beyond this size.
  const size_t before = sdk::LocalNotifications::Current().scheduled().size();
  SendNotification(NotiType::OFFLINE_3_DAY, base + 12 * kHour);
  SendNotification(NotiType::OFFLINE_3_DAY, base + 21 * kHour);
  const auto& list = sdk::LocalNotifications::Current().scheduled();
  for (size_t i = before; i < list.size(); ++i) returnReminders_.push_back(list[i].id);
}

// A type without data is skipped silently, and an exception is logged here so that one failed
// notice does not stop the loop planning the month.
void NotificationManager::SendNotification(NotiType type, int64_t fireTime) {
  try {
    const NotifyData* d = data.FindByType(type);
    if (!d) return;
    SendNotification(d->title, d->content, fireTime, -1, false, d->channelID, d->smallIconName,
                     d->largeIconName);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Notification could not be scheduled: ") + e.what());
  }
}

void NotificationManager::SendNotification(const std::string& title, const std::string& body,
                                           int64_t deliveryTime, int badgeNumber,
                                           bool /*reschedule*/, const std::string& channel,
                                           const std::string& smallIcon,
                                           const std::string& largeIcon) {
  // A time already past would be delivered at once: leave it out.
  if (deliveryTime <= now()) return;
  sdk::ScheduledNotification n;
  n.title = title;
  n.body = body;
  n.group = channel.empty() ? "default_channel" : channel;
  n.fireTime = deliveryTime;
  n.smallIcon = smallIcon;
  n.largeIcon = largeIcon;
  // A negative number, such as the default -1, leaves the badge unset.
  if (badgeNumber >= 0) n.badge = badgeNumber;
  sdk::LocalNotifications::Current().Schedule(n);
}

void NotificationManager::CancelPendingNotificationItem(int32_t id) {
  sdk::LocalNotifications::Current().Cancel(id);
}
