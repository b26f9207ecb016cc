/*
 * Keeps a list of notifications waiting for their time and mirrors it to a JSON file. The file is
 * read once at construction; after that the list in memory leads and is written back whole after
 * scheduling, cancelling or delivery. Deliver moves due entries to the displayed list, which is
 * not saved. The time helpers below treat local wall-clock time as if it were UTC, which gives
 * plain seconds that can be compared and taken apart without a time zone.
 */
#include "sdk/notifications/local_notifications.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace sdk {

namespace {
struct Holder {
  std::unique_ptr<LocalNotifications> service;
};
}  // namespace

std::string LocalNotifications::SchedulePath(const std::string& dataDir) {
  return dataDir + "/notifications.json";
}

LocalNotifications& LocalNotifications::Current() {
  Holder& h = engine::Runtime::Current().Global<Holder>();
  if (!h.service)
    h.service =
        std::make_unique<LocalNotifications>(SchedulePath(engine::Runtime::Current().dataDir()));
  return *h.service;
}

LocalNotifications::LocalNotifications(std::string path) : path_(std::move(path)) {
  // Without a path the service works in memory alone; Save makes the same test.
  if (path_.empty()) return;
  scheduled_ = Read(path_);
  // Numbering goes on above the highest stored identifier: with 3 and 7 in the file, the next is
  // 8.
  for (const auto& n : scheduled_) nextId_ = std::max(nextId_, n.id + 1);
}

std::vector<ScheduledNotification> LocalNotifications::Read(const std::string& path) {
  std::vector<ScheduledNotification> out;
  std::ifstream in(path);
  // A missing file is the normal first start and gives an empty schedule with no warning.
  if (!in) return out;
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    // Throws when the key is absent; a field of the wrong type throws below as well, while an
    // absent field takes its default.
    for (const auto& e : j.at("scheduled")) {
      ScheduledNotification n;
      n.id = e.value("id", 0);
      n.title = e.value("title", "");
      n.body = e.value("body", "");
      n.group = e.value("group", "");
      n.smallIcon = e.value("smallIcon", "");
      n.largeIcon = e.value("largeIcon", "");
      n.fireTime = e.value("fireTime", int64_t(0));
      n.badge = e.value("badge", -1);
      out.push_back(n);
    }
  } catch (const std::exception& e) {
    engine::Log::Warning("Notifications: " + path + " cannot be read (" + e.what() +
                         "); starting with an empty schedule");
    // Entries read before the error are dropped too, so a schedule is taken whole or not at all.
    out.clear();
  }
  return out;
}

void LocalNotifications::Save() const {
  if (path_.empty()) return;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& n : scheduled_)
    list.push_back({{"id", n.id},
                    {"title", n.title},
                    {"body", n.body},
                    {"group", n.group},
                    {"smallIcon", n.smallIcon},
                    {"largeIcon", n.largeIcon},
                    {"fireTime", n.fireTime},
                    {"badge", n.badge}});
  // Written beside the real file and renamed over it, so a reader does not meet a half-written
  // schedule. The inner block closes the stream before the rename.
  const std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << nlohmann::json{{"scheduled", list}}.dump(1) << "\n";
    if (!out) {
      engine::Log::Error("Notifications: cannot write " + tmp);
      return;
    }
  }
  std::rename(tmp.c_str(), path_.c_str());
}

void LocalNotifications::Initialize(const std::vector<NotificationChannel>& channels) {
  channels_ = channels;
}

int32_t LocalNotifications::Schedule(ScheduledNotification n) {
  // An identifier set by the caller is overwritten.
  n.id = nextId_++;
  scheduled_.push_back(n);
  Save();
  return n.id;
}

void LocalNotifications::Cancel(int32_t id) {
  std::erase_if(scheduled_, [id](const ScheduledNotification& n) { return n.id == id; });
  Save();
}

void LocalNotifications::CancelAll() {
  scheduled_.clear();
  Save();
}

int LocalNotifications::Deliver(int64_t now) {
  std::vector<ScheduledNotification> due;
  std::erase_if(scheduled_, [&](const ScheduledNotification& n) {
    // An entry is due from its exact second on: at now = 100, a fire time of 100 is delivered and
    // 101 stays.
    if (n.fireTime > now) return false;
    due.push_back(n);
    return true;
  });
  if (due.empty()) return 0;
  // The due entries leave the list and the file before they are shown, so onShown may schedule or
  // cancel without disturbing this loop.
  Save();
  for (const auto& n : due) {
    engine::Log::Info("Notification: " + n.title + " | " + n.body);
    displayed_.push_back(n);
    if (onShown) onShown(n);
  }
  return int(due.size());
}

std::string LocalNotifications::Describe(const std::vector<ScheduledNotification>& list) {
  // Sorts a copy, as the caller's list keeps its order of scheduling.
  std::vector<ScheduledNotification> sorted = list;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.fireTime < b.fireTime; });
  std::ostringstream out;
  out << sorted.size() << " scheduled notification(s)\n";
  for (const auto& n : sorted) {
    const LocalTime t = FromSeconds(n.fireTime);
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    out << when << "  #" << n.id << "  [" << n.group << "] " << n.title << " | " << n.body << "\n";
  }
  return out.str();
}

// The weekday is ignored, and timegm carries over parts out of range: 32 January becomes 1
// February. 1970-01-02 00:00 gives 86400.
int64_t ToSeconds(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return int64_t(timegm(&tm));
}

LocalTime FromSeconds(int64_t seconds) {
  const time_t s = time_t(seconds);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

int64_t LocalNow() {
  const time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Reading local parts back as UTC shifts the clock by the zone's offset: in a zone two hours
  // ahead of UTC the result is 7200 more than std::time. It jumps when daylight saving changes.
  return int64_t(timegm(&tm));
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000, but
// 28 in 1900.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace sdk
