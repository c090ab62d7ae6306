// Sessions of the real program (build/plotix) run headless: with the help file built beside
// it, F1 on the main menu opens the help window on topic 0, the arrows scroll it and Esc gives
// the menu back exactly as it was.
// A copy of the program without a help file beside it only beeps at F1: nothing on the
// screen changes and the menu item bound to F1 does not act.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/HelpImage.h"
#include "support/HelpRun.h"
#include "support/Golden.h"

namespace {

namespace fs = std::filesystem;
using helprun::SamePixels;

const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

// The help window on a 640x350 screen (522 wide, 8/10 of the screen high, centred).
constexpr int kX1 = 58, kY1 = 35, kX2 = 580, kY2 = 314;

bool Says(const helprun::Run& r, const std::string& line) {
  for (const std::string& l : r.OutLines())
    if (l.find(line) != std::string::npos) return true;
  return false;
}

void ExpectNormalEnd(const helprun::Run& r) {
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(Says(r, kNormalEnd)) << r.Dump();
}

// Whether a and b differ only inside the rectangle.
bool SameOutside(const platform::IndexedImage& a, const platform::IndexedImage& b, int x1, int y1, int x2,
                 int y2) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
      if (a.pixels[y * a.width + x] != b.pixels[y * b.width + x]) return false;
    }
  return true;
}

const std::vector<std::string> kLeave = {"Alt-X", "Enter"};

