/*
 * Counts a span down by comparing clock readings rather than adding up ticks, so a late tick does
 * not shift the end. TimerCountDown calls its step and finish callbacks from Start and from a
 * one-second interval; BaseButtonCountDown owns one such timer, replaces it on each CountDown and
 * writes the results to its label.
 */
#include "game/ui/countdown.h"

#include <cstdio>
#include <memory>

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"

ENGINE_REGISTER_COMPONENT(BaseButtonCountDown) {
  t.Field("txtTime", &BaseButtonCountDown::txtTime);
  t.Method("OnClickButton", &BaseButtonCountDown::OnClickButton);
}

TimerCountDown::TimerCountDown(Now now, TimeSpan gap, Step step, Finish finish)
    : _now(std::move(now)), _step(std::move(step)), _finish(std::move(finish)), _timeGap(gap) {}

TimerCountDown::TimerCountDown(Now now, TimeSpan gap, DateTime startTime, Step step, Finish finish)
    : TimerCountDown(std::move(now), gap, std::move(step), std::move(finish)) {
  _startTime = startTime;
  // Reads _now, not now, which the delegated constructor has already moved from. A 10 minute gap
  // begun 4 minutes ago leaves 6; one already past goes negative and Start finishes at once.
  _timeGap = gap - std::chrono::duration_cast<TimeSpan>(_now() - startTime);
}

// The interval has no owner object and captures this, so it must stop with the timer.
TimerCountDown::~TimerCountDown() { Dispose(); }

void TimerCountDown::Start() {
  _countStatus = CountStatus::Counting;
  if (_timeGap.count() < 0) {
    _countStatus = CountStatus::Finished;
    if (_finish) _finish();
    return;
  }
  _beginDateTime = _now();
  if (_step) _step(_timeGap);
  _disposables.Dispose();
  _disposables = engine::Runtime::Current().timers().Interval(
      nullptr, 1.0f, [this] { Tick(); }, engine::Clock::Real);
}

void TimerCountDown::Tick() {
  const TimeSpan remaining =
      _timeGap - std::chrono::duration_cast<TimeSpan>(_now() - _beginDateTime);
  // Zero still counts as time left: a 3 s span read at exactly 3 s reports 0, and the first
  // reading after that finishes.
  if (remaining.count() >= 0) {
    if (_step) _step(remaining);
    return;
  }
  _countStatus = CountStatus::Finished;
  _disposables.Dispose();
  // The finish may start a new count that replaces this timer: run a copy, touch nothing after.
  if (Finish finish = _finish) finish();
}

void TimerCountDown::Stop() { _disposables.Dispose(); }
void TimerCountDown::Dispose() { _disposables.Dispose(); }

std::string FormatMinutesSeconds(TimeSpan span) {
  const long long total = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", total / 60, total % 60);
  return buf;
}

void BaseButtonCountDown::CountDown(TimeSpan timeGap, const std::string& strDefault) {
  if (_timerCountDown) _timerCountDown->Stop();
  if (txtTime) txtTime->text = strDefault;
  _dateTimeEnd = clock() + timeGap;
  _timerCountDown = std::make_unique<TimerCountDown>(
      clock, timeGap,
      [this](TimeSpan left) {
        if (txtTime) txtTime->text = FormatMinutesSeconds(left);
      },
      [this, strDefault] {
        // The label is reset first, so actionComplete can put its own text there.
        if (txtTime) txtTime->text = strDefault;
        if (actionComplete) actionComplete();
      });
  _timerCountDown->Start();
}

void BaseButtonCountDown::OnDestroy() {
  if (_timerCountDown) _timerCountDown->Stop();
}
