// The checks work entry makes on the numbers typed, and its echo line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/WorkEntry.h"

namespace {

using app::CheckEndEvent;
using app::CheckStartEvent;
using app::EventAnswer;

struct EventCase {
  std::int32_t typed;
  EventAnswer start, end;
};

// An event number is held in a byte: 256 and -256 would become 0, 274 would become 18; none
// of them may turn into an event.
const EventCase kEventCases[] = {
    {0, EventAnswer::Accept, EventAnswer::Accept},
    {1, EventAnswer::Accept, EventAnswer::Accept},
    {16, EventAnswer::Accept, EventAnswer::Accept},
    {17, EventAnswer::Refuse, EventAnswer::Accept},
    {18, EventAnswer::Refuse, EventAnswer::Accept},
    {19, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {25, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {255, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {256, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {274, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {-1, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {-256, EventAnswer::EndEntry, EventAnswer::EndEntry},
    {std::numeric_limits<std::int32_t>::max(), EventAnswer::EndEntry, EventAnswer::EndEntry},
    {std::numeric_limits<std::int32_t>::min(), EventAnswer::EndEntry, EventAnswer::EndEntry},
};

TEST(WorkEntry, EventNumbersOutsideTheStorageNeverBecomeEvents) {
  for (const EventCase& c : kEventCases) {
    EXPECT_EQ(CheckStartEvent(c.typed), c.start) << c.typed;
    EXPECT_EQ(CheckEndEvent(c.typed), c.end) << c.typed;
  }
}

TEST(WorkEntry, TheSettingRaisesTheLastEventAndNothingElse) {
  struct Case {
    const char* setting;
    std::int32_t typed;
    EventAnswer start, end;
  };
  const Case cases[] = {
      {"1000", 999, EventAnswer::Accept, EventAnswer::Accept},
      {"1000", 1000, EventAnswer::Refuse, EventAnswer::Accept},
      {"1000", 1001, EventAnswer::EndEntry, EventAnswer::EndEntry},
      // Below the default, not a number, or beyond the files' limit: the default, or that limit.
      {"10", 17, EventAnswer::Refuse, EventAnswer::Accept},
      {"many", 19, EventAnswer::EndEntry, EventAnswer::EndEntry},
      {"99999999", 999999, EventAnswer::Refuse, EventAnswer::Accept},
      {"99999999", 1000000, EventAnswer::EndEntry, EventAnswer::EndEntry},
  };
  for (const Case& c : cases) {
    setenv("PLOTIX_ENTRY_EVENTS", c.setting, 1);
    EXPECT_EQ(CheckStartEvent(c.typed), c.start) << c.setting << " " << c.typed;
    EXPECT_EQ(CheckEndEvent(c.typed), c.end) << c.setting << " " << c.typed;
  }
  unsetenv("PLOTIX_ENTRY_EVENTS");
  EXPECT_EQ(CheckEndEvent(19), EventAnswer::EndEntry);
}

struct EchoCase {
  std::uint8_t start, end;
  double duration, workers;
  const char* line;
};

TEST(WorkEntry, EchoLineLayout) {
  const EchoCase cases[] = {
      {3, 6, 2.5, 4, "       3       6       2.50        4.00"},
      {0, 1, 7, 10, "       0       1       7.00       10.00"},
      {16, 18, -3.25, 0, "      16      18      -3.25        0.00"},
      // Wider than its field: the number is written whole and pushes the rest right.
      {2, 3, 123456.75, 1234567, "       2       3   123456.75    1234567.00"},
  };
  for (const EchoCase& c : cases)
    EXPECT_EQ(app::EchoLine(c.start, c.end, c.duration, c.workers).ToUtf8(), std::string(c.line)) << c.line;
}

}  // namespace
