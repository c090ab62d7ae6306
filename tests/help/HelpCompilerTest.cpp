// The help compiler run as the build runs it, on good and bad sources; its output read back
// with the help reader. Also the program's own help file as the build made it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/HelpImage.h"
#include "help/HelpFile.h"
#include "help/HelpLoader.h"
#include "platform/heap/Heap.h"
#include "util/LinkList.h"
#include "support/Run.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  return e2e::Slurp(p);
}

// What a compiler run leaves to check: its exit status and the text it wrote to the error stream.
struct Outcome {
  int status;
  std::string err;
};

// Compiles source text with the built helpc into out; with metrics, also checks the widths.
Outcome Compile(const std::string& name, const std::string& source, const fs::path& out,
                const fs::path& metrics = {}) {
  fs::path dir = fs::path(HELP_TEST_DIR) / "compiler";
  fs::create_directories(dir);
  fs::path src = dir / (name + ".txt");
  // Binary mode keeps CR LF and deliberately broken bytes as they are in the test. The temporary
  // stream is closed at the end of the statement, so the compiler reads a complete file.
  std::ofstream(src, std::ios::binary) << source;
  // Removes the output of an earlier run. Without this a refused source could seem to have
  // produced a file.
  fs::remove(out);
  e2e::RunOptions o;
  o.script = false;
  o.name = name;
  o.args = {src.string(), out.string()};
  // The option is left out entirely when no metrics are given, so the compiler measures nothing.
  if (!metrics.empty()) o.args.insert(o.args.end(), {"--fit", metrics.string()});
  const e2e::RunResult r = e2e::Run(HELPC_PATH, "", o);
  return {r.exit_code, r.err};
}

class HelpCompiler : public helptest::HelpEnv {
 protected:
  // ASSERT_EQ needs a function returning void and leaves only this one on failure. The calling
  // test continues.
  void InstallFile(const fs::path& p) {
    std::string image = ReadFile(p);
    ASSERT_EQ(help::InstallHelpImage(image.data(), static_cast<std::uint32_t>(image.size())), 0) << p;
  }
};

using Lines = std::vector<std::string>;

TEST_F(HelpCompiler, CompilesTopicsLinksAndVariants) {
  fs::path out = fs::path(HELP_TEST_DIR) / "good.HLP";
  // The topics are written out of order, with negative and largest numbers, and linked by names in
  // another case. One link has a label, and topic 0 ends in blank lines that must not be shown.
  std::string source =
      "@# a comment\n"
      "\n"
      "@topic 0 Содержание\n"
      "Начало\r\n"  // CR LF in the source is one line end
      "{ Введение }\n"
      "{Смотри:ДЕТАЛИ}\n"
      "@@ - a line beginning with an at sign\n"
      "Осознал`/а/и/о`!   \n"
      "\n"
      "\n"
      "@topic -5 введение\n"
      "  intro\n"
      "@topic 2147483647 Детали\n"
      "\n"
      "details\n"
      "@topic 3 Empty\n";
  Outcome r = Compile("good", source, out);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  InstallFile(out);
  // Picks the second of the forms between the backquotes. The list /а/и/о starts with an empty
  // form, so 1 adds nothing and 2 adds а.
  help::HelpGender = 2;
  EXPECT_EQ(Load(0),
            (Lines{"Начало", "  intro", "", "details", "@ - a line beginning with an at sign", "Осознала!"}));
  // A topic with a heading and no lines is allowed and loads as an empty list.
  EXPECT_EQ(Load(3), Lines{});
  help::TopicEntry e{};
  // Zero means found. The search ignores case, in Cyrillic too, while the stored name keeps the
  // spelling of the source.
  ASSERT_EQ(help::FindTopic(ShortString("ВВЕДЕНИЕ"), e), 0);
  EXPECT_EQ(e.number, -5);
  EXPECT_EQ(help::TopicName(e).ToUtf8(), "введение");
}

TEST_F(HelpCompiler, LongestLineAndNameFit) {
  fs::path out = fs::path(HELP_TEST_DIR) / "longest.HLP";
  std::string line;
  // The line has 510 bytes in the source and 255 in the file, so the limit must be counted in
  // characters after conversion. The name of 31 letters tests its own limit in the same way.
  for (int i = 0; i < 255; ++i)
    line += "ж";  // two bytes of UTF-8, one character of the file
  std::string name;
  for (int i = 0; i < 31; ++i)
    name += "Я";
  Outcome r = Compile("longest", "@topic 1 " + name + "\n" + line + "\n", out);
  ASSERT_EQ(r.status, 0) << r.err;
  InstallFile(out);
  EXPECT_EQ(Load(1), Lines{line});
}

