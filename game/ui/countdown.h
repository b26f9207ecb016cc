#pragma once
// TimerCountDown counts a time span down on the real clock: Start reports the whole span at
// once, then once a second the span left (gap minus the time since Start, read from the
// clock it was given); once that turns negative it finishes. BaseButtonCountDown shows the
// minutes and seconds left on a label ("04:59") and puts the default text back at the end.

#include <chrono>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "engine/ui/text.h"

using DateTime = std::chrono::system_clock::time_point;
using TimeSpan = std::chrono::milliseconds;

enum class CountStatus { Begin = 0, Counting = 1, Finished = 2 };

class TimerCountDown {
 public:
  using Now = std::function<DateTime()>;
  using Step = std::function<void(TimeSpan)>;
  using Finish = std::function<void()>;

  TimerCountDown(Now now, TimeSpan gap, Step step, Finish finish);
  // Counting toward startTime + gap: the part of the gap already gone is taken off.
  TimerCountDown(Now now, TimeSpan gap, DateTime startTime, Step step, Finish finish);
  ~TimerCountDown();
  TimerCountDown(const TimerCountDown&) = delete;
  TimerCountDown& operator=(const TimerCountDown&) = delete;

  void Start();
  void Stop();
  void Dispose();
  CountStatus Status() const { return _countStatus; }

 private:
  void Tick();

  Now _now;
  Step _step;
  Finish _finish;
  TimeSpan _timeGap;
  DateTime _startTime;
  engine::Disposable _disposables;
  CountStatus _countStatus = CountStatus::Begin;
  DateTime _beginDateTime;
};

// "MM:SS" of a span (minutes may pass 99).
std::string FormatMinutesSeconds(TimeSpan span);

class BaseButtonCountDown : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> txtTime;
  DateTime _dateTimeEnd;
  std::function<void()> actionComplete;
  // The device clock; tests give their own.
  TimerCountDown::Now clock = [] { return std::chrono::system_clock::now(); };

  void CountDown(TimeSpan timeGap, const std::string& strDefault);
  virtual void OnClickButton() {}
  void OnDestroy() override;

 private:
  std::unique_ptr<TimerCountDown> _timerCountDown;
};
