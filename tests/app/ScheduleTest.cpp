/*
 * Runs small networks through ComputeSchedule and compares the global matrices it fills with
 * figures worked out by hand. A test stores durations by start and end event, computes, then reads
 * early and late times, total float, EventCount and ProjectDuration. The final event is one more
 * than the highest start event of a work, and the project duration is -1 when no work ends there.
 * These globals outlive a computation, so the fixture resets the storage before each test, and
 * some cases rely on what an earlier step of the same test left behind.
 */
#include <gtest/gtest.h>

#include "app/Network.h"
#include "app/Schedule.h"

namespace {

using namespace app;

class ScheduleTest : public testing::Test {
 protected:
  void SetUp() override { ResetNetworkStorage(); }
  // As work entry leaves the network: cleared, then the works typed.
  static void Enter(std::initializer_list<std::array<double, 3>> works) {
    // Must come first: a zero duration counts as a work, so without clearing, the pairs not listed
    // would join the network.
    ClearDurations();
    for (const auto& w : works) {
      Durations[static_cast<int>(w[0])][static_cast<int>(w[1])] = w[2];
      Workers[static_cast<int>(w[0])][static_cast<int>(w[1])] = 1.0;
    }
  }
  static double ES(int i, int j) { return EarlyStart[i][j].ToDouble(); }
  static double EF(int i, int j) { return EarlyFinish[i][j].ToDouble(); }
  static double LS(int i, int j) { return LateStart[i][j].ToDouble(); }
  static double LF(int i, int j) { return LateFinish[i][j].ToDouble(); }
  static double TF(int i, int j) { return TotalFloat[i][j].ToDouble(); }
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
  ClearDurations();
  LoadSampleNetwork();
  EXPECT_TRUE(ResultsValid);
  // Loading the sample already sets the flag, so it is lowered here to prove that the computation
  // raises it.
  ResultsValid = false;
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_TRUE(ResultsValid);
  EXPECT_EQ(EventCount, 9);
  EXPECT_EQ(ProjectDuration.ToDouble(), 22);
  int works = 0;
  for (int i = 0; i < kEventRows; ++i)
    for (int j = 1; j < kEventColumns; ++j)
      works += HasWork(i, j);
  EXPECT_EQ(works, 15);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.i << "-" << r.j);
    ASSERT_TRUE(HasWork(r.i, r.j));
    EXPECT_EQ(Durations[r.i][r.j].ToDouble(), r.d);
    EXPECT_EQ(ES(r.i, r.j), r.es);
    EXPECT_EQ(EF(r.i, r.j), r.ef);
    EXPECT_EQ(LS(r.i, r.j), r.ls);
    EXPECT_EQ(LF(r.i, r.j), r.lf);
    EXPECT_EQ(TF(r.i, r.j), r.tf);
    // Free float is derived here: the diagonal entry ES(j, j) is the early time of event j, so for
    // 0-4 it is 13 - 0 - 2 = 11.
    EXPECT_EQ(ES(r.j, r.j) - ES(r.i, r.j) - r.d, r.ff);
  }
}

TEST_F(ScheduleTest, CriticalChainOfTheSample) {
  ClearDurations();
  LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule());
  std::vector<std::pair<int, int>> critical;
  for (int i = 0; i < EventCount; ++i)
    for (int j = 1; j <= EventCount; ++j)
      if (HasWork(i, j) && TotalFloat[i][j].IsZero()) critical.emplace_back(i, j);
  EXPECT_EQ(critical, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 8}, {8, 9}}));
}

TEST_F(ScheduleTest, OnlyWorksFromEventZeroSkipTheBackwardPass) {
  // Event 0 is the highest start, so event 1 is final, 0-2 and 0-5 lie beyond it, and the project
  // lasts the 5 of 0-1.
  Enter({{0, 1, 5}, {0, 2, 3}, {0, 5, 1}});
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_EQ(EventCount, 1);
  EXPECT_EQ(ProjectDuration.ToDouble(), 5);
  EXPECT_EQ(ES(0, 1), 0);
  EXPECT_EQ(EF(0, 1), 5);
  EXPECT_EQ(LF(0, 1), 5);
  EXPECT_EQ(LS(0, 1), 0);
  EXPECT_EQ(TF(0, 1), 0);
  // 0-2 lies beyond the final event: never reset, never computed.
  EXPECT_EQ(EF(0, 2), 0);
  EXPECT_EQ(LF(0, 2), 0);
}

TEST_F(ScheduleTest, NoWorkEndsAtTheFinalEvent) {
  Enter({{0, 1, 7}, {1, 3, 2}});
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_EQ(EventCount, 2);
  EXPECT_EQ(ProjectDuration.ToDouble(), -1);
  // The late finish -1 less the duration 7 gives the late start -8, and with an early start of 0
  // the float is -8 too.
  EXPECT_EQ(LF(0, 1), -1);
  EXPECT_EQ(LS(0, 1), -8);
  EXPECT_EQ(TF(0, 1), -8);
}

