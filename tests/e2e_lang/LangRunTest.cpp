// The two interfaces of the program. The English one toured screen by screen (every menu, box
// and dialog, the help pages, the table, the chart, the information box) with reviewed
// reference pictures, with hot letters picked by Latin keys; a watch on what the program
// draws (text_watch_probe) finds no Russian letter on any English screen. The language as the
// locale, /EN, /RU and the settings file choose it; the Russian interface of a plain start.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/Golden.h"
#include "support/Run.h"
#include "support/Script.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::Script;

const std::vector<std::string> kEnglish = {"LC_ALL=en_US.UTF-8"};

// A Russian letter in UTF-8 text: the code points 0400h..04FFh start with D0h..D3h.
bool HasCyrillic(const std::string& utf8) {
  for (const unsigned char c : utf8)
    if (c >= 0xD0 && c <= 0xD3) return true;
  return false;
}

// The sample network with one work more, which ends at event 0: the calculation leaves it
// out and says so in the information box; the rest is the sample, its table and its chart.
void WriteLeftOutNetwork(const fs::path& dir) {
  std::ifstream in(SAMPLE_NETWORK);
  std::ofstream out(dir / "net.txt");
  out << in.rdbuf() << "5 0 1 1\n";
}

// Before any entry: saving the network (nothing to save) and opening a file that is not there.
// Typed entry: the value boxes, a start event refused, the question "More ?" answered with
// the Latin key of "No"; the table; saving it, the file dialog, the question about the file
// that exists answered "Cancel writing" by its key, and the box that says so.
// The hot letters the tours press, in the language of the run.
struct Letters {
  const char* no;      // "No" of the question "More ?" and of the exit question
  const char* save;    // "Save the result to disk" of the results menu
  const char* cancel;  // "Cancel writing" of the question about a file that exists
  const char* yes;     // "Yes" of the exit question
  const char* help;    // "F1-Help..." of the menu bar
  const char* work;    // "Work" of the help submenu
  const char* save_network;  // "save the netWork to disk" of the results menu
  const char* open_network;  // "Open a network from disk" of the results menu
};
const Letters kLatin = {"n", "s", "c", "y", "h", "w", "w", "o"};
const Letters kRussian = {"н", "з", "о", "д", "п", "р", "с", "о"};

Script EntryTour(const Letters& k = kLatin) {
  return Script()
      .Shot("start.png")
      .Key("F3")
      .Text(k.save_network)
      .Shot("no_works.png")
      .Key("Enter")
      .Key("F3")
      .Text(k.open_network)
      .Text("missing.cpn")
      .Key("Enter")
      .Shot("not_opened.png")
      .Key("Enter")
      .Key("F5")
      .Shot("entry_start.png")
      .Text("17")
      .Key("Enter")
      .Shot("entry_refused.png")
      .Key("Enter")
      .Key("Backspace", 3)
      .Text("0")
      .Key("Enter")
      .Shot("entry_end.png")
      .Text("1")
      .Key("Enter")
      .Shot("entry_duration.png")
      .Text("7")
      .Key("Enter")
      .Shot("entry_workers.png")
      .Text("10")
      .Key("Enter")
      .Shot("entry_more.png")
      .Text(k.no)
      .Shot("entry_table.png")
      .Key("Esc")
      .Key("F3")
      .Shot("results_menu.png")
      .Text(k.save)
      .Shot("file_dialog.png")
      .Text("out.txt")
      .Key("Enter")
      .Key("F3")
      .Text(k.save)
      .Key("Enter")
      .Shot("file_exists.png")
      .Text(k.cancel)
      .Shot("write_cancelled.png")
      .Key("Enter")
      .Key("Alt-X")
      .Shot("exit_question.png")
      .Text(k.no)
      .Key("Alt-X")
      .Text(k.yes);
}

constexpr int kHelpPages = 26;  // PgDn presses: more than the help has pages

// A network with a left-out work opened at start: the information box, the table, the chart,
// the version box, the help window page by page, the help submenu picked by its Latin letter
// and its box.
Script ResultsTour(const Letters& k = kLatin) {
  Script s;
  s.Shot("info_box.png").Key("Enter").Shot("table.png").Key("F3").Key("Down").Key("Enter").Shot("chart.png");
  s.Key("F9").Shot("version_box.png").Key("Enter");
  s.Key("F1").Shot("help_00.png");
  for (int page = 1; page <= kHelpPages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "help_%02d.png", page);
    s.Key("PgDn").Shot(name);
  }
  s.Key("Esc").Text(k.help).Shot("help_menu.png").Text(k.work).Shot("no_help.png").Key("Enter");
  return s + Script().Key("Alt-X").Text(k.yes);
}

