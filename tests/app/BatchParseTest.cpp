/*
 * Feeds short network texts to the parser and checks what comes out: the stored works with their
 * values, names and line numbers, or the error text of a refusal. The text goes through one helper
 * that wraps it in a stream under a fixed file name, so the expected messages can quote that name.
 * Tests that compare error text first set the language to English. Where works are indexed, their
 * number or the success of the parse is asserted first, so that a failed parse ends the test
 * before an element is read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/Batch.h"
#include "app/Network.h"
#include "support/Language.h"

namespace {

using namespace app;

// The stream hands over the bytes as written, so carriage returns, zero bytes and a byte order
// mark reach the parser unchanged. The name "net.txt" is the one the expected messages begin with.
bool Parse(const std::string& text, Network& network, std::string& error) {
  std::istringstream in(text);
  return ParseNetwork(in, "net.txt", network, error);
}

TEST(BatchParse, AcceptsWorksCommentsBlanksAndCrLf) {
  Network net;
  std::string error;
  ASSERT_TRUE(Parse("# a network\n\n0 1 7 10\r\n  \t\n  # indented comment\n0\t2  4.5 40\n3 4 1e1 +0\n",
                    net, error))
      << error;
  const std::vector<Work>& works = net.Works();
  ASSERT_EQ(works.size(), 3u);
  EXPECT_EQ(works[0].Start, 0);
  EXPECT_EQ(works[0].End, 1);
  EXPECT_EQ(works[0].Duration.ToDouble(), 7);
  EXPECT_EQ(works[0].Workers.ToDouble(), 10);
  EXPECT_EQ(works[0].Line, 3);
  EXPECT_EQ(works[1].Duration.ToDouble(), 4.5);
  EXPECT_EQ(works[1].Line, 6);
  EXPECT_EQ(works[2].Duration.ToDouble(), 10);
  EXPECT_EQ(works[2].Workers.ToDouble(), 0);
  EXPECT_TRUE(net.Name(works[0]).empty());
}

TEST(BatchParse, TheDecimalCommaReadsAsThePoint) {
  Network net;
  std::string error;
  ASSERT_TRUE(Parse("0 1 2,5 3\n1 2 0,25 1\n2 3 1e1 2\n", net, error)) << error;
  const std::vector<Work>& works = net.Works();
  ASSERT_EQ(works.size(), 3u);
  EXPECT_EQ(works[0].Duration.ToDouble(), 2.5);
  EXPECT_EQ(works[1].Duration.ToDouble(), 0.25);
  EXPECT_EQ(works[2].Duration.ToDouble(), 10);
}

// Whole durations are their exact values at every length: up to 12 digits they are read from
// their digits, longer ones as any other number.
TEST(BatchParse, WholeDurationsOfAnyLengthAreExact) {
  // The values with 12 and 13 digits stand on either side of the change in reading method. "007"
  // must read as decimal 7, and "-0" must pass although negative durations are refused.
  const char* const texts[] = {"0", "-0", "+7", "007", "999999999999", "1000000000000", "11333033333310",
                               "123456789012345", "1234567890123456789"};
  for (const char* text : texts) {
    Network net;
    std::string error;
    ASSERT_TRUE(Parse(std::string("0 1 ") + text + " 1\n", net, error)) << text << error;
    // The expected number passes through Real as well, so both sides carry the same rounding.
    // Since -0 equals 0 in this comparison, the sign of a zero is not checked.
    EXPECT_EQ(net.Works()[0].Duration.ToDouble(), Real(std::strtod(text, nullptr)).ToDouble()) << text;
  }
}

TEST(BatchParse, RefusalsNameTheLineAndTheFault) {
  const support::UseLanguage english(lang::Language::English);  // the batch mode's English
  struct Case {
    std::string text;
    const char* message;
  };
  // Several cases sit just past a limit: start event 999999 against 999998, end event 1000000
  // against 999999, a name of 65 letters against 64. When both events are out of range, the start
  // is the one reported. The rows with a header line are split at commas; the first of them has 13
  // fields for 12 columns, so "b" is the extra one.
  const Case cases[] = {
      {"0 1 7 10\nx 1 7 10\n", "net.txt, line 2: start event \"x\" is not a number"},
      {"0 y 7 10\n", "net.txt, line 1: end event \"y\" is not a number"},
      {"0 1 7,5,1 10\n", "net.txt, line 1: duration \"7,5,1\" is not a number"},
      {"0 1 7 2,5\n", "net.txt, line 1: number of workers \"2,5\" is not a whole number"},
      {"0 1 7 ten\n", "net.txt, line 1: number of workers \"ten\" is not a number"},
      {"0 1 7 2.5\n", "net.txt, line 1: number of workers \"2.5\" is not a whole number"},
      {"1.5 2 7 1\n", "net.txt, line 1: start event \"1.5\" is not a whole number"},
      {"999999 1000000 1 1\n", "net.txt, line 1: start event \"999999\" is above 999998"},
      {"99999999999999999999 18 1 1\n", "start event \"99999999999999999999\" is above 999998"},
      {"0 1000000 1 1\n", "net.txt, line 1: end event \"1000000\" is above 999999"},
      {"0 1 1e-40 1\n", "net.txt, line 1: duration \"1e-40\" is too small"},
      {"0 1 2 3 " + std::string(65, 'x') + "\n", "net.txt, line 1: the name \"xxxx"},
      {"-1 2 1 1\n", "net.txt, line 1: start event -1 is negative"},
      {"0 1 -2 1\n", "net.txt, line 1: duration -2 is negative"},
      {"0 1 2 -1\n", "net.txt, line 1: number of workers -1 is negative"},
      {"0 1 1e31 1\n", "net.txt, line 1: duration \"1e31\" is too large"},
      {"0 1 2 99999999999\n", "net.txt, line 1: number of workers \"99999999999\" is too large"},
      {"0 1 9.9e28 2000000000\n", "net.txt, line 1: labour 9.9e28 x 2000000000 is too large (at most 1E30)"},
      {"0 1 1e30 2\n", "net.txt, line 1: labour 1e30 x 2 is too large"},
      // 9.99...e29 as written, but the duration kept as a real is a little above a third of 1E30.
      {"0 1 333333333333333333333333333312 3\n",
       "net.txt, line 1: labour 333333333333333333333333333312 x 3 is too large"},
      {"\n\n0 1 2\n", "net.txt, line 3: missing the number of workers"},
      {"0\n", "net.txt, line 1: missing the end event"},
      {"start,end,duration,workers,labour,early_start,early_finish,late_start,late_finish,total_float,"
       "free_float,name\n0,1,2,3,6,0,2,0,2,0,0,a,b\n",
       "net.txt, line 2: extra field \"b\" after the last column"},
      {"start,end,duration,workers,labour,early_start,early_finish,late_start,late_finish,total_float,"
       "free_float,name\n0,1,x,3\n",
       "net.txt, line 2: duration \"x\" is not a number"},
      {"", "net.txt: no works to compute"},
      {"# nothing\n\n", "net.txt: no works to compute"},
      {"0 1 nan 1\n", "duration \"nan\" is not a number"},
      {"0 1 inf 1\n", "duration \"inf\" is not a number"},
      {"0 1 1e 1\n", "duration \"1e\" is not a number"},
      {"0 1 . 1\n", "duration \".\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Network works;
    std::string error;
    EXPECT_FALSE(Parse(c.text, works, error));
    // A search, not an equality, because some expected messages are only a part of the full text,
    // such as the one that stops after the first letters of a long name.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A line is read up to its bound and no further: a file without line ends is refused at the
// first line past it, whatever follows.
TEST(BatchParse, LinesAreBounded) {
  const support::UseLanguage english(lang::Language::English);  // the batch mode's English
  const std::string work = "0 1 7 10";
  // The work takes 8 characters and spaces fill the rest up to exactly kMaxBatchLine, so one more
  // space is enough to pass the bound while the work itself stays valid.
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
    Network works;
    std::string error;
    EXPECT_EQ(Parse(c.text, works, error), c.ok) << error;
    if (!c.ok) {
      // The whole message is compared here, so nothing may follow "is too long", not even the text
      // of the line.
      EXPECT_EQ(error, c.message);
    }
  }
}

TEST(BatchParse, APairGivenTwiceKeepsTheLastValues) {
  Network net;
  std::string error;
  ASSERT_TRUE(Parse("0 2 1 1\n0 1 7 10 first\n0 1 3 4\n", net, error));
  ASSERT_EQ(net.Count(), 2u);
  // The third line overwrites the second work in place: 0-1 stays at index 1 after 0-2, while its
  // duration, workers and line number become those of the third line. The name "first" goes too,
  // because the later line gives none.
  EXPECT_EQ(net.Works()[1].Start, 0);
  EXPECT_EQ(net.Works()[1].End, 1);
  EXPECT_EQ(net.Find(0, 1)->Duration.ToDouble(), 3);
  EXPECT_EQ(net.Find(0, 1)->Workers.ToDouble(), 4);
  EXPECT_EQ(net.Find(0, 1)->Line, 3);
  EXPECT_TRUE(net.Name(*net.Find(0, 1)).empty());
  EXPECT_EQ(net.Find(1, 2), nullptr);
  EXPECT_FALSE(net.ResultsValid);
}

TEST(BatchParse, NamesAByteOrderMarkAndLargeEventNumbers) {
  Network net;
  std::string error;
  const std::string name64 = std::string(32, 'n') + std::string(32, 'm');
  // The byte order mark is a literal of its own because a hex escape takes in as many hex digits
  // as follow; joined to the text, \xBF would swallow the 0 of the first event.
  ASSERT_TRUE(Parse("\xEF\xBB\xBF" "0 1 2 3 Фундамент, первая очередь  \r\n1 999999 1 1 " + name64 +
                        "\n999998 999999 0 0\n0 1000 1e-38 1\n",
                    net, error))
      << error;
  ASSERT_EQ(net.Count(), 4u);
  // The comma inside the name is kept, since fields are split at blanks here, but the spaces
  // before the line end are dropped.
  EXPECT_EQ(net.Name(net.Works()[0]), "Фундамент, первая очередь");
  EXPECT_EQ(net.Name(net.Works()[1]), name64);
  EXPECT_EQ(net.Works()[2].Start, 999998);
  EXPECT_TRUE(net.Name(net.Works()[2]).empty());
}

// A name of 64 letters is kept whole whatever its letters take in UTF-8 (a Cyrillic one is
// 128 bytes); one beyond the 255 bytes a name keeps is refused, not cut.
TEST(BatchParse, ANameOfSixtyFourLettersIsKeptWhole) {
  const support::UseLanguage english(lang::Language::English);  // the batch mode's English
  std::string cyrillic, wide;
  for (int i = 0; i < 64; ++i) {
    cyrillic += "ж";
    wide += "\xF0\x9F\x98\x80";  // four bytes each
  }
  Network net;
  std::string error;
  ASSERT_TRUE(Parse("0 1 2 3 " + cyrillic + "\n", net, error)) << error;
  EXPECT_EQ(net.Name(net.Works()[0]), cyrillic);
  // This name also has 64 letters, so the limit on letters lets it pass; its 64 x 4 = 256 bytes
  // are one more than fits.
  EXPECT_FALSE(Parse("0 1 2 3 " + wide + "\n", net, error));
  EXPECT_NE(error.find("is longer than 255 bytes"), std::string::npos) << error;
}

TEST(BatchParse, TheCsvThatCsvWritesReadsAsTheNetwork) {
  // Only the first four columns and the name count; the computed ones are not read.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named);
    std::string header =
        "start,end,duration,workers,labour,early_start,early_finish,late_start,late_finish,total_float,"
        "free_float";
    if (named) header += ",name";
    Network net;
    std::string error;
    // The computed columns hold values that do not agree with the work (labour 1 for 2.5 x 3) or
    // are empty, so a reader that used them would fail. The quoted name has a comma and doubled
    // quotes, which must come back as a, "b".
    ASSERT_TRUE(Parse("\xEF\xBB\xBF" + header + "\r\n0,1,2.5,3,1,1,1,1,1,1,1" + (named ? ",\"a, \"\"b\"\"\"" : "") +
                          "\r\n1,2,4,0,,,,,,,\n",
                      net, error))
        << error;
    ASSERT_EQ(net.Count(), 2u);
    EXPECT_EQ(net.Works()[0].Duration.ToDouble(), 2.5);
    EXPECT_EQ(net.Works()[0].Workers.ToDouble(), 3);
    EXPECT_EQ(net.Name(net.Works()[0]), named ? "a, \"b\"" : "");
    EXPECT_EQ(net.Works()[1].End, 2);
    EXPECT_EQ(net.Works()[1].Line, 3);
  }
}

}  // namespace
