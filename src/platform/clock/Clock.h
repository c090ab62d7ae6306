#pragma once
// The machine's clock: time of day and date as DOS reports them, a millisecond counter of
// program time, and Delay.
//
// Two kinds of time. The real clock follows the host. The virtual clock (headless runs) starts
// at the host's time of day when the program starts and then moves only when the program
// lets time pass: Delay and the waits of an input script advance it at once, so a headless
// run never sleeps and always sees the same time line.
#include <cstdint>

namespace platform {

struct DosTime {
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct DosDate {
  std::uint16_t year = 1980, month = 1, day = 1;
  std::uint16_t day_of_week = 2;  // 0 Sunday .. 6 Saturday
};

// Switches between the real and the virtual clock; the virtual one starts from the present
// moment. Called once by the display's start (headless means virtual).
void SetVirtualClock(bool on);
bool VirtualClock();

// Milliseconds of program time since the clock module first ran; monotonic.
std::uint64_t MsNow();

// Lets ms milliseconds pass: sleeps on the real clock, advances the virtual one at once.
void Delay(unsigned ms);
// Advances the virtual clock by ms without sleeping; nothing on the real clock.
void AdvanceClock(std::uint64_t ms);

// Time of day and date of the local time zone (DOS int 21h functions 2Ch and 2Ah).
DosTime GetTime();
DosDate GetDate();

}  // namespace platform