RunResult Tour(const std::string& program, const Script& script, const std::vector<std::string>& env,
               std::vector<std::string> args, const std::string& name) {
  RunOptions o;
  o.env = env;
  o.args = std::move(args);
  o.name = name;
  o.prepare = WriteLeftOutNetwork;
  return program.empty() ? e2e::RunPlotix(script, o) : e2e::Run(program, script, o);
}

const char* const kEntryShots[] = {"start",          "no_works",       "not_opened",    "entry_start",   "entry_refused", "entry_end",
                                   "entry_duration", "entry_workers", "entry_more",    "entry_table",
                                   "results_menu",   "file_dialog",   "file_exists",   "write_cancelled",
                                   "exit_question"};
const char* const kResultShots[] = {"info_box", "table", "chart", "version_box", "help_menu", "no_help"};

TEST(EnglishTour, EveryScreenMatchesItsReference) {
  const RunResult entry = Tour("", EntryTour(), kEnglish, {}, "entry");
  ASSERT_EQ(entry.exit_code, 0) << entry.Dump();
  for (const char* shot : kEntryShots)
    EXPECT_TRUE(e2e::MatchesGolden("e2e_lang", shot, entry.Shot(std::string(shot) + ".png"))) << shot;
  // The file was written once and kept (the second save was cancelled): the English table,
  // CP866 with CR LF, no Russian letter in it, only the frame outside ASCII.
  const std::string saved = e2e::Slurp(entry.dir / "out.txt");
  EXPECT_EQ(saved.substr(0, 56), std::string(20, ' ') + "Parameters of the network schedule\r\n") << saved;
  for (const unsigned char c : saved)
    if (c >= 0x80) {
      EXPECT_TRUE(c >= 0xB3 && c <= 0xDA) << int(c);
    }

  const RunResult results = Tour("", ResultsTour(), kEnglish, {"--load", "net.txt"}, "results");
  ASSERT_EQ(results.exit_code, 0) << results.Dump();
  for (const char* shot : kResultShots)
    EXPECT_TRUE(e2e::MatchesGolden("e2e_lang", shot, results.Shot(std::string(shot) + ".png"))) << shot;
  // Every page of the help, up to the one the window stops at.
  int page = 0;
  for (;; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "help_%02d", page);
    const platform::IndexedImage shot = results.Shot(std::string(name) + ".png");
    EXPECT_TRUE(e2e::MatchesGolden("e2e_lang", name, shot)) << name;
    std::snprintf(name, sizeof name, "help_%02d.png", page + 1);
    if (page == kHelpPages || e2e::SamePixels(shot, results.Shot(name))) break;
  }
  EXPECT_LT(page, kHelpPages) << "the help has more pages than the tour turns";
  EXPECT_GT(page, 10) << "the help window did not turn its pages";
  EXPECT_NE(results.out.find("The program ended normally. Exit code : 0."), std::string::npos) << results.out;
}

// What the program draws, watched at the graphics library's text output: on the English tours
// no text with a Russian letter; the watch itself sees the Russian ones of the same tours.
TEST(EnglishTour, NoRussianLetterIsDrawn) {
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "Russian");
    const std::vector<std::string> env = english ? kEnglish : std::vector<std::string>{};
    const Letters& keys = english ? kLatin : kRussian;
    const RunResult entry =
        Tour(TEXT_WATCH_PROBE, EntryTour(keys), env, {}, english ? "watch_entry_en" : "watch_entry_ru");
    const RunResult results = Tour(TEXT_WATCH_PROBE, ResultsTour(keys), env, {"--load", "net.txt"},
                                   english ? "watch_results_en" : "watch_results_ru");
    ASSERT_EQ(entry.exit_code, 0) << entry.Dump();
    ASSERT_EQ(results.exit_code, 0) << results.Dump();
    std::set<std::string> drawn, russian;
    std::string all;  // every text drawn, a line each
    for (const RunResult* r : {&entry, &results})
      for (const std::string& line : e2e::Lines(r->err))
        if (line.rfind("drawn: ", 0) == 0) {
          drawn.insert(line.substr(7));
          all += line.substr(7) + "\n";
          if (HasCyrillic(line)) russian.insert(line.substr(7));
        }
    ASSERT_GT(drawn.size(), 100u) << "the watch saw little of the tour";
    if (english) {
      for (const std::string& t : russian)
        ADD_FAILURE() << "drawn on an English screen: " << t;
      for (const char* t : {"Critical path method !", "More ?", "Attention !", "Version...",
                            "The critical path method program", "Enter the start event number : ",
                            "Parameters of the network schedule", "Leaving the program"})
        EXPECT_NE(all.find(t), std::string::npos) << t;
    } else {
      EXPECT_GT(russian.size(), 50u);
      EXPECT_NE(all.find("Метод критического пути !"), std::string::npos);
    }
  }
}

