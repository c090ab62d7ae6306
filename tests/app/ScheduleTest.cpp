/*
 * Checks ComputeSchedule on small networks whose times can be worked out by hand. Works are
 * entered into a Network, the computation fills in their early and late times and floats, and the
 * tests read them back through short accessors. Two rules explain many of the expected numbers:
 * the final event is the highest starting event plus one, and a time that no step computes reads
 * as the reset value -1. The event count lives in the network and survives a new entry, so the
 * order of entries on one network matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/Network.h"
#include "app/Schedule.h"

namespace {

using namespace app;

// Each accessor takes a work by its start and end event and converts the stored Real to double for
// comparison.
class ScheduleTest : public testing::Test {
 protected:
  Network net;
  // As work entry leaves the network: cleared, then the works typed.
  void Enter(std::initializer_list<std::array<double, 3>> works) {
    // Clears the works but not the event count, so a second call on the same network acts as a new
    // entry in a running program.
    net.ClearDurations();
    for (const auto& w : works) {
      // Event numbers travel as doubles beside the duration; integers of this size are exact in a
      // double, so the cast loses nothing.
      Work& work = net.Enter(static_cast<int>(w[0]), static_cast<int>(w[1]));
      work.Duration = w[2];
      work.Workers = 1.0;
    }
  }
  const Work& At(int i, int j) const {
    const Work* w = net.Find(i, j);
    EXPECT_NE(w, nullptr) << i << "-" << j;
    // A missing work fails the expectation above but does not stop the test, so a reference that
    // stays valid is still needed. Being static, this object outlives the call.
    static const Work none;
    return w == nullptr ? none : *w;
  }
  // Row i of the early starts holds the early time of event i in every column.
  double ES(int i, int j) const { return i == j ? net.EventTime(i).ToDouble() : At(i, j).EarlyStart.ToDouble(); }
  double EF(int i, int j) const { return At(i, j).EarlyFinish.ToDouble(); }
  double LS(int i, int j) const { return At(i, j).LateStart.ToDouble(); }
  double LF(int i, int j) const { return At(i, j).LateFinish.ToDouble(); }
  double TF(int i, int j) const { return At(i, j).TotalFloat.ToDouble(); }
  bool HasWork(int i, int j) const {
    const Work* w = net.Find(i, j);
    // Finding a record is not enough: its duration may be the mark for no work, which
    // Network::HasWork tests.
    return w != nullptr && Network::HasWork(*w);
  }
};

TEST_F(ScheduleTest, SampleNetworkGivesTheWorkedExample) {
  struct Row {
    int i, j;
    double d, es, ef, ls, lf, tf, ff;
  };
  // The worked example, value for value.
  const Row rows[] = {
      {0, 1, 7, 0, 7, 5, 12, 5, 0},    {0, 2, 4, 0, 4, 0, 4, 0, 0},     {0, 4, 2, 0, 2, 11, 13, 11, 11},
      {1, 5, 3, 7, 10, 12, 15, 5, 5},  {2, 3, 6, 4, 10, 4, 10, 0, 0},   {3, 4, 3, 10, 13, 10, 13, 0, 0},
      {3, 6, 3, 10, 13, 15, 18, 5, 1}, {3, 7, 2, 10, 12, 17, 19, 7, 0}, {4, 5, 2, 13, 15, 13, 15, 0, 0},
      {4, 6, 1, 13, 14, 17, 18, 4, 0}, {4, 8, 1, 13, 14, 16, 17, 3, 3}, {5, 8, 2, 15, 17, 15, 17, 0, 0},
      {6, 9, 4, 14, 18, 18, 22, 4, 4}, {7, 9, 3, 12, 15, 19, 22, 7, 7}, {8, 9, 5, 17, 22, 17, 22, 0, 0},
  };
  net.ClearDurations();
  net.LoadSampleNetwork();
  EXPECT_TRUE(net.ResultsValid);
  // Loading the sample already sets the flag, so it is lowered here to prove that ComputeSchedule
  // raises it.
  net.ResultsValid = false;
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_TRUE(net.ResultsValid);
  // The highest starting event is 8, in work 8-9, which makes 9 the final event.
  EXPECT_EQ(net.EventCount, 9);
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 22);
  int works = 0;
  for (int i = 0; i < kEventRows; ++i)
    for (int j = 1; j < kEventColumns; ++j)
      works += HasWork(i, j);
  EXPECT_EQ(works, 15);
  EXPECT_EQ(net.TableOrder.size(), 15u);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.i << "-" << r.j);
    ASSERT_TRUE(HasWork(r.i, r.j));
    EXPECT_EQ(At(r.i, r.j).Duration.ToDouble(), r.d);
    EXPECT_EQ(ES(r.i, r.j), r.es);
    EXPECT_EQ(EF(r.i, r.j), r.ef);
    EXPECT_EQ(LS(r.i, r.j), r.ls);
    EXPECT_EQ(LF(r.i, r.j), r.lf);
    EXPECT_EQ(TF(r.i, r.j), r.tf);
    // Free float worked out independently of FreeFloat: the end event's early time less the work's
    // early start and duration. For 3-6 that is 14 - 10 - 3 = 1.
    EXPECT_EQ(ES(r.j, r.j) - ES(r.i, r.j) - r.d, r.ff);
    EXPECT_EQ(net.FreeFloat(At(r.i, r.j)).ToDouble(), r.ff);
  }
}

TEST_F(ScheduleTest, CriticalChainOfTheSample) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  std::vector<std::pair<int, int>> critical;
  // TableOrder holds indices into Works(), sorted by start and then end event, so the chain comes
  // out in order. Its durations 4 + 6 + 3 + 2 + 2 + 5 add up to the project's 22.
  for (std::uint32_t k : net.TableOrder)
    if (net.Works()[k].TotalFloat.IsZero()) critical.emplace_back(net.Works()[k].Start, net.Works()[k].End);
  EXPECT_EQ(critical, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 8}, {8, 9}}));
}

TEST_F(ScheduleTest, OnlyWorksFromEventZeroSkipTheBackwardPass) {
  Enter({{0, 1, 5}, {0, 2, 3}, {0, 5, 1}});
  ASSERT_TRUE(ComputeSchedule(net));
  // All works start at event 0, so the final event is 1 and there is no event between them for the
  // backward pass to visit. Work 0-1 takes its late finish directly from the project duration of
  // 5.
  EXPECT_EQ(net.EventCount, 1);
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 5);
  EXPECT_EQ(ES(0, 1), 0);
  EXPECT_EQ(EF(0, 1), 5);
  EXPECT_EQ(LF(0, 1), 5);
  EXPECT_EQ(LS(0, 1), 0);
  EXPECT_EQ(TF(0, 1), 0);
  // 0-2 lies beyond the final event: never computed.
  EXPECT_EQ(EF(0, 2), 0);
  EXPECT_EQ(LF(0, 2), 0);
}

TEST_F(ScheduleTest, NoWorkEndsAtTheFinalEvent) {
  Enter({{0, 1, 7}, {1, 3, 2}});
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 2);
  // The final event is 2, but 1-3 runs past it and nothing ends there, so the project duration
  // stays at the reset value. Work 0-1 then gets late finish -1, and both its late start and its
  // total float are -1 - 7 = -8.
  EXPECT_EQ(net.ProjectDuration.ToDouble(), -1);
  EXPECT_EQ(LF(0, 1), -1);
  EXPECT_EQ(LS(0, 1), -8);
  EXPECT_EQ(TF(0, 1), -8);
}

TEST_F(ScheduleTest, WorkAgainstTheNumberingReadsResetValues) {
  Enter({{0, 1, 3}, {0, 2, 1}, {2, 1, 4}, {1, 3, 2}});
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 3);
  EXPECT_EQ(ES(1, 1), 3);  // -1 + 4 read for 2-1 does not exceed 3
  EXPECT_EQ(ES(3, 3), 5);
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 5);
  // The backward pass handles event 2 before event 1, when 2-1 still has the reset late finish -1.
  // Event 2 therefore gets -1 - 4 = -5, and the late start of 0-2 is -5 - 1 = -6.
  EXPECT_EQ(LF(0, 2), -5);
  EXPECT_EQ(LS(0, 2), -6);
  EXPECT_EQ(LF(0, 1), 3);
  EXPECT_EQ(LF(2, 1), 3);
}

TEST_F(ScheduleTest, EqualEarlyFinishesGiveTheCommonValue) {
  Enter({{0, 1, 2}, {0, 2, 3}, {1, 3, 4}, {2, 3, 3}, {3, 4, 1}});
  ASSERT_TRUE(ComputeSchedule(net));
  // Both paths reach event 3 at the same time, 2 + 4 and 3 + 3, so neither work into it has float.
  EXPECT_EQ(ES(3, 3), 6);
  EXPECT_EQ(ES(3, 4), 6);
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 7);
  EXPECT_EQ(TF(1, 3), 0);
  EXPECT_EQ(TF(2, 3), 0);
}

TEST_F(ScheduleTest, EmptyEntryKeepsTheEarlierEventCount) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule(net));
  Enter({});
  net.ResultsValid = false;
  EXPECT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 9);
  // No work ends at the remembered final event 9, so the duration is the reset value, yet the
  // computation counts as successful.
  EXPECT_EQ(net.ProjectDuration.ToDouble(), -1);
  EXPECT_TRUE(net.ResultsValid);
  EXPECT_TRUE(net.TableOrder.empty());
}

TEST_F(ScheduleTest, EmptyEntryAtProgramStartComputesNothing) {
  Enter({});
  // Unlike the test above, no earlier computation has left an event count, and a count of 0 is
  // refused.
  EXPECT_FALSE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 0);
  EXPECT_FALSE(net.ResultsValid);
}

TEST_F(ScheduleTest, WorkEndingAtEventZeroChangesNothing) {
  net.ClearDurations();
  net.LoadSampleNetwork();
  net.Enter(5, 0).Duration = 100;
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 9);
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 22);
  EXPECT_EQ(At(5, 0).Duration.ToDouble(), 100);  // still stored
  // The computation takes end events from 1 on, so 5-0 gets no row; its start 5 is below 8 and
  // does not move the final event either.
  EXPECT_EQ(net.TableOrder.size(), 15u);
  EXPECT_EQ(LF(5, 8), 17);
}

TEST_F(ScheduleTest, AWorkFromEventSeventeenFitsTheFinalRow) {
  // The final event is 18; its early time needs the spare row of EarlyStart.
  Enter({{0, 17, 4}, {17, 18, 3}});
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 18);
  // No work starts at event 18, so this reads the event's own time: 4 + 3 = 7.
  EXPECT_EQ(ES(18, 18), 7);
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 7);
  EXPECT_EQ(TF(0, 17), 0);
}

TEST_F(ScheduleTest, ANewNetworkHasNoWorkAndNoEvent) {
  EXPECT_FALSE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 0);
}

TEST_F(ScheduleTest, TimesHaveTheDecimalsOfTheDurations) {
  // In binary 0.1 + 0.2 is not 0.3; rounded to one decimal it is, and so are the passes back.
  Enter({{0, 1, 0.1}, {1, 2, 0.2}});
  ASSERT_TRUE(ComputeSchedule(net));
  // The expected value goes through Real too, so that both sides carry the same rounding; a plain
  // double 0.3 could differ in its last digits.
  EXPECT_EQ(EF(1, 2), Real(0.3).ToDouble());
  EXPECT_EQ(net.ProjectDuration.Bytes(), Real(0.3).Bytes());
  EXPECT_EQ(LS(0, 1), 0);
  EXPECT_TRUE(At(0, 1).TotalFloat.IsZero());

  // The chain of 1.1, 2.2 and 3.3 is critical all through, with float exactly 0.
  Enter({{0, 1, 1.1}, {1, 2, 2.2}, {2, 3, 3.3}});
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.ProjectDuration.Bytes(), Real(6.6).Bytes());
  for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}}) {
    EXPECT_TRUE(At(i, j).TotalFloat.IsZero()) << i << "-" << j;
    EXPECT_TRUE(net.FreeFloat(At(i, j)).IsZero()) << i << "-" << j;
  }
  // Enter gives each work one worker, so the labour equals the duration.
  EXPECT_EQ(net.Labour(At(2, 3)).Bytes(), Real(3.3).Bytes());
}

// A result of -1 means that no usable number of decimals was found, as for 1e-20, and
// RoundDecimals then returns its value unchanged.
TEST_F(ScheduleTest, DecimalsOfADuration) {
  const struct {
    double value;
    int decimals;
  } cases[] = {{0, 0}, {22, 0}, {2.5, 1}, {0.25, 2}, {1.1, 1}, {3.3, 1}, {-8, 0}, {0.125, 3}, {1e20, 0}, {1e-20, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(DecimalsOf(Real(c.value)), c.decimals) << c.value;
  EXPECT_EQ(RoundDecimals(Real(1.1) + Real(2.2), 1).Bytes(), Real(3.3).Bytes());
  EXPECT_EQ(RoundDecimals(Real(2.5), -1).Bytes(), Real(2.5).Bytes());
}

TEST_F(ScheduleTest, AnyEventNumbersAndAPairEnteredTwice) {
  // Far beyond the interactive storage; the pair given again keeps its place and takes the
  // new values.
  Enter({{0, 500000, 4}, {500000, 999999, 3}, {0, 999999, 1}, {0, 500000, 5}});
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.EventCount, 500001);
  // Four entries but three distinct pairs; the repeated 0-500000 stays first and its duration goes
  // from 4 to 5.
  EXPECT_EQ(net.Count(), 3u);
  EXPECT_EQ(net.Works()[0].Duration.ToDouble(), 5);
  // 999999 is beyond the final event 500001: left out; 0-500000 is the whole project.
  EXPECT_EQ(net.ProjectDuration.ToDouble(), -1);
  // The row left is 0-500000, as the other two works end at 999999.
  EXPECT_EQ(net.TableOrder.size(), 1u);
  Enter({{0, 500000, 4}, {500000, 500001, 3}, {0, 500001, 1}});
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.ProjectDuration.ToDouble(), 7);
  // The path through 500000 takes 4 + 3 = 7, so the direct work of duration 1 can slip by 6.
  EXPECT_EQ(TF(0, 500001), 6);
}

}  // namespace
