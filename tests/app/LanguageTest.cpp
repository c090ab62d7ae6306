// The application in both languages: every menu's hot letters unique within the menu, the
// English ones Latin letters; the English table in the boxed layout and column widths of the
// Russian one, its texts ASCII.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/Network.h"
#include "app/Program.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "choice/Menus.h"
#include "platform/heap/Heap.h"
#include "platform/lang/Lang.h"
#include "support/Language.h"
#include "text/TextOps.h"

namespace {

using lang::Language;

// The hot letters of a text: the letters between "~" pairs, as the choice loop compares them.
std::vector<std::uint8_t> HotLetters(const std::vector<ShortString>& labels) {
  std::vector<std::uint8_t> letters;
  for (const ShortString& l : labels)
    if (const std::uint8_t c = text::HotChar(l); c != 0) letters.push_back(text::UpCaseRus(c));
  return letters;
}

void ExpectUniqueHotLetters(const std::string& what, const std::vector<ShortString>& labels,
                            Language language, std::size_t at_least) {
  const std::vector<std::uint8_t> letters = HotLetters(labels);
  EXPECT_GE(letters.size(), at_least) << what;
  EXPECT_EQ(std::set<std::uint8_t>(letters.begin(), letters.end()).size(), letters.size())
      << what << ": a hot letter twice";
  if (language == Language::English) {
    for (const std::uint8_t c : letters) {
      EXPECT_TRUE(c >= 'A' && c <= 'Z') << what << ": hot letter " << int(c) << " is no Latin letter";
    }
  }
}

std::vector<ShortString> MenuLabels(input::MenuDef menu) {
  input::TranslateMenu(menu);
  std::vector<ShortString> labels;
  for (int k = 0; k < menu.Count; ++k)
    labels.push_back(menu.Items[k].Label);
  return labels;
}

// The buttons of the program's boxes with more than one, by their Russian labels.
const std::map<std::string, std::vector<const char*>> kButtonSets = {
    {"yes/no", {"~Д~а", "~Н~ет"}},
    {"file exists", {"~Н~ОВОЕ ИМЯ", "~С~ТЕРЕТЬ СТАРЫЙ", "~О~ТМЕНИТЬ ЗАПИСЬ"}},
    {"write error", {"~П~ОВТОРИТЬ", "~О~ТМЕНИТЬ"}},
    {"disk error", {"~И~гнорировать", "~П~овторить", "прекратить ~О~перацию~", "прекратить п~Р~ограмму"}},
    {"network message", {"\r\x0E~П~родолжить работу\x0E~О~тветить"}},
};

TEST(Languages, EveryMenuAndBoxHasItsOwnHotLetters) {
  for (const Language language : {Language::Russian, Language::English}) {
    SCOPED_TRACE(language == Language::English ? "English" : "Russian");
    const support::UseLanguage in(language);
    ExpectUniqueHotLetters("main menu", MenuLabels(app::VEKMAINPro), language, 5);
    ExpectUniqueHotLetters("help submenu", MenuLabels(app::VEKHelp), language, 5);
    ExpectUniqueHotLetters("results submenu", MenuLabels(app::VEKView), language, 5);
    for (const auto& [box, russian] : kButtonSets) {
      std::vector<ShortString> labels;
      for (const char* r : russian) {
        // A label list separated by character 14 is one text: each piece a button.
        const ShortString all = lang::T(ShortString(r));
        ShortString piece;
        for (int i = 0; i < all.Length(); ++i) {
          if (all[i] == 14) {
            labels.push_back(piece);
            piece = ShortString();
          } else {
            piece.Append(all[i]);
          }
        }
        labels.push_back(piece);
      }
      ExpectUniqueHotLetters(box, labels, language, russian.size() == 1 ? 2 : russian.size());
    }
  }
}

class TableLanguages : public testing::Test {
 protected:
  void SetUp() override {
    platform::InitHeap();
    net_.LoadSampleNetwork();
    ASSERT_TRUE(app::ComputeSchedule(net_));
  }
  void TearDown() override {
    if (app::ResultLines != nullptr) util::ListFree(app::ResultLines);
  }
  app::Network net_;
  std::vector<ShortString> Table(Language language) {
    const support::UseLanguage in(language);
    EXPECT_TRUE(app::BuildResultLines(net_));
    std::vector<ShortString> out;
    for (std::int32_t pos = 1; pos <= util::ListCount(app::ResultLines); ++pos)
      out.push_back(util::ListGetStr(app::ResultLines, pos));
    return out;
  }
};

// The CP866 box characters (B3h..DAh) of a line, with their positions.
std::vector<std::pair<int, std::uint8_t>> Frame(const ShortString& line) {
  std::vector<std::pair<int, std::uint8_t>> frame;
  for (int i = 0; i < line.Length(); ++i)
    if (line[i] >= 0xB3 && line[i] <= 0xDA) frame.emplace_back(i, line[i]);
  return frame;
}

TEST_F(TableLanguages, TheEnglishTableHasTheBoxesAndWidthsOfTheRussianOne) {
  const std::vector<ShortString> russian = Table(Language::Russian);
  const std::vector<ShortString> english = Table(Language::English);
  ASSERT_EQ(english.size(), russian.size());
  EXPECT_NE(english[0], russian[0]);
  EXPECT_EQ(english[0].Copy(1, 20), russian[0].Copy(1, 20));  // the title's indent
  for (std::size_t k = 1; k < russian.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(english[k].Length(), app::kTableWidth);
    EXPECT_EQ(Frame(english[k]), Frame(russian[k]));
    // Everything but the frame is ASCII; the rows of numbers are the same.
    for (int i = 0; i < english[k].Length(); ++i) {
      if (english[k][i] < 0xB3 || english[k][i] > 0xDA) {
        EXPECT_LT(english[k][i], 0x80) << i;
      }
    }
    if (k > 4) {
      EXPECT_EQ(english[k], russian[k]);
    }
  }
  EXPECT_NE(english[2], russian[2]);
  EXPECT_NE(english[3], russian[3]);
  // A table shown from its line source (a long one) has the same lines in either language.
  for (const Language language : {Language::Russian, Language::English}) {
    const std::vector<ShortString> held = Table(language);
    const support::UseLanguage in(language);
    for (std::size_t k = 0; k < held.size(); ++k) {
      EXPECT_EQ(app::TableLine(net_, static_cast<std::int32_t>(k + 1)), held[k]) << k;
    }
  }
  for (const unsigned char c : english[0].View())
    EXPECT_LT(c, 0x80);
}

}  // namespace