// The English hot letters answer the keys they are on also while the keyboard types Russian:
// the exit question's "No" by the key of N ("т"), then "Yes" by the key of Y ("н"); the
// Russian interface keeps its own letters ("Д" on its key, the Latin "l" there too).
TEST(LanguageRuns, HotLettersAnswerTheirKeysOnEitherLayout) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* no;
    const char* yes;
    const char* end;
  };
  const Case cases[] = {
      {"english_on_russian_keys", kEnglish, "т", "н", "The program ended normally. Exit code : 0."},
      {"english_on_latin_keys", kEnglish, "n", "y", "The program ended normally. Exit code : 0."},
      {"russian_on_latin_keys", {}, "y", "l", "Программа завершена нормально. Код завершения : 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.env = c.env;
    o.name = c.name;
    const RunResult r = e2e::RunPlotix(Script().Key("Alt-X").Text(c.no).Shot("after_no.png").Key("Alt-X").Text(c.yes),
                                       o);
    EXPECT_EQ(r.exit_code, 0) << r.Dump();
    EXPECT_NE(r.out.find(c.end), std::string::npos) << r.Dump();
    EXPECT_FALSE(r.Shot("after_no.png").pixels.empty()) << "the answer No did not leave the program running";
  }
}

// What the command line prints: --help, --version, the batch table (UTF-8 and CP866), a
// refused network's message, and an unknown switch's warning with the exit report.
struct Printed {
  std::string help, version, table, table_cp866, refused, warning;
  friend bool operator==(const Printed&, const Printed&) = default;
};

Printed PrintedWith(const std::vector<std::string>& env, const std::vector<std::string>& extra,
                    const std::string& name) {
  Printed p;
  auto run = [&](std::vector<std::string> args, const std::string& what, bool script = false) {
    RunOptions o;
    // The case's own locale variables instead of the runner's LC_ALL (none at all: the runner's).
    if (!env.empty()) o.env.push_back("-LC_ALL");
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.args = std::move(args);
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    o.script = script;
    o.name = name + "_" + what;
    o.prepare = [](const fs::path& d) { std::ofstream(d / "bad.txt") << "0 1 7 10\nx 1 7 10\n"; };
    return e2e::RunPlotix(script ? Script().Key("Alt-X").Key("Enter").str() : "", o);
  };
  const RunResult help = run({"--help"}, "help"), version = run({"--version"}, "version");
  const RunResult table = run({"--batch", "--demo"}, "table"),
                  cp866 = run({"--batch", "--demo", "--cp866"}, "cp866");
  const RunResult refused = run({"--batch", "bad.txt"}, "refused");
  const RunResult warned = run({"/nonsense"}, "warned", true);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(table.exit_code, 0);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(warned.exit_code, 0) << warned.Dump();
  p.help = help.out;
  p.version = version.out;
  p.table = table.out;
  p.table_cp866 = cp866.out;
  p.refused = refused.err;
  p.warning = warned.err + warned.out;
  return p;
}

