// The network and its results as documents: numbers written so that they read back exactly,
// the network file read back as the same network, the CSV of a small network worked out by
// hand, and the works the calculation leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/Batch.h"
#include "app/Documents.h"
#include "app/Network.h"
#include "app/Schedule.h"
#include "support/Language.h"

namespace {

using namespace app;

Network net;

void Enter(const std::string& text) {
  std::istringstream in(text);
  std::string error;
  net.Reset();
  ASSERT_TRUE(ParseNetwork(in, "net.txt", net, error)) << error;
}

TEST(NumberText, ReadsBackAsTheSameRealWithoutExponentOrTrailingZeros) {
  struct Case {
    double value;
    const char* text;  // nullptr: only the properties are checked
  };
  const Case cases[] = {
      {0, "0"},         {5.5, "5.5"},     {22, "22"},       {-8, "-8"},         {0.1, "0.1"},
      {0.001, "0.001"}, {2.25, "2.25"},   {1234567.25, "1234567.25"},           {-0.5, "-0.5"},
      {1e30, nullptr},  {1e-12, nullptr}, {1.0 / 3, nullptr}, {123456789012.5, nullptr},
  };
  for (const Case& c : cases) {
    const Real value(c.value);
    const std::string text = NumberText(value);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    if (text.find('.') != std::string::npos) {
      EXPECT_NE(text.back(), '0') << text;
    }
    EXPECT_EQ(Real(std::strtod(text.c_str(), nullptr)).Bytes(), value.Bytes()) << c.value << " -> " << text;
  }
}

TEST(NetworkText, ReadsBackAsTheSameNetworkInEntryOrder) {
  // Entry order is not the order of the events; a pair given twice keeps its first place and
  // its last values.
  Enter("3 4 1.5 2\n0 1 0.1 3\n1 3 7 1\n3 4 2.75 5\n0 3 1e-3 0\n");
  const std::string saved = NetworkText(net);
  EXPECT_EQ(saved.substr(0, 2), "# ");
  std::istringstream in(saved);
  Network back;
  std::string error;
  ASSERT_TRUE(ParseNetwork(in, "saved", back, error)) << error << "\n" << saved;
  const std::vector<Work>& works = back.Works();
  ASSERT_EQ(works.size(), 4u) << saved;
  const int order[][2] = {{3, 4}, {0, 1}, {1, 3}, {0, 3}};
  for (std::size_t k = 0; k < works.size(); ++k) {
    EXPECT_EQ(works[k].Start, order[k][0]);
    EXPECT_EQ(works[k].End, order[k][1]);
    const Work& entered = *net.Find(works[k].Start, works[k].End);
    EXPECT_EQ(works[k].Duration.Bytes(), entered.Duration.Bytes()) << works[k].Start << "-" << works[k].End;
    EXPECT_EQ(works[k].Workers.ToDouble(), entered.Workers.ToDouble());
  }
  EXPECT_EQ(works[0].Duration.ToDouble(), 2.75);
  EXPECT_EQ(works[0].Workers.ToDouble(), 5);
  int start = -1, end = -1;
  EXPECT_TRUE(NetworkWritable(net, start, end));
}

TEST(NetworkText, WorksTheFileCannotCarryAreNamed) {
  // As typed entry may leave them: a negative duration or number of workers ends entry and
  // is stored.
  Enter("0 1 2 3\n1 2 1 1\n");
  net.Enter(1, 2).Workers = Real(-4.0);
  int start = -1, end = -1;
  EXPECT_FALSE(NetworkWritable(net, start, end));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 2);
  net.Enter(1, 2).Workers = Real(1.0);
  net.Enter(0, 1).Duration = Real(-2.0);
  bool too_large = true;
  EXPECT_FALSE(NetworkWritable(net, start, end, &too_large));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1);
  EXPECT_FALSE(too_large);
  // The reader's labour limit: 1E30 with one worker is read back, with two it is refused.
  net.Enter(0, 1).Duration = Real(1e30);
  net.Enter(0, 1).Workers = Real(1.0);
  EXPECT_TRUE(NetworkWritable(net, start, end));
  net.Enter(0, 1).Workers = Real(2.0);
  EXPECT_FALSE(NetworkWritable(net, start, end, &too_large));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1);
  EXPECT_TRUE(too_large);
}

TEST(CsvText, UnroundedValuesInTheTablesOrder) {
  // Worked by hand: TE = 4; 0-2 has 1 of float; labour = duration x workers.
  Enter("1 2 1.5 2\n0 2 3 1\n0 1 2.5 3\n");
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(CsvText(net), std::string(kCsvHeader) +
                              "\n"
                              "0,1,2.5,3,7.5,0,2.5,0,2.5,0,0,\n"
                              "0,2,3,1,3,0,3,1,4,1,1,\n"
                              "1,2,1.5,2,3,2.5,4,2.5,4,0,0,\n");
  net.ResultsValid = false;
  EXPECT_EQ(CsvText(net), "");
}