TEST_F(HelpCompiler, RefusesBadSourcesNamingTheLine) {
  // One character more than the longest line allowed, as the name of 32 below is one more than the
  // longest name.
  std::string long_line;
  for (int i = 0; i < 256; ++i)
    long_line += "ж";
  std::string long_name(32, 'N');
  struct Case {
    const char* what;
    std::string source;
    int line;
    const char* says;
  } cases[] = {
      {"duplicate number", "@topic 1 A\na\n@topic 2 B\n@topic 1 C\n", 4,
       "duplicate topic number 1 (first at line 1)"},
      {"duplicate name", "@topic 1 Intro\n@topic 2 INTRO\n", 2, "duplicate topic name"},
      {"duplicate cyrillic name", "@topic 1 содержание\n@topic 2 СОДЕРЖАНИЕ\n", 2, "duplicate topic name"},
      {"missing link", "@topic 0 A\nx\n{nowhere}\n", 3, "missing topic \"NOWHERE\""},
      {"line over 255", "@topic 0 A\n" + long_line + "\n", 2, "256 characters"},
      {"cycle", "@topic 0 A\n{B}\n@topic 1 B\n\n{C}\n@topic 2 C\n{a}\n", 7,
       "closes a cycle: A -> B -> C -> A"},
      {"self link", "@topic 0 A\nx\n{label: A}\n", 3, "closes a cycle"},
      {"text beside a link", "@topic 0 A\n@topic 1 B\nsee {A} here\n", 3, "text beside a link"},
      {"two links", "@topic 0 A\n@topic 1 B\n{A}{A}\n", 3, "more than one link"},
      {"open brace", "@topic 0 A\n{A\n", 2, "without \"}\""},
      {"close brace", "@topic 0 A\nA}\n", 2, "without \"{\""},
      {"empty link", "@topic 0 A\n{ }\n", 2, "without a topic name"},
      {"unpaired quote", "@topic 0 A\nОсознал`/а/и/о!\n", 2, "unpaired"},
      {"five variants", "@topic 0 A\n`a/b/c/d/e`\n", 2, "more than four"},
      {"not in CP866", "@topic 0 A\nцена 5 €\n", 2, "U+20AC"},
      {"tab", "@topic 0 A\na\tb\n", 2, "tab"},
      {"bad UTF-8", "@topic 0 A\n\xff\n", 2, "UTF-8"},
      {"text before a topic", "\nhello\n@topic 0 A\n", 2, "before the first"},
      {"no number", "@topic Name\n", 1, "a number and a name"},
      {"no name", "@topic 5\n", 1, "no name"},
      {"number too large", "@topic 2147483648 A\n", 1, "32 bits"},
      {"name too long", "@topic 1 " + long_name + "\n", 1, "longer than 31"},
      {"unknown directive", "@topic 0 A\n@include x\n", 2, "unknown directive"},
      {"no topics", "@# nothing\n", 1, "no topic"},
  };
  fs::path out = fs::path(HELP_TEST_DIR) / "bad.HLP";
  int n = 0;
  for (const Case& c : cases) {
    // A separate name for each case, so its source stays on disk for inspection and the message
    // can be matched to it, as in bad5.txt:7.
    std::string name = "bad" + std::to_string(n++);
    Outcome r = Compile(name, c.source, out);
    EXPECT_NE(r.status, 0) << c.what;
    std::string where = name + ".txt:" + std::to_string(c.line) + ": ";
    EXPECT_NE(r.err.find(where), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    // Compile removed any older file first, so a file found here would come from the refused
    // source.
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

TEST_F(HelpCompiler, RefusesAFileTooLargeForOneBlock) {
  std::string source = "@topic 0 A\n";
  // 700 lines of 101 bytes make 70700, above the limit of 65520. Each line alone is well within
  // 255 characters, so only the total can cause the refusal.
  for (int i = 0; i < 700; ++i)
    source += std::string(100, 'x') + "\n";
  fs::path out = fs::path(HELP_TEST_DIR) / "large.HLP";
  Outcome r = Compile("large", source, out);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("65520"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

// Metrics of a window that shows `room` pixels, each character `width` wide but "W", 20.
fs::path WriteMetrics(const std::string& name, const std::string& text) {
  fs::path p = fs::path(HELP_TEST_DIR) / "compiler" / (name + ".metrics");
  // The directory is made here too, since the metrics are written before Compile has had a chance
  // to create it.
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  return p;
}
std::string Metrics(int room) {
  std::string m = "room " + std::to_string(room) + "\n";
  for (int c = 0; c < 256; ++c)
    m += "char " + std::to_string(c) + " " + (c == 'W' ? "20" : "10") + "\n";
  return m;
}

TEST_F(HelpCompiler, WarnsAboutLinesWiderThanTheWindowAndStillCompiles) {
  const fs::path metrics = WriteMetrics("room100", Metrics(100));
  // Ten digits take 10 * 10 = 100 pixels and just fit; nine and a W take 110. The forms of a word
  // are measured one by one: abcdef with the third form ghijk has 11 characters, or 110 pixels,
  // while ghij makes exactly 100.
  struct Case {
    const char* what;
    std::string source;
    int warned_line;  // 0: no warning
    const char* says;
  } cases[] = {
      {"exactly the room", "@topic 0 A\n0123456789\n", 0, ""},
      {"one pixel over", "@topic 0 A\n012345678W\n", 2, "110 pixels wide in the help window's font; 100 fit"},
      {"trailing blanks dropped", "@topic 0 A\n0123456789     \n", 0, ""},
      {"leading blanks count", "@topic 0 A\n x\n  0123456789\n", 3, "120 pixels"},
      {"the widest word form", "@topic 0 A\nabcdef`/g/ghijk/gh`\n", 2, "110 pixels wide in the help window's font (word form 3)"},
      {"every form fits", "@topic 0 A\nabcdef`/g/ghij/gh`\n", 0, ""},
      {"a link line is the linked topic", "@topic 0 A\n{label with a very long text:B}\n@topic 1 B\nb\n", 0, ""},
  };
  const fs::path out = fs::path(HELP_TEST_DIR) / "fit.HLP";
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "fit" + std::to_string(n++);
    const Outcome r = Compile(name, c.source, out, metrics);
    // A line that is too wide is a warning only: the status stays 0 and the output is written.
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_TRUE(fs::exists(out)) << c.what;
    if (c.warned_line == 0) {
      // The whole error stream must be empty, so an unexpected warning on another line fails as
      // well.
      EXPECT_EQ(r.err, "") << c.what;
      continue;
    }
    const std::string where = name + ".txt:" + std::to_string(c.warned_line) + ": warning: ";
    EXPECT_NE(r.err.find(where), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
  }
  // Without --fit nothing is measured.
  EXPECT_EQ(Compile("unmeasured", "@topic 0 A\n012345678W\n", out).err, "");
}

TEST_F(HelpCompiler, RefusesMetricsItCannotRead) {
  const fs::path out = fs::path(HELP_TEST_DIR) / "metrics.HLP";
  std::string missing_char = Metrics(100);
  // Cuts exactly one line from the list. The length is taken from the text of that line, so it
  // must match the width that Metrics gives to character 65.
  missing_char.erase(missing_char.find("char 65 "), std::string("char 65 10\n").size());
  // The first member also names the metrics file, so each case writes its own.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""}, {"no room", Metrics(0)}, {"a character missing", missing_char}, {"not a number", "room x\n"}};
  for (const auto& [what, text] : cases) {
    const Outcome r = Compile("metrics", "@topic 0 A\na\n", out, WriteMetrics(what, text));
    EXPECT_NE(r.status, 0) << what;
    EXPECT_NE(r.err.find("not a list of the help window's room"), std::string::npos) << what << ": " << r.err;
    EXPECT_FALSE(fs::exists(out)) << what;
  }
  // A file that is absent gets a different message from one that is present but malformed.
  const Outcome r = Compile("metrics", "@topic 0 A\na\n", out, fs::path(HELP_TEST_DIR) / "none.metrics");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
}

TEST_F(HelpCompiler, NeedsASourceAndAnOutput) {
  e2e::RunOptions o;
  o.script = false;
  o.name = "no_arguments";
  // Called with no arguments at all; the second run below has both, but its source doesn't exist.
  EXPECT_NE(e2e::Run(HELPC_PATH, "", o).exit_code, 0);
  o.name = "missing_source";
  o.args = {"/nonexistent/help.txt", (e2e::TestDir("out") / "x.HLP").string()};
  EXPECT_NE(e2e::Run(HELPC_PATH, "", o).exit_code, 0);
}

// ---- the program's own help ----

TEST_F(HelpCompiler, ShippedHelpShowsEveryTopicFromTopicZero) {
  InstallFile(PLOTIX_HELP_FILE);
  // Loading topic 0 puts the lines of linked topics in place of the links, so this list should
  // contain everything reachable from it.
  Lines all = Load(0);
  ASSERT_FALSE(all.empty());
  EXPECT_NE(all[0].find("Программа по методу критического пути"), std::string::npos);
  // Every topic's lines appear, in one piece, in what F1 on a menu shows.
  std::string image = ReadFile(PLOTIX_HELP_FILE);
  // The count is copied out of the image byte by byte, because text held in a string needn't be
  // aligned for a 32-bit number.
  std::int32_t count;
  std::memcpy(&count, image.data() + 16, 4);
  // Topics 0 to 5 are required at the end, so a smaller count can't be right.
  ASSERT_GE(count, 6);
  std::set<std::int32_t> numbers;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t number;
    // The table of topics starts at byte 256 with 44 bytes an entry, the number first. Entry 2 is
    // read at 256 + 88 = 344.
    std::memcpy(&number, image.data() + 256 + 44 * i, 4);
    numbers.insert(number);
    Lines own = Load(number);
    // An empty list would match at any position, so it has to be refused before the search.
    ASSERT_FALSE(own.empty()) << "topic " << number;
    bool found = false;
    // Tries each position at which the topic's lines still fit. The counter is raised once more
    // after a hit, before the condition ends the loop: a match at 4 leaves it at 5.
    std::size_t at = 0;
    for (; !found && at + own.size() <= all.size(); ++at)
      found = std::equal(own.begin(), own.end(), all.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_TRUE(found) << "topic " << number << " is not reachable from topic 0";
    // A topic included in another one stands apart from what comes before it.
    if (found && number != 0 && at > 1) {
      // Because of that extra step the line before the match is two back, and at > 1 means there
      // is one. Finding nothing but blanks covers both an empty line and one of spaces.
      EXPECT_EQ(all[at - 2].find_first_not_of(' '), std::string::npos)
          << "no blank line before topic " << number << ": " << all[at - 2];
    }
  }
  // The help submenu's subjects: using help, work, modes, results, exit.
  for (std::int32_t n = 0; n <= 5; ++n)
    EXPECT_TRUE(numbers.count(n)) << "topic " << n;
}

TEST_F(HelpCompiler, ShippedHelpFitsTheHelpWindowAndNamesTheSwitches) {
  // Measured as the build measured the help window in the default help font.
  const Outcome fit = Compile("shipped", ReadFile(PLOTIX_HELP_SOURCE), fs::path(HELP_TEST_DIR) / "shipped.HLP",
                              PLOTIX_HELP_METRICS);
  EXPECT_EQ(fit.status, 0) << fit.err;
  // The status alone isn't enough, since lines that are too wide only give warnings.
  EXPECT_EQ(fit.err, "");
  InstallFile(PLOTIX_HELP_FILE);
  std::string text;
  // The text of all four word forms is collected, because a word sought below may appear in only
  // one of them.
  for (int form = 1; form <= 4; ++form) {
    help::HelpGender = static_cast<std::uint8_t>(form);
    for (const std::string& l : Load(0)) {
      // A backquote or brace here would mean that a word form or a link had reached the reader
      // unresolved.
      EXPECT_EQ(l.find('`'), std::string::npos) << l;
      EXPECT_EQ(l.find('{'), std::string::npos) << l;
      text += l + "\n";
    }
  }
  // Each phrase must stand within one line, as the lines are joined with line ends. The blank
  // after /D keeps /DD and /DEMO from counting as that switch.
  for (const char* word : {"F1",          "F3",
                           "F5",          "Alt-X",
                           "Esc",         "DEMO",
                           "/DEMO",       "/D ",
                           "/DD",         "/NoHalt",
                           "/XMS-",       "/XMS+",
                           "/SaveBack-",  "/SaveBack+",
                           "/ReDraw+",    "/ReDraw-",
                           "/Pages+",     "/Pages-",
                           "/CC",         "/FONT",
                           "/pc",         "/HI",
                           "/NoMouse",    "/VGA",
                           "/EGA",        "/CGA",
                           "/MCGA",       "/IBM8514",
                           "Scroll Lock", "Еще ?",
                           "от 0 до 16",  "18",
                           "PRN",         "Свободный резерв",
                           "/CONTRAST",   "F9",
                           "2,5",         "Записать сеть на диск",
                           "Открыть сеть с диска", "Файл не найден"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
