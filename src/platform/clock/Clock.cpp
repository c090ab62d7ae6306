/*
 * Supplies program time in milliseconds, delays, and the local date and time from either the real
 * clocks or a virtual one that moves only when Delay or AdvanceClock adds to it. Both modes share
 * one state record, and SetVirtualClock carries the program time across a switch so that MsNow
 * continues from its last value.
 */
#include "platform/clock/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

namespace {
using SteadyClock = std::chrono::steady_clock;

struct ClockState {
  SteadyClock::time_point start = SteadyClock::now();
  bool is_virtual = false;
  // Virtual mode: wall-clock moment the virtual clock began, and the program time then.
  std::time_t virtual_epoch = 0;
  std::uint64_t virtual_ms = 0;
};

// Built on the first call, so program time counts from the first use of the clock.
ClockState& State() {
  static ClockState state;
  return state;
}

std::uint64_t RealMs() {
  auto d = SteadyClock::now() - State().start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The present moment as seconds since the epoch plus milliseconds within the second.
void Now(std::time_t& seconds, int& ms) {
  ClockState& s = State();
  if (s.is_virtual) {
    seconds = s.virtual_epoch + static_cast<std::time_t>(s.virtual_ms / 1000);
    ms = static_cast<int>(s.virtual_ms % 1000);
    return;
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto total = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  seconds = static_cast<std::time_t>(total / 1000);
  ms = static_cast<int>(total % 1000);
}

std::tm Local(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

void SetVirtualClock(bool on) {
  ClockState& s = State();
  // Repeating the current mode must change nothing: a second switch to real time would otherwise
  // reset the start from an outdated virtual_ms.
  if (on == s.is_virtual) return;
  if (on) {
    s.virtual_epoch = std::time(nullptr);
    s.virtual_ms = RealMs();
  } else {
    // Real time goes on from here; the program time must not jump backwards.
    s.start = SteadyClock::now() - std::chrono::milliseconds(s.virtual_ms);
  }
  s.is_virtual = on;
}

bool VirtualClock() {
  return State().is_virtual;
}

std::uint64_t MsNow() {
  return State().is_virtual ? State().virtual_ms : RealMs();
}

// In virtual mode the call returns at once and the waiting shows only as added time.
void Delay(unsigned ms) {
  if (State().is_virtual) {
    State().virtual_ms += ms;
    return;
  }
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void AdvanceClock(std::uint64_t ms) {
  if (State().is_virtual) State().virtual_ms += ms;
}

DosTime GetTime() {
  std::time_t t;
  int ms;
  Now(t, ms);
  std::tm tm = Local(t);
  DosTime d;
  d.hour = static_cast<std::uint16_t>(tm.tm_hour);
  d.minute = static_cast<std::uint16_t>(tm.tm_min);
  // A leap second, reported as 60, is held at 59.
  d.second = static_cast<std::uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  // Truncates: 987 ms gives 98 hundredths.
  d.hundredths = static_cast<std::uint16_t>(ms / 10);
  return d;
}

DosDate GetDate() {
  std::time_t t;
  int ms;
  Now(t, ms);
  std::tm tm = Local(t);
  DosDate d;
  d.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  d.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  d.day = static_cast<std::uint16_t>(tm.tm_mday);
  d.day_of_week = static_cast<std::uint16_t>(tm.tm_wday);
  return d;
}

}  // namespace platform