TEST(CsvText, OnlyNamesEndingInCsvGetIt) {
  struct Case {
    const char* name;
    bool csv;
  };
  const Case cases[] = {{"c:\\tmp\\plan.csv", true}, {"PLAN.CSV", true}, {"a.Csv ", true},
                        {"plan.csv.txt", false},     {"plan.txt", false}, {".csv", false},
                        {"plancsv", false},          {"*.*", false},      {"PRN", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsCsvName(ShortString::FromUtf8(c.name)), c.csv) << c.name;
}

TEST(LeftOutWorks, EveryKindIsNamedAndTheRestAreComputedAsBefore) {
  const support::UseLanguage english(lang::Language::English);  // the batch mode's English
  struct Case {
    const char* network;
    std::vector<std::string> reasons;  // pieces of each warning, in event order
  };
  const Case cases[] = {
      {"0 1 2 3\n1 3 4 1\n",
       {"work 0-1 ends at event 1, which no work leaves and which is not the final event 2: it finishes at 2, "
        "after the project's end -1",
        "work 1-3 ends after the final event 2"}},
      {"0 1 1 1\n1 0 1 1\n1 2 1 1\n", {"work 1-0 ends at event 0"}},
      {"0 1 1 1\n1 1 1 1\n1 2 1 1\n", {"work 1-1 starts and ends at event 1"}},
      {"0 1 3 1\n0 2 1 1\n2 1 4 1\n1 3 2 1\n", {"work 2-1 runs against the numbering"}},
      {"0 1 7 10\n0 2 4 40\n1 2 3 1\n", {}},
  };
  for (const Case& c : cases) {
    Enter(c.network);
    ASSERT_TRUE(ComputeSchedule(net)) << c.network;
    const std::vector<LeftOutWork> found = FindLeftOutWorks(net);
    ASSERT_EQ(found.size(), c.reasons.size()) << c.network;
    for (std::size_t k = 0; k < found.size(); ++k)
      EXPECT_NE(LeftOutReason(net, found[k]).find(c.reasons[k]), std::string::npos)
          << LeftOutReason(net, found[k]) << " / " << c.reasons[k];
  }
  // The numbers stay as the calculation makes them: 0-1 of the first case (duration 2)
  // gets the late finish -1 of a project whose final event no work reaches.
  Enter("0 1 2 3\n1 3 4 1\n");
  ASSERT_TRUE(ComputeSchedule(net));
  EXPECT_EQ(net.Find(0, 1)->LateFinish.ToDouble(), -1);
  EXPECT_EQ(net.Find(0, 1)->TotalFloat.ToDouble(), -3);
}

TEST(LeftOutWorks, TheBoxNamesTheWorksAndSaysWhenNoneIsComputed) {
  Enter("0 1 10 1 Фундамент\n0 2 1 1\n2 3 1 1\n3 0 1 1\n");
  ASSERT_TRUE(ComputeSchedule(net));
  const std::string text = LeftOutBoxText(FindLeftOutWorks(net), &net).ToUtf8();
  EXPECT_NE(text.find("Расчет не по всем работам !"), std::string::npos) << text;
  EXPECT_NE(text.find("Не учтены расчетом :\r3-0"), std::string::npos) << text;
  EXPECT_NE(text.find("Кончаются позже конца проекта :\r0-1 Фундамент"), std::string::npos) << text;
  {
    const support::UseLanguage english(lang::Language::English);  // the batch mode's English
    EXPECT_NE(LeftOutReason(net, FindLeftOutWorks(net)[0]).find("work 0-1 (Фундамент) ends at event 1"),
              std::string::npos);
  }
  Enter("1 0 1 1\n");
  EXPECT_FALSE(ComputeSchedule(net));
  const std::string none = LeftOutBoxText(FindLeftOutWorks(net), &net).ToUtf8();
  EXPECT_NE(none.find("Ни одна работа не рассчитана !"), std::string::npos) << none;
  EXPECT_NE(none.find("1-0"), std::string::npos) << none;
}

TEST(LeftOutWorks, TheBoxListsTenAndCountsTheRest) {
  EXPECT_TRUE(LeftOutBoxText({}).Empty());
  struct Case {
    int works;
    const char* more;  // nullptr: no count of the rest
  };
  const Case cases[] = {{1, nullptr}, {10, nullptr}, {11, "и еще 1 ..."}, {17, "и еще 7 ..."}};
  for (const Case& c : cases) {
    std::vector<LeftOutWork> works;
    for (int k = 0; k < c.works; ++k)
      works.push_back({k + 1, k % 2 == 0 ? 0 : k, k % 2 == 0 ? LeftOut::EndsAtZero : LeftOut::Loop});
    const std::string text = LeftOutBoxText(works).ToUtf8();
    std::vector<std::string> words;
    {
      std::string spaced = text;
      for (char& ch : spaced)
        if (ch == '\r') ch = ' ';
      std::istringstream in(spaced);
      for (std::string w; in >> w;)
        words.push_back(w);
    }
    for (int k = 0; k < c.works; ++k) {
      const std::string pair = std::to_string(works[k].start) + "-" + std::to_string(works[k].end);
      // The listed ones, and only those.
      const bool listed = std::find(words.begin(), words.end(), pair) != words.end();
      EXPECT_EQ(listed, k < 10) << c.works << ": " << pair << "\n" << text;
    }
    EXPECT_EQ(text.find("и еще") != std::string::npos, c.more != nullptr) << text;
    if (c.more != nullptr) {
      EXPECT_NE(text.find(c.more), std::string::npos) << text;
    }
    // A message box text is one ShortString: nothing may be cut off.
    EXPECT_LT(text.size(), 400u);
    EXPECT_EQ(ShortString::FromUtf8(text).ToUtf8(), text);
  }
}

}  // namespace