std::vector<std::string> Then(std::vector<std::string> steps, const std::vector<std::string>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(HelpSession, F1OnTheMainMenuShowsTopicZeroAndEscGivesTheMenuBack) {
  ASSERT_TRUE(fs::exists(PLOTIX_HELP_FILE));
  const helprun::Run r =
      helprun::RunIn("with_help", PLOTIX_BINARY, "",
                     Then({"shot before.png", "F1", "shot help.png", "Down", "shot down.png", "Down",
                           "shot down2.png", "Up", "Up", "shot up.png", "PgDn", "shot pgdn.png", "Ctrl-End",
                           "shot end.png", "Esc", "shot after.png"},
                          kLeave));
  ExpectNormalEnd(r);
  const auto before = r.Shot("before.png");
  const auto help = r.Shot("help.png");
  EXPECT_FALSE(SamePixels(help, before)) << "F1 opened no window";
  EXPECT_TRUE(SameOutside(help, before, kX1, kY1, kX2, kY2)) << "the help window is centred, 8/10 high";
  EXPECT_TRUE(e2e::MatchesGolden("help", "topic0", help));
  // Each arrow moves the text a line; back up, the first page is as it was.
  const auto down = r.Shot("down.png"), down2 = r.Shot("down2.png");
  EXPECT_FALSE(SamePixels(down, help));
  EXPECT_FALSE(SamePixels(down2, down));
  EXPECT_TRUE(SamePixels(r.Shot("up.png"), help));
  EXPECT_FALSE(SamePixels(r.Shot("pgdn.png"), down2));
  EXPECT_TRUE(e2e::MatchesGolden("help", "topic0_end", r.Shot("end.png")));
  EXPECT_TRUE(SamePixels(r.Shot("after.png"), before)) << "Esc leaves the screen as before F1";
}

// Two runs of `program` from F1 on: `downs` Downs, each page shot; the same Downs, each page
// drawn anew with the keys `anew` before its shot. Each page of the first run is the page of
// the second and differs from the one before it. prepare(dir) puts files beside the runs.
template <typename Prepare>
void ExpectEachDownAsDrawnAnew(const std::string& name, const std::string& program, int downs,
                               const std::vector<std::string>& anew, Prepare prepare) {
  std::vector<std::string> down_steps = {"F1"}, anew_steps = {"F1"};
  for (int i = 1; i <= downs; ++i) {
    down_steps.insert(down_steps.end(), {"Down", "shot down" + std::to_string(i) + ".png"});
    anew_steps.push_back("Down");
    anew_steps.insert(anew_steps.end(), anew.begin(), anew.end());
    anew_steps.push_back("shot page" + std::to_string(i) + ".png");
  }
  down_steps.push_back("Esc");
  anew_steps.push_back("Esc");
  const helprun::Run a = helprun::RunIn(name + "_downs", program, "", Then(down_steps, kLeave), prepare);
  const helprun::Run b = helprun::RunIn(name + "_pages", program, "", Then(anew_steps, kLeave), prepare);
  ExpectNormalEnd(a);
  ExpectNormalEnd(b);
  for (int i = 1; i <= downs; ++i) {
    SCOPED_TRACE(i);
    const auto down = a.Shot("down" + std::to_string(i) + ".png");
    ASSERT_FALSE(down.pixels.empty());
    EXPECT_TRUE(SamePixels(down, b.Shot("page" + std::to_string(i) + ".png")));
    if (i > 1) {
      EXPECT_FALSE(SamePixels(down, a.Shot("down" + std::to_string(i - 1) + ".png")));
    }
  }
}

// Down moves the text already on the screen up a line and draws the line that comes in; the
// help font's strokes reach into the next line's cell. So each screen of Downs in a row is
// checked against the same lines drawn as a whole page, in a second run: a Down, then a PgDn
// and a PgUp from there.
TEST(HelpSession, EachDownShowsWhatAPageDrawnAnewShows) {
  constexpr int kDowns = 14;  // past the first page, whose lines then all came in by Down
  ExpectEachDownAsDrawnAnew("shipped", PLOTIX_BINARY, kDowns, {"PgDn", "PgUp"}, [](const fs::path&) {});
}

// The same over a help file of lines made for it, beside a copy of the program and its fonts:
// in the help font some lines reach into the next line's cell and some up to the top of their
// own. Every ordered pair of such lines (and of plain and empty ones) is once the line that
// leaves and the new first line; each page is drawn anew by Tab and Backspace, which work to
// the end of the text. Hot letters, in a colour of their own, come first and last: pages with
// them are drawn anew.
TEST(HelpSession, EachDownOverEveryPairOfLinesShowsWhatAPageDrawnAnewShows) {
  const std::vector<std::string> kinds = {
      "щука, цапля, рыба у дуба",  // a row below the line
      "jumpy fog, query",          // a few rows below it
      "ЙЁ ЁЙ ЙОД Ё",               // above the top of the cell
      "│░│ ┤├",                    // from its top row
      "+ < > ^ +",                 // from a few rows below its top
      "Щ(Й)ц|Ё|д [у] gj",          // above and below
      "ааа ооо ввв ннн",           // neither
      "",                          // nothing
  };
  const std::string hot = "~Г~орячая ~у~ клавиша\r\n";
  std::string text = hot;
  int count = 2;
  for (const std::string& a : kinds)
    for (const std::string& b : kinds) {
      text += a + "\r\n" + b + "\r\n";
      count += 2;
    }
  text += hot;
  const std::string image = helptest::MakeImage({{0, "ПАРЫ", text}});
  ExpectEachDownAsDrawnAnew("pairs", "./plotix", count - 1, {"Tab", "Backspace"}, [&](const fs::path& dir) {
    fs::copy_file(PLOTIX_BINARY, dir / "plotix");
    fs::permissions(dir / "plotix", fs::perms::owner_all, fs::perm_options::add);
    std::ofstream(dir / "plotix.HLP", std::ios::binary) << image;
    for (const auto& f : fs::directory_iterator(fs::path(PLOTIX_BINARY).parent_path()))
      if (f.path().extension() == ".ZUL") fs::copy_file(f.path(), dir / f.path().filename());
  });
}

TEST(HelpSession, WithoutAHelpFileF1ChangesNothing) {
  const helprun::Run r =
      helprun::RunIn("without_help", "./plotix", "",
                     Then({"shot before.png", "F1", "shot f1.png", "Right", "shot right.png", "Left", "F1",
                           "shot f1_again.png"},
                          kLeave),
                     [](const fs::path& dir) {
                       fs::copy_file(PLOTIX_BINARY, dir / "plotix");
                       fs::permissions(dir / "plotix", fs::perms::owner_all, fs::perm_options::add);
                     });
  ASSERT_FALSE(fs::exists(r.dir / "plotix.HLP"));
  ExpectNormalEnd(r);
  const auto before = r.Shot("before.png");
  EXPECT_TRUE(SamePixels(r.Shot("f1.png"), before)) << "no window, and the F1 item did not act";
  EXPECT_FALSE(SamePixels(r.Shot("right.png"), before)) << "the menu still takes keys";
  EXPECT_TRUE(SamePixels(r.Shot("f1_again.png"), before));
}

}  // namespace
