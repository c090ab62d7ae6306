#include <gtest/gtest.h>

#include <sstream>

#include "app/Batch.h"
#include "app/Network.h"

namespace {

using namespace app;

bool Parse(const std::string& text, std::vector<BatchWork>& works, std::string& error) {
  std::istringstream in(text);
  return ParseNetwork(in, "net.txt", works, error);
}

TEST(BatchParse, AcceptsWorksCommentsBlanksAndCrLf) {
  std::vector<BatchWork> works;
  std::string error;
  ASSERT_TRUE(Parse("# a network\n\n0 1 7 10\r\n  \t\n  # indented comment\n0\t2  4.5 40\n3 4 1e1 +0\n",
                    works, error))
      << error;
  ASSERT_EQ(works.size(), 3u);
  EXPECT_EQ(works[0].start, 0);
  EXPECT_EQ(works[0].end, 1);
  EXPECT_EQ(works[0].duration, 7);
  EXPECT_EQ(works[0].workers, 10);
  EXPECT_EQ(works[0].line, 3);
  EXPECT_EQ(works[1].duration, 4.5);
  EXPECT_EQ(works[1].line, 6);
  EXPECT_EQ(works[2].duration, 10);
  EXPECT_EQ(works[2].workers, 0);
}

TEST(BatchParse, TheDecimalCommaReadsAsThePoint) {
  std::vector<BatchWork> works;
  std::string error;
  ASSERT_TRUE(Parse("0 1 2,5 3\n1 2 0,25 1\n2 3 1e1 2\n", works, error)) << error;
  ASSERT_EQ(works.size(), 3u);
  EXPECT_EQ(works[0].duration, 2.5);
  EXPECT_EQ(works[1].duration, 0.25);
  EXPECT_EQ(works[2].duration, 10);
}

TEST(BatchParse, RefusalsNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"0 1 7 10\nx 1 7 10\n", "net.txt, line 2: start event \"x\" is not a number"},
      {"0 y 7 10\n", "net.txt, line 1: end event \"y\" is not a number"},
      {"0 1 7,5,1 10\n", "net.txt, line 1: duration \"7,5,1\" is not a number"},
      {"0 1 7 2,5\n", "net.txt, line 1: number of workers \"2,5\" is not a whole number"},
      {"0 1 7 ten\n", "net.txt, line 1: number of workers \"ten\" is not a number"},
      {"0 1 7 2.5\n", "net.txt, line 1: number of workers \"2.5\" is not a whole number"},
      {"1.5 2 7 1\n", "net.txt, line 1: start event \"1.5\" is not a whole number"},
      {"17 18 1 1\n", "net.txt, line 1: start event 17 is above 16"},
      {"99999999999999999999 18 1 1\n", "start event 99999999999999999999 is above 16"},
      {"0 19 1 1\n", "net.txt, line 1: end event 19 is above 18"},
      {"-1 2 1 1\n", "net.txt, line 1: start event -1 is negative"},
      {"0 1 -2 1\n", "net.txt, line 1: duration -2 is negative"},
      {"0 1 2 -1\n", "net.txt, line 1: number of workers -1 is negative"},
      {"0 1 1e31 1\n", "net.txt, line 1: duration \"1e31\" is too large"},
      {"0 1 2 99999999999\n", "net.txt, line 1: number of workers \"99999999999\" is too large"},
      {"\n\n0 1 2\n", "net.txt, line 3: missing the number of workers"},
      {"0\n", "net.txt, line 1: missing the end event"},
      {"0 1 2 3 4\n", "net.txt, line 1: extra field \"4\" after the number of workers"},
      {"0 1 2 3 # note\n", "net.txt, line 1: extra field \"#\""},
      {"", "net.txt: no works to compute"},
      {"# nothing\n\n", "net.txt: no works to compute"},
      {"0 1 nan 1\n", "duration \"nan\" is not a number"},
      {"0 1 inf 1\n", "duration \"inf\" is not a number"},
      {"0 1 1e 1\n", "duration \"1e\" is not a number"},
      {"0 1 . 1\n", "duration \".\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<BatchWork> works;
    std::string error;
    EXPECT_FALSE(Parse(c.text, works, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A line is read up to its bound and no further: a file without line ends is refused at the
// first line past it, whatever follows.
TEST(BatchParse, LinesAreBounded) {
  const std::string work = "0 1 7 10";
  const std::string at_bound = work + std::string(kMaxBatchLine - work.size(), ' ');
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* message;
  };
  const Case cases[] = {
      {"at the bound", "0 2 4 40\n" + at_bound + "\n", true, ""},
      {"at the bound, no line end", at_bound, true, ""},
      {"one over", "0 2 4 40\n" + at_bound + " \n", false, "net.txt, line 2 is too long"},
      {"zeros", "# header\n" + std::string(3 * kMaxBatchLine, '\0'), false, "net.txt, line 2 is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BatchWork> works;
    std::string error;
    EXPECT_EQ(Parse(c.text, works, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_EQ(error, c.message);
    }
  }
}

TEST(BatchParse, APairGivenTwiceKeepsTheLastValues) {
  std::vector<BatchWork> works;
  std::string error;
  ASSERT_TRUE(Parse("0 1 7 10\n0 1 3 4\n", works, error));
  ResetNetworkStorage();
  EnterBatchWorks(works);
  EXPECT_EQ(Durations[0][1].ToDouble(), 3);
  EXPECT_EQ(Workers[0][1].ToDouble(), 4);
  EXPECT_TRUE(HasWork(0, 1));
  EXPECT_FALSE(HasWork(0, 2));
  EXPECT_FALSE(ResultsValid);
}

}  // namespace