// C, POSIX, no locale at all, LANGUAGE in the C locale, any other language and /RU over an
// English locale all print what a plain start prints: the Russian interface.
TEST(LanguageRuns, EveryNonEnglishLocalePrintsThePlainStartsRussian) {
  const Printed plain = PrintedWith({}, {}, "plain");
  EXPECT_TRUE(HasCyrillic(plain.help));
  EXPECT_TRUE(HasCyrillic(plain.table));
  EXPECT_NE(plain.refused.find("строка 2"), std::string::npos) << plain.refused;
  EXPECT_NE(plain.warning.find("Программа завершена нормально"), std::string::npos) << plain.warning;
  struct Case {
    const char* name;
    std::vector<std::string> env, args;
  };
  const Case cases[] = {
      {"c", {"LANG=C"}, {}},
      {"posix", {"LC_ALL=POSIX", "LANG=en_US.UTF-8"}, {}},
      {"c_language", {"LANG=C", "LANGUAGE=en"}, {}},
      {"russian", {"LANG=ru_RU.UTF-8"}, {}},
      {"german", {"LANG=de_DE.UTF-8", "LANGUAGE=de"}, {}},
      {"switch", {"LANG=en_US.UTF-8"}, {"/RU"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PrintedWith(c.env, c.args, c.name) == plain);
  }
}

// An English locale, or /EN over any other: everything printed is English, with no Russian
// letter; the batch table keeps the layout and the numbers of the Russian one.
TEST(LanguageRuns, AnEnglishLocaleOrEnPrintsEnglishOnly) {
  const Printed plain = PrintedWith({}, {}, "plain_en");
  struct Case {
    const char* name;
    std::vector<std::string> env, args;
  };
  const Case cases[] = {
      {"lang", {"LANG=en_US.UTF-8"}, {}},
      {"lc_messages", {"LC_MESSAGES=en_GB.UTF-8", "LANG=ru_RU.UTF-8"}, {}},
      {"language", {"LANGUAGE=en:ru", "LANG=ru_RU.UTF-8"}, {}},
      {"switch", {"LANG=C"}, {"/EN"}},
      {"switch_lower", {"LANG=ru_RU.UTF-8"}, {"/en"}},
  };
  Printed first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p = PrintedWith(c.env, c.args, c.name);
    for (const std::string* text : {&p.help, &p.version, &p.table, &p.refused, &p.warning}) {
      EXPECT_FALSE(HasCyrillic(*text)) << *text;
      EXPECT_FALSE(text->empty());
    }
    for (const unsigned char ch : p.table_cp866)
      if (ch >= 0x80) {
        EXPECT_TRUE(ch >= 0xB3 && ch <= 0xDA) << int(ch);  // only the frame
      }
    EXPECT_NE(p.refused.find("bad.txt, line 2: start event \"x\" is not a number"), std::string::npos)
        << p.refused;
    EXPECT_NE(p.warning.find("\"/nonsense\" is not a switch of the program"), std::string::npos) << p.warning;
    EXPECT_NE(p.warning.find("The program ended normally. Exit code : 0."), std::string::npos) << p.warning;
    const std::vector<std::string> en = e2e::Lines(p.table), ru = e2e::Lines(plain.table);
    ASSERT_EQ(en.size(), ru.size());
    for (std::size_t k = 4; k < en.size(); ++k)
      EXPECT_EQ(en[k], ru[k]) << k;
    if (first.help.empty()) first = p;
    EXPECT_TRUE(p == first);
  }
}

// The setting "Язык" of section "Пользователь" chooses the language of an interactive run over
// the locale, /EN and /RU over the setting; the setting is kept when the file is written at
// the end, and a file without it gets none. Each run is of a copy of the program in a
// directory of its own, whose settings file it is.
TEST(LanguageRuns, TheSettingChoosesAndIsKept) {
  struct Case {
    const char* name;
    const char* setting;  // nullptr: none in the file
    std::vector<std::string> env, args;
    bool english;
  };
  const Case cases[] = {
      {"en_over_c", "EN", {"LANG=C"}, {}, true},
      {"ru_over_english", "RU", {"LANG=en_US.UTF-8"}, {}, false},
      {"switch_over_setting", "EN", {}, {"/RU"}, false},
      {"none", nullptr, {"LANG=en_US.UTF-8"}, {}, true},
      {"unknown", "DE", {}, {}, false},
  };
  const fs::path program(e2e::PlotixBinary());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = e2e::TestDir(c.name);
    fs::copy_file(program, dir / "plotix");
    for (const auto& e : fs::directory_iterator(program.parent_path()))
      if (e.path().extension() == ".ZUL" || e.path().extension() == ".HLP")
        fs::copy_file(e.path(), dir / e.path().filename());
    const fs::path ini = dir / "SAVE" / "standard.ini";
    fs::create_directories(ini.parent_path());
    const std::string setting = c.setting ? c.setting : "";
    // As the program writes its files: CP866 ("Пользователь", "Язык"), CR LF.
    const std::string key = "\x9F\xA7\xEB\xAA=";
    if (c.setting != nullptr)
      std::ofstream(ini, std::ios::binary) << "[\x8F\xAE\xAB\xEC\xA7\xAE\xA2\xA0\xE2\xA5\xAB\xEC]\r\n"
                                           << key << setting << "\r\n";
    RunOptions o;
    o.in_dir = dir;
    o.env = {"-LC_ALL"};  // the case's own locale
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    o.args = c.args;
    const RunResult r = e2e::Run((dir / "plotix").string(), Script().Key("Alt-X").Key("Enter"), o);
    EXPECT_EQ(r.exit_code, 0) << r.Dump();
    const std::string end = c.english ? "The program ended normally. Exit code : 0."
                                      : "Программа завершена нормально. Код завершения : 0.";
    EXPECT_NE(r.out.find(end), std::string::npos) << r.out;
    const std::string written = e2e::Slurp(ini);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written.find(key + setting + "\r\n") != std::string::npos, c.setting != nullptr) << written;
  }
}

}  // namespace
