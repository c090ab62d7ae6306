/*
 * Pins the text of the result table, first one row at a time through TableRow, then as the whole
 * list that BuildResultLines leaves in the global ResultLines. The list tests follow one order:
 * clear the durations, enter works or load the sample, compute the schedule, build the lines and
 * read them back as a vector. Refused builds, repeated builds and a network with no works left are
 * covered as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "platform/heap/Heap.h"
#include "text/NumText.h"

// GoogleTest uses this overload to show a ShortString in a failure message; the conversion to
// UTF-8 keeps Cyrillic and frame characters readable there.
[[maybe_unused]] static void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

namespace {

using namespace app;

class ResultTableTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::InitHeap();
    net.Reset();
  }
  void TearDown() override {
    // The list is global and would outlive the test, while NothingWithoutResults expects a null
    // pointer at its start. A test that built no table leaves nothing to free.
    if (ResultLines != nullptr) util::ListFree(ResultLines);
  }
  Network net;
  void Set(int i, int j, double duration) { net.Enter(i, j).Duration = duration; }
  static std::vector<ShortString> Lines() {
    std::vector<ShortString> out;
    // List positions count from 1 and the vector from 0, so position 1 becomes lines[0].
    for (std::int32_t pos = 1; pos <= util::ListCount(ResultLines); ++pos)
      out.push_back(util::ListGetStr(ResultLines, pos));
    return out;
  }
};

// Right-aligned in a field, as the table lays numbers out.
std::string Field(const std::string& s, int width) {
  // The comparison comes before the subtraction because size() is unsigned: a text wider than the
  // field would otherwise wrap to a huge padding. Such a text is returned unpadded.
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, ' ') + s;
}

// A row is the number texts of its values between the frame's bars, whatever the values: whole
// and fractional, negative, halves, the absent value, past 10^12, and too wide for a line.
TEST_F(ResultTableTest, ARowIsTheNumberTextsOfItsValues) {
  const double values[] = {0,       7,        -3,        0.5,         2.5,       -2.5,     1234567.75,
                           1e11 + 1, 999999999999, 1e12,   -1e12 + 1,   3e15,      1e30,     -4.4e37,
                           6.5432109876E18, 1.1 + 2.2, 1e-9, 65535.4999};
  const std::size_t n = std::size(values);
  // With 18 values this makes 72 rows. The first 18 repeat one value in all seven fields; later
  // ones step by 5 through the list, so row 18 has values[0] as duration and values[5], -2.5, as
  // workers.
  for (std::size_t i = 0; i < 4 * n; ++i) {
    Work w;
    // Event numbers outgrow their field of 3 as i rises: the last row, i = 71, has start 2627 and
    // end 64681.
    w.Start = static_cast<std::int32_t>(i * 37 % 1'000'000);
    w.End = static_cast<std::int32_t>(i * 911 % 1'000'000);
    Real* fields[] = {&w.Duration, &w.Workers, &w.EarlyStart, &w.EarlyFinish, &w.LateStart, &w.LateFinish, &w.TotalFloat};
    for (std::size_t k = 0; k < std::size(fields); ++k)
      *fields[k] = i < n ? Real(values[i]) : Real(values[(i + 5 * k) % n]);
    // Has to follow the loop, which would overwrite it; only row 36 gets the absent duration.
    if (i == 2 * n) w.Duration = text::NoValue;
    Network one;
    // One common time for a million events, so that FreeFloat finds an entry for whatever End the
    // row has.
    one.EventTimes.assign(1'000'000, Real(values[(i + 3) % n]));
    using text::FixStr;
    using text::NumStr;
    const ShortString want = "║"_s + NumStr(w.Start, 3) + "│" + NumStr(w.End, 3) + "│" + FixStr(w.Duration, 10, 0) +
                             "│" + FixStr(w.Workers, 9, 0) + "│" + FixStr(w.EarlyStart, 11, 0) + "│" +
                             FixStr(w.EarlyFinish, 11, 0) + "│" + FixStr(w.LateStart, 11, 0) + "│" +
                             FixStr(w.LateFinish, 11, 0) + "│" + FixStr(w.TotalFloat, 9, 0) + "│" +
                             FixStr(one.FreeFloat(w), 9, 0) + "║";
    EXPECT_EQ(TableRow(one, w), want) << i;
  }
}

TEST_F(ResultTableTest, SampleTableShape) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  ASSERT_TRUE(BuildResultLines(net));
  std::vector<ShortString> lines = Lines();
  // One title, four heading lines, 15 works and the bottom border make 21, so the rows are
  // lines[5] to lines[19].
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "                    Расчет параметров сетевого графика"_s);
  // Starts at 1 because the title is not padded to the table's width.
  for (std::size_t k = 1; k < lines.size(); ++k)
    EXPECT_EQ(lines[k].Length(), kTableWidth) << k;
  // The first row: 0, 1, 7, 10, 0, 7, 5, 12, 5, 0 in fields of 3, 3, 10, 9, 11, 11, 11, 11, 9, 9.
  std::string row = "║" + Field("0", 3) + "│" + Field("1", 3) + "│" + Field("7", 10) + "│" + Field("10", 9) +
                    "│" + Field("0", 11) + "│" + Field("7", 11) + "│" + Field("5", 11) + "│" +
                    Field("12", 11) + "│" + Field("5", 9) + "│" + Field("0", 9) + "║";
  EXPECT_EQ(lines[5], ShortString(row.c_str()));
  // The corner character takes three bytes in UTF-8, hence the substring of 3.
  EXPECT_EQ(lines[20].ToUtf8().substr(0, 3), "╚");
}

TEST_F(ResultTableTest, NothingWithoutResults) {
  EXPECT_FALSE(BuildResultLines(net));
  EXPECT_EQ(ResultLines, nullptr);
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  ASSERT_TRUE(BuildResultLines(net));
  util::LinkList* first = ResultLines;
  net.ClearDurations();  // entry begins: no results
  // A refused build leaves the earlier table in place, with the same list head and its 21 lines.
  EXPECT_FALSE(BuildResultLines(net));
  EXPECT_EQ(ResultLines, first);
  EXPECT_EQ(util::ListCount(ResultLines), 21);  // untouched
}

TEST_F(ResultTableTest, RebuildingReusesTheListAndReleasesOldLines) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  ASSERT_TRUE(BuildResultLines(net));
  util::LinkList* first = ResultLines;
  // The second build makes the same lines from the same network, so free memory must come out
  // equal; old lines left unreleased would lower it.
  std::uint32_t free_after_first = platform::MemAvail();
  ASSERT_TRUE(BuildResultLines(net));
  EXPECT_EQ(ResultLines, first);
  EXPECT_EQ(util::ListCount(ResultLines), 21);
  EXPECT_EQ(platform::MemAvail(), free_after_first);
}

TEST_F(ResultTableTest, EmptyNetworkAfterAComputationGivesFrameOnly) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  net.ClearDurations();
  // Succeeds without a single work because clearing the durations keeps the event count of 9 from
  // the sample.
  ASSERT_TRUE(ComputeSchedule(net));
  ASSERT_TRUE(BuildResultLines(net));
  std::vector<ShortString> lines = Lines();
  // The title, four heading lines and the bottom border, with no row between them.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].ToUtf8().substr(0, 3), "╚");
}

TEST_F(ResultTableTest, WorksBeyondTheFinalEventHaveNoRow) {
  net.ClearDurations();
  Set(0, 1, 2.0);
  Set(0, 3, 4.0);  // n is 1: end event 3 is beyond it
  ASSERT_TRUE(ComputeSchedule(net));
  ASSERT_TRUE(BuildResultLines(net));
  // The six lines of the empty table plus the row of 0-1.
  EXPECT_EQ(Lines().size(), 7u);
}

TEST_F(ResultTableTest, NegativeAndFractionalValuesAreRounded) {
  net.ClearDurations();
  Set(0, 1, 7.0);
  Set(1, 3, 2.0);  // TE -1: late finish -1, late start -8, total float -8
  // Half a worker more than 2 shows as 3 in a field without decimals.
  net.Enter(0, 1).Workers = 2.5;
  ASSERT_TRUE(ComputeSchedule(net));
  ShortString row = TableRow(net, *net.Find(0, 1));
  EXPECT_EQ(row.Length(), kTableWidth);
  std::string expect = "║" + Field("0", 3) + "│" + Field("1", 3) + "│" + Field("7", 10) + "│" +
                       Field("3", 9) + "│" + Field("0", 11) + "│" + Field("7", 11) + "│" + Field("-8", 11) +
                       "│" + Field("-1", 11) + "│" + Field("-8", 9) + "│" + Field("0", 9) + "║";
  EXPECT_EQ(row, ShortString(expect.c_str()));
}

TEST_F(ResultTableTest, AbsentValueShowsTheDash) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  // Set after the computation, since the row is formatted straight from the stored work.
  net.Enter(0, 1).Workers = text::NoValue;
  std::string row = TableRow(net, *net.Find(0, 1)).ToUtf8();
  // The workers field is 9 wide and the dash stands in its middle, with four blanks on each side.
  EXPECT_NE(row.find("│    -    │"), std::string::npos) << row;
}

}  // namespace