TEST_F(ScheduleTest, WorkAgainstTheNumberingReadsResetValues) {
  Enter({{0, 1, 3}, {0, 2, 1}, {2, 1, 4}, {1, 3, 2}});
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_EQ(EventCount, 3);
  EXPECT_EQ(ES(1, 1), 3);  // -1 + 4 read for 2-1 does not exceed 3
  EXPECT_EQ(ES(3, 3), 5);
  EXPECT_EQ(ProjectDuration.ToDouble(), 5);
  // -5 is the reset value -1 less the duration 4 of 2-1, read before that work has its late finish
  // of 3; the duration 1 of 0-2 then gives -6.
  EXPECT_EQ(LF(0, 2), -5);
  EXPECT_EQ(LS(0, 2), -6);
  EXPECT_EQ(LF(0, 1), 3);
  EXPECT_EQ(LF(2, 1), 3);
}

TEST_F(ScheduleTest, EqualEarlyFinishesGiveTheCommonValue) {
  Enter({{0, 1, 2}, {0, 2, 3}, {1, 3, 4}, {2, 3, 3}, {3, 4, 1}});
  ASSERT_TRUE(ComputeSchedule());
  // Both ways into event 3 finish at 6, 2 + 4 and 3 + 3, so neither has float, and 3-4 takes the
  // project to 7.
  EXPECT_EQ(ES(3, 3), 6);
  EXPECT_EQ(ES(3, 4), 6);
  EXPECT_EQ(ProjectDuration.ToDouble(), 7);
  EXPECT_EQ(TF(1, 3), 0);
  EXPECT_EQ(TF(2, 3), 0);
}

TEST_F(ScheduleTest, EmptyEntryKeepsTheEarlierEventCount) {
  ClearDurations();
  LoadSampleNetwork();
  ASSERT_TRUE(ComputeSchedule());
  Enter({});
  ResultsValid = false;
  EXPECT_TRUE(ComputeSchedule());
  // With no work to count from, 9 stays from the sample and the computation goes ahead; as nothing
  // ends at event 9, the duration is -1.
  EXPECT_EQ(EventCount, 9);
  EXPECT_EQ(ProjectDuration.ToDouble(), -1);
  EXPECT_TRUE(ResultsValid);
}

TEST_F(ScheduleTest, EmptyEntryAtProgramStartComputesNothing) {
  Enter({});
  EXPECT_FALSE(ComputeSchedule());
  EXPECT_EQ(EventCount, 0);
  EXPECT_FALSE(ResultsValid);
}

TEST_F(ScheduleTest, WorkEndingAtEventZeroChangesNothing) {
  ClearDurations();
  LoadSampleNetwork();
  Durations[5][0] = 100;
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_EQ(EventCount, 9);
  EXPECT_EQ(ProjectDuration.ToDouble(), 22);
  EXPECT_EQ(Durations[5][0].ToDouble(), 100);  // still stored
  EXPECT_EQ(LF(5, 8), 17);
}

TEST_F(ScheduleTest, AWorkFromEventSeventeenFitsTheFinalRow) {
  // The final event is 18; its early time needs the spare row of EarlyStart.
  Enter({{0, 17, 4}, {17, 18, 3}});
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_EQ(EventCount, 18);
  EXPECT_EQ(ES(18, 18), 7);
  EXPECT_EQ(ProjectDuration.ToDouble(), 7);
  EXPECT_EQ(TF(0, 17), 0);
}

TEST_F(ScheduleTest, ZeroFilledStorageIsAWorkEverywhere) {
  // Without work entry the zero durations all count as works: every pair, every event.
  ASSERT_TRUE(ComputeSchedule());
  EXPECT_EQ(EventCount, 18);
  EXPECT_EQ(ProjectDuration.ToDouble(), 0);
}

TEST_F(ScheduleTest, ArithmeticIsInRealPrecision) {
  Enter({{0, 1, 0.1}, {1, 2, 0.2}});
  ASSERT_TRUE(ComputeSchedule());
  Real sum = Real(0.1) + Real(0.2);
  EXPECT_EQ(EarlyFinish[1][2].Bytes(), sum.Bytes());
  EXPECT_EQ(ProjectDuration.Bytes(), sum.Bytes());
  // The subtractions follow the backward pass, 0.2 first and then 0.1, because each step rounds
  // and taking off both at once could differ in the last bits.
  EXPECT_EQ(LateStart[0][1].Bytes(), (sum - Real(0.2) - Real(0.1)).Bytes());
}

}  // namespace
