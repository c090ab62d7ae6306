// The network as a document, on the real binary: headless sessions typed as a person types
// (the results submenu's items to save and open a network, saving the table as CSV, the box
// about left-out works, --load) and batch runs (--csv, --chart, the warnings, --strict). What
// counts is what a user gets: the files written, the exit code, the console text and the
// pixels of the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <random>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunPlotix;
using e2e::RunResult;
using e2e::SamePixels;
using e2e::Slurp;

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A fresh directory of the test for the files a case reads and writes.
fs::path Fresh(const std::string& name) {
  return e2e::TestDir("files_" + name);
}

// A batch run: no script; `prepare` puts the files it reads beside it.
RunResult Batch(const std::string& name, const std::string& args, const std::string& stdin_text = "",
                std::function<void(const fs::path&)> prepare = {}, const std::vector<std::string>& env = {}) {
  e2e::RunOptions o;
  o.env = env;
  o.name = name;
  o.args = e2e::Words(args);
  o.script = false;
  o.stdin_text = stdin_text;
  o.prepare = std::move(prepare);
  return e2e::RunPlotix("", o);
}

// The result table of a network file as the batch mode writes it (CP866, CR LF: as the
// program saves it), or with other switches.
std::string BatchOutput(const fs::path& network, const std::string& switches = "--cp866") {
  static int runs = 0;
  const RunResult r = Batch("batch_" + std::to_string(++runs), "--batch '" + network.string() + "' " + switches);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  return r.out;
}

// --- What a person types, step after step. ------------------------------------------------
std::string KeyLine(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string TextLine(const std::string& text) {
  return e2e::Script().Text(text);
}
std::string Shot(const std::string& name) {
  return e2e::Script().Shot(name);
}
const std::string kLeave = KeyLine("Alt-X") + KeyLine("Enter");
// The results submenu by position: 1 table, 2 chart, 3 print, 4 save the table, 5 save the
// network, 6 open a network.
std::string Results(int item) {
  e2e::Script s;
  s.Key("F3").Key("Home");
  if (item > 1) s.Key("Down", item - 1);
  return s.Key("Enter");
}
// The same by the items' hot letters.
std::string SaveNetworkByLetter() {
  return e2e::Script().Key("F3").Text("с");
}
std::string OpenNetworkByLetter() {
  return e2e::Script().Key("F3").Text("О");
}
// A name typed whole into the file dialog's name field.
std::string Name(const fs::path& file) {
  return e2e::Script().Key("Ctrl-Y").Text(file.string()).Key("Enter");
}
std::string Answer(const std::string& text) {
  return e2e::Script().Key("Ctrl-Y").Text(text).Key("Enter");
}

// The lines of a network file that are works.
std::vector<std::string> WorkLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// A network of its own with fractions (halves and quarters), comments and CR LF line ends.
const std::string kOwnNetwork =
    "# own network\r\n0 1 2.5 3\r\n0 2 4 1\r\n1 3 1.5 2\r\n\r\n2 3 0.25 4\r\n3 4 3 1\r\n2 4 5.5 0\r\n";

TEST(NetworkFileE2E, TheDemoSavedWithItemFiveIsTheSampleTableInBatchMode) {
  const fs::path dir = Fresh("demo_saved");
  const fs::path net = dir / "net.txt";
  Write(net, "an older file");  // saving asks before it replaces it
  const RunResult r = RunPlotix("demo_saved_run", "/demo",
                                KeyLine("F5") + KeyLine("Esc") + SaveNetworkByLetter() + Shot("dialog.png") +
                                    Name(net) + Shot("exists.png") + TextLine("С") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string saved = Slurp(net);
  ASSERT_EQ(saved.substr(0, 1), "#") << saved;
  EXPECT_EQ(saved.find('\r'), std::string::npos);
  EXPECT_EQ(WorkLines(saved), WorkLines(Slurp(SAMPLE_NETWORK)));
  EXPECT_EQ(BatchOutput(net, ""), Slurp(SAMPLE_TABLE));
  EXPECT_FALSE(SamePixels(r.Shot("dialog.png"), r.Shot("exists.png")));
}

TEST(NetworkFileE2E, AnOpenedNetworkSavedAsATableIsItsBatchTableByteForByte) {
  const fs::path dir = Fresh("opened");
  Write(dir / "own.txt", kOwnNetwork);
  const RunResult r = RunPlotix("opened_run", "",
                                Results(6) + Name(dir / "own.txt") + Shot("table.png") + KeyLine("Esc") +
                                    Results(4) + Name(dir / "table.txt") + SaveNetworkByLetter() +
                                    Name(dir / "again.txt") + Results(2) + Shot("chart.png") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string expected = BatchOutput(dir / "own.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Slurp(dir / "table.txt"), expected);
  // Saved and opened again: the same table.
  EXPECT_EQ(BatchOutput(dir / "again.txt"), expected);
  EXPECT_EQ(WorkLines(Slurp(dir / "again.txt")),
            (std::vector<std::string>{"0 1 2.5 3", "0 2 4 1", "1 3 1.5 2", "2 3 0.25 4", "3 4 3 1", "2 4 5.5 0"}));
}

TEST(NetworkFileE2E, TheFourItemsKeepTheirLettersAndTheNewOnesHaveTheirOwn) {
  const fs::path dir = Fresh("letters");
  const RunResult r =
      RunPlotix("letters_run", "/demo",
                KeyLine("F5") + KeyLine("Esc") + KeyLine("F3") + TextLine("З") + Name(dir / "table.txt") +
                    KeyLine("F3") + TextLine("П") + KeyLine("F3") + TextLine("с") + Name(dir / "net.txt") +
                    KeyLine("F3") + TextLine("Т") + Shot("shown.png") + KeyLine("Esc") + Results(1) +
                    Shot("item1.png") + KeyLine("Esc") + KeyLine("F3") + KeyLine("End") + KeyLine("Enter") +
                    Name(dir / "net.txt") + Shot("opened.png") + KeyLine("Esc") + kLeave,
                {"PLOTIX_PRINTER=printer.out"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string table = BatchOutput(SAMPLE_NETWORK);
  EXPECT_EQ(Slurp(dir / "table.txt"), table);         // З: the table saved
  EXPECT_EQ(Slurp(r.dir / "printer.out"), table);     // П: printed
  EXPECT_EQ(WorkLines(Slurp(dir / "net.txt")), WorkLines(Slurp(SAMPLE_NETWORK)));  // с: the network
  EXPECT_TRUE(SamePixels(r.Shot("shown.png"), r.Shot("item1.png")));              // Т: the table shown
  // End: the last item, opening the network just saved, shows the same table.
  EXPECT_TRUE(SamePixels(r.Shot("shown.png"), r.Shot("opened.png")));
}

TEST(NetworkFileE2E, AFileThatCannotBeOpenedGivesAnErrorBoxAndChangesNothing) {
  const fs::path dir = Fresh("refused");
  struct Case {
    const char* name;
    const char* text;  // nullptr: no such file
  };
  const Case cases[] = {
      {"bad_line", "0 1 2 3\n0 2 x 1\n"},
      {"start_17", "0 1 2 3\n1000000 1000001 1 1\n"},
      {"no_works", "# nothing\n"},
      {"missing", nullptr},
  };
  const std::string demo_table = BatchOutput(SAMPLE_NETWORK);
  for (const Case& c : cases) {
    const fs::path file = dir / (std::string(c.name) + ".txt");
    if (c.text != nullptr) Write(file, c.text);
    const fs::path table = dir / (std::string(c.name) + "_table.txt");
    const RunResult r =
        RunPlotix(std::string("refused_") + c.name, "/demo",
                  KeyLine("F5") + KeyLine("Esc") + KeyLine("F3") + KeyLine("Esc") + Shot("before.png") +
                      OpenNetworkByLetter() + Name(file) + Shot("error.png") + KeyLine("Enter") +
                      Shot("after.png") + Results(4) + Name(table) + kLeave);
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_FALSE(SamePixels(r.Shot("before.png"), r.Shot("error.png"))) << c.name;
    EXPECT_TRUE(SamePixels(r.Shot("before.png"), r.Shot("after.png"))) << c.name;
    // The sample network is still the one computed.
    EXPECT_EQ(Slurp(table), demo_table) << c.name;
  }
  // Two bad lines of the same file give the same box; another line another one.
  const RunResult two = RunPlotix("refused_lines", "",
                                  OpenNetworkByLetter() + Name(dir / "bad_line.txt") + Shot("line2.png") +
                                      KeyLine("Enter") + OpenNetworkByLetter() + Name(dir / "start_17.txt") +
                                      Shot("line2b.png") + KeyLine("Enter") + kLeave);
  ASSERT_EQ(two.exit_code, 0) << two.err;
  EXPECT_FALSE(SamePixels(two.Shot("line2.png"), two.Shot("line2b.png")));
}

TEST(LoadE2E, TheLoadedNetworkIsShownAndSavesItsTable) {
  const fs::path dir = Fresh("load");
  Write(dir / "own.txt", kOwnNetwork);
  const RunResult r = RunPlotix("load_run", "--load '" + (dir / "own.txt").string() + "' /demo",
                                Shot("start.png") + KeyLine("Esc") + Results(4) + Name(dir / "table.txt") +
                                    KeyLine("F5") + Shot("asked.png") + KeyLine("Esc") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Slurp(dir / "table.txt"), BatchOutput(dir / "own.txt"));
  // Demonstration mode is off: the next calculation asks for works.
  EXPECT_FALSE(SamePixels(r.Shot("start.png"), r.Shot("asked.png")));
  // What --load shows is what opening the same file with item 6 shows.
  const RunResult opened = RunPlotix(
      "load_opened", "", Results(6) + Name(dir / "own.txt") + Shot("table.png") + KeyLine("Esc") + kLeave);
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  const platform::IndexedImage a = r.Shot("start.png"), b = opened.Shot("table.png");
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  // Below the menu bar (the bar itself is drawn only when the menu runs).
  int differ = 0;
  for (int y = 40; y < a.height - 30; ++y)
    for (int x = 0; x < a.width; ++x)
      differ += a.pixels[y * a.width + x] != b.pixels[y * a.width + x];
  EXPECT_EQ(differ, 0);
}

TEST(LoadE2E, ANetworkWithLeftOutWorksShowsTheBoxFirst) {
  const fs::path dir = Fresh("load_warn");
  Write(dir / "warn.txt", "0 1 2 3\n1 3 4 1\n");
  Write(dir / "clean.txt", "0 1 2 3\n1 2 4 1\n");
  const RunResult warn =
      RunPlotix("load_warn_run", "--load '" + (dir / "warn.txt").string() + "'",
                Shot("box.png") + KeyLine("Enter") + Shot("table.png") + KeyLine("Esc") + kLeave);
  const RunResult clean = RunPlotix("load_clean_run", "--load '" + (dir / "clean.txt").string() + "'",
                                    Shot("table.png") + KeyLine("Esc") + kLeave);
  ASSERT_EQ(warn.exit_code, 0) << warn.err;
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  EXPECT_FALSE(SamePixels(warn.Shot("box.png"), warn.Shot("table.png")));
  EXPECT_FALSE(SamePixels(warn.Shot("box.png"), clean.Shot("table.png")));
  // Closed with one key: the table, as without the box (the networks differ in one row).
  EXPECT_FALSE(SamePixels(warn.Shot("table.png"), clean.Shot("table.png")));
}

TEST(LoadE2E, ABadFileIsRefusedBeforeGraphicsStart) {
  const fs::path dir = Fresh("load_bad");
  Write(dir / "bad.txt", "0 1 2 3\n\n# the next one is wrong\n1 2 3\n");
  struct Case {
    const char* name;
    std::string args;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"bad_line", "--load '" + (dir / "bad.txt").string() + "'", 2, "bad.txt, line 4: missing"},
      {"missing", "/demo --load '" + (dir / "none.txt").string() + "'", 2, "none.txt"},
      {"no_name", "--load ''", 1, "--load"},
      {"option_for_name", "--load --load", 1, "--load"},
      {"twice", "--load a.txt --load b.txt", 1, "one network"},
  };
  for (const Case& c : cases) {
    // No display at all: a program that started graphics could not run here.
    e2e::RunOptions o;
    o.name = std::string("load_bad_") + c.name;
    o.args = e2e::Words(c.args);
    o.script = false;
    o.headless = false;
    o.env = {"-DISPLAY", "-WAYLAND_DISPLAY", "-PLOTIX_VIDEO", "LC_ALL=en_US.UTF-8"};  // read in English
    const RunResult r = e2e::RunPlotix("", o);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_FALSE(fs::exists(r.dir / "SAVE")) << c.name;
  }
}

TEST(CsvE2E, BatchCsvHoldsTheUnroundedValues) {
  const fs::path dir = Fresh("csv");
  Write(dir / "halves.txt", "1 2 1.5 2\n0 2 3 1\n0 1 2.5 3\n");
  // Worked by hand: the project takes 4; 0-2 has 1 of float.
  const std::string expected =
      "start,end,duration,workers,labour,early_start,early_finish,late_start,late_finish,total_float,free_float,"
      "name\n"
      "0,1,2.5,3,7.5,0,2.5,0,2.5,0,0,\n"
      "0,2,3,1,3,0,3,1,4,1,1,\n"
      "1,2,1.5,2,3,2.5,4,2.5,4,0,0,\n";
  const RunResult csv = Batch("csv_plain", "--batch '" + (dir / "halves.txt").string() + "' --csv");
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out, expected);
  std::string crlf;
  for (char ch : expected)
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  const RunResult cp866 = Batch("csv_cp866", "--csv --batch - --cp866", Slurp(dir / "halves.txt"));
  ASSERT_EQ(cp866.exit_code, 0) << cp866.err;
  EXPECT_EQ(cp866.out, crlf);
  // The table of the same network rounds what the CSV keeps.
  EXPECT_EQ(Batch("csv_table", "--batch '" + (dir / "halves.txt").string() + "'").out.find("2.5"), std::string::npos);
}

TEST(CsvE2E, SavingTheTableUnderACsvNameInTheProgram) {
  const fs::path dir = Fresh("csv_program");
  const std::string csv = Batch("csv_demo", "--batch --demo --csv").out;
  ASSERT_EQ(csv.substr(0, 6), "start,");
  const std::string table = BatchOutput(SAMPLE_NETWORK);
  struct Case {
    const char* name;
    const std::string* expected;
  };
  const Case cases[] = {{"plan.csv", &csv}, {"PLAN2.CSV", &csv}, {"plan.txt", &table}, {"plan.csv.txt", &table}};
  std::string script = KeyLine("F5") + KeyLine("Esc");
  for (const Case& c : cases)
    script += Results(4) + Name(dir / c.name);
  const RunResult r = RunPlotix("csv_program_run", "/demo", script + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const Case& c : cases)
    EXPECT_EQ(Slurp(dir / c.name), *c.expected) << c.name;
}

// Where `part` lies in `whole` pixel for pixel; {-1, -1} when nowhere.
std::pair<int, int> Find(const platform::IndexedImage& whole, const platform::IndexedImage& part) {
  if (part.pixels.empty() || part.width > whole.width || part.height > whole.height) return {-1, -1};
  for (int oy = 0; oy + part.height <= whole.height; ++oy)
    for (int ox = 0; ox + part.width <= whole.width; ++ox) {
      bool same = true;
      for (int y = 0; y < part.height && same; ++y)
        for (int x = 0; x < part.width && same; ++x)
          same = whole.pixels[(oy + y) * whole.width + ox + x] == part.pixels[y * part.width + x];
      if (same) return {ox, oy};
    }
  return {-1, -1};
}

TEST(ChartE2E, ThePictureIsTheChartWindowOfTheProgramPixelForPixel) {
  const fs::path dir = Fresh("chart");
  const RunResult batch = Batch("chart_batch", "--batch '" SAMPLE_NETWORK "' --chart '" + (dir / "chart.png").string() + "'");
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  EXPECT_EQ(batch.out, Slurp(SAMPLE_TABLE));  // the table goes out with it
  EXPECT_EQ(batch.err, "");
  platform::IndexedImage picture;
  std::string error;
  ASSERT_TRUE(platform::ReadIndexedPng((dir / "chart.png").string(), picture, &error)) << error;
  // The window of a 640x350 screen: more than half of it across, and down.
  EXPECT_GT(picture.width, 320);
  EXPECT_GT(picture.height, 175);
  EXPECT_LE(picture.width, 640);
  EXPECT_LE(picture.height, 350);
  // Bars, lines, labels, histogram: many colours, not a blank window.
  EXPECT_GE(std::set<std::uint8_t>(picture.pixels.begin(), picture.pixels.end()).size(), 6u);

  const RunResult shown = RunPlotix("chart_shown", "--load '" SAMPLE_NETWORK "'",
                                    KeyLine("Esc") + Results(2) + Shot("screen.png") + kLeave);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const platform::IndexedImage screen = shown.Shot("screen.png");
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(screen.height, 350);
  const auto at = Find(screen, picture);
  EXPECT_GE(at.first, 0) << "the picture is not the chart window of the screen";
  // Below the menu bar, where the chart window is.
  EXPECT_GT(at.second, 20);

  // Another network, another picture; with --csv the CSV goes out instead of the table.
  Write(dir / "own.txt", kOwnNetwork);
  const RunResult own =
      Batch("chart_own", "--batch '" + (dir / "own.txt").string() + "' --csv --chart '" + (dir / "own.png").string() + "'");
  ASSERT_EQ(own.exit_code, 0) << own.err;
  EXPECT_EQ(own.out.substr(0, 6), "start,");
  platform::IndexedImage other;
  ASSERT_TRUE(platform::ReadIndexedPng((dir / "own.png").string(), other, &error)) << error;
  EXPECT_FALSE(SamePixels(picture, other));

  // With --cp866 the table goes out as the program writes it; the picture is the same.
  const RunResult cp866 =
      Batch("chart_cp866", "--cp866 --chart '" + (dir / "again.png").string() + "' --batch '" SAMPLE_NETWORK "'");
  ASSERT_EQ(cp866.exit_code, 0) << cp866.err;
  EXPECT_EQ(cp866.out, BatchOutput(SAMPLE_NETWORK));
  EXPECT_EQ(Slurp(dir / "again.png"), Slurp(dir / "chart.png"));
}

TEST(ChartE2E, AChartThatCannotBeDrawnWritesTheNoticeAndExitsTwo) {
  const fs::path dir = Fresh("chart_refused");
  struct Case {
    const char* name;
    const char* network;
    const char* notice;
  };
  const Case cases[] = {
      {"short", "0 1 0.5 1\n", ": the chart cannot be drawn (the project is shorter than 1 time unit); "},
  };
  for (const Case& c : cases) {
    Write(dir / (std::string(c.name) + ".txt"), c.network);
    const fs::path png = dir / (std::string(c.name) + ".png");
    const RunResult r = Batch(std::string("chart_refused_") + c.name,
                              "--batch '" + (dir / (std::string(c.name) + ".txt")).string() + "' --chart '" +
                                  png.string() + "'",
                              "", {}, {"LC_ALL=en_US.UTF-8"});  // the notice read in English
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_NE(r.err.find(c.notice), std::string::npos) << c.name << ": " << r.err;
    // It names the network and the picture.
    EXPECT_NE(r.err.find(std::string(c.name) + ".txt: the chart"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(png.string() + " is not written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_FALSE(fs::exists(png)) << c.name;
  }
  const RunResult no_name = Batch("chart_no_name", "--batch --demo --chart");
  EXPECT_EQ(no_name.exit_code, 1);
  EXPECT_EQ(no_name.out, "");
}

TEST(WarningsE2E, BatchNamesEveryLeftOutWorkAndStrictRefuses) {
  struct Case {
    const char* name;
    const char* network;
    std::vector<std::string> warnings;  // in order, each the start of a stderr line
  };
  const Case cases[] = {
      // 0-1 ends where nothing goes on, and after the end of a project that reaches no final work.
      {"after_final",
       "0 1 2 3\n1 3 4 1\n",
       {"plotix: net.txt, line 1: warning: work 0-1 ends at event 1, which no work leaves",
        "plotix: net.txt, line 2: warning: work 1-3 "}},
      {"end_zero", "0 1 1 1\n1 0 1 1\n1 2 1 1\n", {"plotix: net.txt, line 2: warning: work 1-0 "}},
      {"loop", "0 1 1 1\n# a loop\n1 1 1 1\n1 2 1 1\n", {"plotix: net.txt, line 3: warning: work 1-1 "}},
      {"against",
       "0 1 3 1\n0 2 1 1\n2 1 4 1\n1 3 2 1\n0 5 1 1\n",
       {"plotix: net.txt, line 3: warning: work 2-1 ", "plotix: net.txt, line 5: warning: work 0-5 "}},
      // A pair given twice: the line whose values count.
      {"twice", "0 1 1 1\n1 5 1 1\n1 2 1 1\n1 5 2 2\n", {"plotix: net.txt, line 4: warning: work 1-5 "}},
      {"clean", "0 1 7 10\n0 2 4 40\n1 2 3 1\n", {}},
  };
  const std::vector<std::string> english = {"LC_ALL=en_US.UTF-8"};  // the warnings read in English
  for (const Case& c : cases) {
    // Run beside the file, so that the messages name it as it is given.
    const auto prepare = [&](const fs::path& d) { Write(d / "net.txt", c.network); };
    const RunResult r =
        Batch(std::string("warn_") + c.name + "_run", "--batch net.txt", "", prepare, english);
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    ASSERT_EQ(lines.size(), c.warnings.size()) << c.name << ": " << r.err;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_EQ(lines[k].substr(0, c.warnings[k].size()), c.warnings[k]) << c.name;
    // The table is there as it always was: the warnings change none of it.
    EXPECT_EQ(r.out.substr(0, 20), std::string(20, ' '));
    const RunResult strict =
        Batch(std::string("warn_") + c.name + "_strict", "--strict --batch net.txt", "", prepare, english);
    if (c.warnings.empty()) {
      EXPECT_EQ(strict.exit_code, 0) << c.name;
      EXPECT_EQ(strict.out, r.out) << c.name;
    } else {
      EXPECT_EQ(strict.exit_code, 2) << c.name;
      EXPECT_EQ(strict.out, "") << c.name;
      EXPECT_NE(strict.err.find(c.warnings[0]), std::string::npos) << c.name;
    }
  }
  // From standard input, under that name.
  const RunResult piped = Batch("warn_stdin", "--batch -", "0 1 2 3\n1 3 4 1\n", {}, english);
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.err.substr(0, 52), "plotix: standard input, line 1: warning: work 0-1 en");
}

TEST(WarningsE2E, TheProgramShowsOneBoxAndKeepsTheNumbers) {
  const fs::path dir = Fresh("warn_program");
  Write(dir / "net.txt", "0 1 2 3\n1 3 4 1\n");
  const RunResult r = RunPlotix("warn_program_run", "",
                                KeyLine("F5") + Answer("0") + Answer("1") + Answer("2") + Answer("3") +
                                    KeyLine("Enter") + Answer("1") + Answer("3") + Answer("4") + Answer("1") +
                                    TextLine("Н") + Shot("box.png") + KeyLine("Enter") + Shot("table.png") +
                                    KeyLine("Esc") + Results(4) + Name(dir / "table.txt") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(SamePixels(r.Shot("box.png"), r.Shot("table.png")));
  EXPECT_EQ(Slurp(dir / "table.txt"), BatchOutput(dir / "net.txt"));
  // The same works in order give no box: the table comes at once.
  const RunResult clean =
      RunPlotix("warn_program_clean", "",
                KeyLine("F5") + Answer("0") + Answer("1") + Answer("2") + Answer("3") + KeyLine("Enter") +
                    Answer("1") + Answer("2") + Answer("4") + Answer("1") + TextLine("Н") +
                    Shot("table.png") + KeyLine("Esc") + Shot("after.png") + kLeave);
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  EXPECT_FALSE(SamePixels(r.Shot("box.png"), clean.Shot("table.png")));
}



// --- Networks of any size, exact decimals, names, CSV read back. ---------------------------

// The CSV's rows as fields.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      fields.push_back(line.substr(from, comma - from));
    fields.push_back(line.substr(from));
    rows.push_back(std::move(fields));
  }
  return rows;
}

TEST(ScaleE2E, AMillionWorksThroughBatchCsvAsTheTextbookPassGivesThem) {
  // Events in topological order, every one entered and left: from each event five works to
  // events at most 50 further, the first to the next event.
  constexpr int kEvents = 200'001;
  struct W {
    int i, j;
    long long d, w;
  };
  std::vector<W> works;
  std::mt19937 rng(25);
  std::string text;
  for (int i = 0; i + 1 < kEvents; ++i) {
    std::set<int> ends{i + 1};
    const int room = std::min(50, kEvents - 1 - i);
    while (static_cast<int>(ends.size()) < std::min(5, room))
      ends.insert(i + 1 + static_cast<int>(rng() % static_cast<unsigned>(room)));
    for (int j : ends) {
      works.push_back({i, j, 1 + static_cast<long long>(rng() % 99), static_cast<long long>(rng() % 20)});
      text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(works.back().d) + " " +
              std::to_string(works.back().w) + "\n";
    }
  }
  ASSERT_GE(works.size(), 999'000u);
  // The textbook passes: forward in start order, backward in reverse.
  std::vector<long long> early(kEvents, 0), late;
  for (const W& w : works)
    early[w.j] = std::max(early[w.j], early[w.i] + w.d);
  const long long te = early[kEvents - 1];
  late.assign(kEvents, te);
  for (auto it = works.rbegin(); it != works.rend(); ++it)
    late[it->i] = std::min(late[it->i], late[it->j] - it->d);

  const fs::path dir = Fresh("million");
  Write(dir / "net.txt", text);
  e2e::RunOptions o;
  o.name = "million_csv";
  o.args = e2e::Words("--batch '" + (dir / "net.txt").string() + "' --csv");
  o.script = false;
  const RunResult r = e2e::RunPlotix("", o);
  ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 500);
  EXPECT_EQ(r.err, "");
  const auto rows = CsvRows(r.out);
  ASSERT_EQ(rows.size(), works.size());
  int wrong = 0;
  for (std::size_t k = 0; k < works.size() && wrong < 5; ++k) {
    const W& w = works[k];
    const long long es = early[w.i], ef = es + w.d, lf = late[w.j], ls = lf - w.d;
    const std::vector<std::string> expect = {std::to_string(w.i), std::to_string(w.j), std::to_string(w.d),
                                             std::to_string(w.w), std::to_string(w.d * w.w), std::to_string(es),
                                             std::to_string(ef), std::to_string(ls), std::to_string(lf),
                                             std::to_string(lf - ef), std::to_string(early[w.j] - ef), ""};
    if (rows[k] != expect) {
      ++wrong;
      ADD_FAILURE() << "row " << k + 1 << " of work " << w.i << "-" << w.j;
    }
  }
}

// Rows of the picture holding a horizontal run of at least `run` pixels of the colour.
std::set<int> LineRows(const platform::IndexedImage& img, std::uint8_t color, int run, int from, int to) {
  std::set<int> rows;
  for (int y = std::max(from, 0); y < std::min(to, img.height); ++y) {
    int length = 0;
    for (int x = 0; x < img.width; ++x) {
      length = img.pixels[static_cast<std::size_t>(y) * img.width + x] == color ? length + 1 : 0;
      if (length >= run) {
        rows.insert(y);
        break;
      }
    }
  }
  return rows;
}

// The picture of a network's chart written by --chart.
platform::IndexedImage ChartOf(const std::string& name, const std::string& network, std::string* csv = nullptr) {
  const fs::path dir = Fresh("chart_" + name);
  Write(dir / "net.txt", network);
  const RunResult r = Batch("chart_" + name, "--batch '" + (dir / "net.txt").string() + "' --csv --chart '" +
                                                 (dir / "chart.png").string() + "'");
  EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
  if (csv != nullptr) *csv = r.out;
  platform::IndexedImage img;
  std::string error;
  EXPECT_TRUE(platform::ReadIndexedPng((dir / "chart.png").string(), img, &error)) << name << ": " << error;
  return img;
}

constexpr std::uint8_t kAxisColour = 3, kLineColour = 0, kFillColour = 7;

TEST(ScaleE2E, AProjectOfFiveThousandUnitsIsScaledToTheWindow) {
  std::string net;
  for (int i = 0; i < 50; ++i)
    net += std::to_string(i) + " " + std::to_string(i + 1) + " 100 " + std::to_string(1 + i % 7) + "\n";
  net += "3 9 250 4\n20 30 10 9\n";
  const platform::IndexedImage img = ChartOf("t5000", net);
  const platform::IndexedImage sample = ChartOf("t5000_sample", Slurp(SAMPLE_NETWORK));
  // The same window as for a short project.
  EXPECT_EQ(img.width, sample.width);
  EXPECT_EQ(img.height, sample.height);
  // The axis: its line, and above it a tick every 500 units, 0 to 5000.
  const std::set<int> axis = LineRows(img, kAxisColour, 200, 0, img.height / 2);
  ASSERT_FALSE(axis.empty());
  const int tick_row = *axis.begin() - 2;
  int ticks = 0;
  for (int x = 0; x < img.width; ++x)
    ticks += img.pixels[static_cast<std::size_t>(tick_row) * img.width + x] == kAxisColour &&
             (x == 0 || img.pixels[static_cast<std::size_t>(tick_row) * img.width + x - 1] != kAxisColour);
  EXPECT_EQ(ticks, 11);
  // The histogram fills the lower half across the whole project.
  int filled_columns = 0;
  for (int x = 0; x < img.width; ++x)
    for (int y = img.height / 2; y < img.height; ++y)
      if (img.pixels[static_cast<std::size_t>(y) * img.width + x] == kFillColour) {
        ++filled_columns;
        break;
      }
  EXPECT_GT(filled_columns, img.width * 8 / 10);
}

TEST(ScaleE2E, ThreeHundredWorksWithAFloatMakeATallerPictureWithARowEach) {
  // The critical chain 0-1-302 and 300 short paths beside it, of two works each.
  std::string net = "0 1 50 2\n1 302 50 2\n";
  for (int k = 0; k < 300; ++k)
    net += "0 " + std::to_string(k + 2) + " " + std::to_string(1 + k % 40) + " 1\n" + std::to_string(k + 2) +
           " 302 1 1\n";
  const platform::IndexedImage img = ChartOf("nc300", net);
  const platform::IndexedImage sample = ChartOf("nc300_sample", Slurp(SAMPLE_NETWORK));
  EXPECT_EQ(img.width, sample.width);
  ASSERT_GT(img.height, 8 * 300);
  // The window's frame closes the picture as it closes a short one.
  for (int y = 1; y <= 3; ++y)
    for (int x = 0; x < img.width; ++x)
      ASSERT_EQ(img.pixels[static_cast<std::size_t>(img.height - y) * img.width + x],
                sample.pixels[static_cast<std::size_t>(sample.height - y) * sample.width + x])
          << x << " " << y;
  // A line on a row of its own every 8 pixels: no two works share one.
  const std::set<int> rows = LineRows(img, kLineColour, 3, 30, img.height - sample.height / 2);
  EXPECT_GT(rows.size(), 590u);
  EXPECT_GT(LineRows(img, kFillColour, 1, img.height - sample.height / 2, img.height).size(), 10u);

  // In the program the chart window scrolls over it, and the histogram is at its end.
  const fs::path dir = Fresh("nc300_program");
  Write(dir / "net.txt", net);
  const RunResult r = RunPlotix("nc300_program", "--load '" + (dir / "net.txt").string() + "'",
                                KeyLine("Esc") + Results(2) + Shot("top.png") + KeyLine("PgDn") +
                                    Shot("page.png") + KeyLine("End") + Shot("end.png") + KeyLine("Home") +
                                    Shot("home.png") + KeyLine("Esc") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(SamePixels(r.Shot("top.png"), r.Shot("page.png")));
  EXPECT_FALSE(SamePixels(r.Shot("page.png"), r.Shot("end.png")));
  EXPECT_TRUE(SamePixels(r.Shot("top.png"), r.Shot("home.png")));
  const platform::IndexedImage end = r.Shot("end.png"), top = r.Shot("top.png");
  EXPECT_GT(LineRows(end, kFillColour, 1, 0, end.height).size(), LineRows(top, kFillColour, 1, 0, top.height).size());
}

TEST(ExactE2E, TheChainOfTenthsIsExactlyCriticalInTheCsvAndOnTheChart) {
  std::string csv;
  const platform::IndexedImage img = ChartOf("tenths", "0 1 1.1 2\n1 2 2.2 3\n2 3 3.3 4\n", &csv);
  EXPECT_EQ(csv,
            "start,end,duration,workers,labour,early_start,early_finish,late_start,late_finish,total_float,"
            "free_float,name\n"
            "0,1,1.1,2,2.2,0,1.1,0,1.1,0,0,\n"
            "1,2,2.2,3,6.6,1.1,3.3,1.1,3.3,0,0,\n"
            "2,3,3.3,4,13.2,3.3,6.6,3.3,6.6,0,0,\n");
  // All three on the critical row: one row of work lines in the diagram's half.
  const std::set<int> axis = LineRows(img, kAxisColour, 200, 0, img.height / 2);
  ASSERT_FALSE(axis.empty());
  const std::set<int> rows = LineRows(img, kLineColour, 20, *axis.begin() + 4, img.height / 2);
  EXPECT_EQ(rows.size(), 1u) << (rows.empty() ? 0 : *rows.begin());
}

TEST(WarningsE2E, ADeadEndAndANetworkOfLeftOutWorksWithStrictAndLoad) {
  const fs::path dir = Fresh("dead_end");
  Write(dir / "dead.txt", "0 1 10 1\n0 2 1 1\n2 3 1 1\n");
  Write(dir / "none.txt", "1 0 1 1\n0 0 2 2\n");
  const std::vector<std::string> english = {"LC_ALL=en_US.UTF-8"};  // the warnings read in English
  const RunResult dead = Batch("dead_end_run", "--batch '" + (dir / "dead.txt").string() + "'", "", {}, english);
  EXPECT_EQ(dead.exit_code, 0);
  EXPECT_NE(dead.err.find("dead.txt, line 1: warning: work 0-1 ends at event 1, which no work leaves and which is "
                          "not the final event 3: it finishes at 10, after the project's end 2"),
            std::string::npos)
      << dead.err;
  const RunResult strict = Batch("dead_end_strict", "--strict --batch '" + (dir / "dead.txt").string() + "'");
  EXPECT_EQ(strict.exit_code, 2);
  EXPECT_EQ(strict.out, "");
  for (const std::string& args : {std::string("--batch"), std::string("--strict --batch")}) {
    const RunResult none = Batch("none_run", args + " '" + (dir / "none.txt").string() + "'", "", {}, english);
    EXPECT_EQ(none.exit_code, 2) << args;
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("none.txt, line 1: warning: work 1-0 ends at event 0"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("none.txt, line 2: warning: work 0-0 ends at event 0"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("none.txt: no work can be computed"), std::string::npos) << none.err;
  }
  // --load refuses it before graphics start, as a bad file.
  const RunResult load = RunPlotix("none_load", "--load '" + (dir / "none.txt").string() + "'", kLeave, english);
  EXPECT_EQ(load.exit_code, 2);
  EXPECT_NE(load.err.find("no work can be computed"), std::string::npos) << load.err;
  // Item 6 shows the box and computes nothing.
  const RunResult opened = RunPlotix("none_open", "",
                                     Shot("before.png") + OpenNetworkByLetter() + Name(dir / "none.txt") +
                                         Shot("box.png") + KeyLine("Enter") + Shot("after.png") + kLeave);
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  EXPECT_FALSE(SamePixels(opened.Shot("box.png"), opened.Shot("after.png")));
}

TEST(NetworkFileE2E, AByteOrderMarkIsSkipped) {
  const fs::path dir = Fresh("bom");
  Write(dir / "plain.txt", Slurp(SAMPLE_NETWORK));
  Write(dir / "bom.txt", "\xEF\xBB\xBF" + Slurp(SAMPLE_NETWORK));
  const RunResult r = Batch("bom_run", "--batch '" + (dir / "bom.txt").string() + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Slurp(SAMPLE_TABLE));
}

// A work typed in whose labour the file reader refuses (1E30 x 2) is not saved by item 5: a
// box names it where the file dialog would be; the same work with one worker is saved.
TEST(NetworkFileE2E, ItemFiveDoesNotWriteANetworkTheReaderWouldRefuse) {
  const fs::path dir = Fresh("labour");
  // The work typed in and item 5 chosen; then what the screen asks for.
  auto typed = [&](const std::string& workers, const std::string& then) {
    return RunPlotix("labour_" + workers, "",
                     KeyLine("F5") + Answer("0") + Answer("1") + Answer("1e30") + Answer(workers) + TextLine("Н") +
                         KeyLine("Esc") + Results(5) + Shot("step.png") + then + kLeave);
  };
  const RunResult one = typed("1", Name(dir / "one.txt"));
  ASSERT_EQ(one.exit_code, 0) << one.Dump();
  EXPECT_EQ(WorkLines(Slurp(dir / "one.txt")), (std::vector<std::string>{"0 1 1000000000000000000000000000000 1"}));
  // The box's button, and nothing more: there is no dialog to type a name into.
  const RunResult two = typed("2", KeyLine("Enter"));
  ASSERT_EQ(two.exit_code, 0) << two.Dump();
  // Where the first run showed the file dialog, the second shows the box.
  EXPECT_FALSE(SamePixels(one.Shot("step.png"), two.Shot("step.png")));
}

TEST(NetworkFileE2E, NamesGoThroughItemFiveAndBackAndTheCsvReadsBack) {
  const fs::path dir = Fresh("names");
  Write(dir / "named.txt", "0 1 2 3 Фундамент\n1 2 4 1 Стены, первый этаж\n0 2 1 1\n");
  const fs::path saved = dir / "saved.txt";
  const RunResult r = RunPlotix("names_run", "--load '" + (dir / "named.txt").string() + "'",
                                KeyLine("Esc") + Results(5) + Name(saved) + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(WorkLines(Slurp(saved)),
            (std::vector<std::string>{"0 1 2 3 Фундамент", "1 2 4 1 Стены, первый этаж", "0 2 1 1"}));
  // The CSV names them, quoted where a comma is; read back it is the same network.
  const RunResult csv = Batch("names_csv", "--batch '" + saved.string() + "' --csv");
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_NE(csv.out.find(",Фундамент\n"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",\"Стены, первый этаж\"\n"), std::string::npos) << csv.out;
  Write(dir / "back.csv", csv.out);
  const RunResult back = Batch("names_back", "--batch '" + (dir / "back.csv").string() + "' --csv");
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(back.out, csv.out);
  // The sample's CSV read back gives the sample's table.
  Write(dir / "sample.csv", Batch("sample_csv", "--batch --demo --csv").out);
  EXPECT_EQ(Batch("sample_back", "--batch '" + (dir / "sample.csv").string() + "'").out, Slurp(SAMPLE_TABLE));
}

// A chain of `works` works, numbered in order.
std::string ChainNetwork(int works) {
  std::string net;
  for (int i = 0; i < works; ++i)
    net += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(1 + i % 7) + " " +
           std::to_string(1 + i % 5) + "\n";
  return net;
}

TEST(ScaleE2E, TenThousandWorksOpenScrollToTheEndAndChart) {
  const fs::path dir = Fresh("ten_thousand");
  Write(dir / "net.txt", ChainNetwork(10'000));
  const std::string load = "--load '" + (dir / "net.txt").string() + "'";
  const std::string script = Shot("first.png") + KeyLine("Ctrl-End") + Shot("end.png") + KeyLine("Up") +
                             Shot("up.png") + KeyLine("Esc") + Results(2) + Shot("chart.png") + Results(4) +
                             Name(dir / "table.txt") + kLeave;
  // With the default memory it opens, scrolls to its end and back a line, and is charted.
  const RunResult r = RunPlotix("ten_thousand_run", load, script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(SamePixels(r.Shot("first.png"), r.Shot("end.png")));
  EXPECT_FALSE(SamePixels(r.Shot("end.png"), r.Shot("up.png")));
  EXPECT_EQ(Slurp(dir / "table.txt"), BatchOutput(dir / "net.txt"));
  // A heap too small even for the page the table is shown in: a box says so, nothing is shown.
  const RunResult small =
      RunPlotix("ten_thousand_small", load, Shot("box.png") + KeyLine("Enter") + Shot("after.png") + kLeave,
                {"PLOTIX_HEAP=120000", "PLOTIX_XMS=0"});
  ASSERT_EQ(small.exit_code, 0) << small.err;
  EXPECT_FALSE(SamePixels(small.Shot("box.png"), small.Shot("after.png")));
  EXPECT_FALSE(SamePixels(small.Shot("box.png"), r.Shot("first.png")));
}

// Far past what the program's heap could hold as lines: shown, scrolled both ways at its end,
// and saved as the batch mode writes it, in CP866 and in UTF-8.
TEST(ScaleE2E, TwoHundredThousandWorksOpenWithTheDefaultMemory) {
  const fs::path dir = Fresh("two_hundred_thousand");
  Write(dir / "net.txt", ChainNetwork(200'000));
  const std::string load = "--load '" + (dir / "net.txt").string() + "'";
  const RunResult r =
      RunPlotix("two_hundred_thousand_run", load,
                KeyLine("Ctrl-End") + KeyLine("Up") + KeyLine("Up") + Shot("end.png") + KeyLine("Down") +
                    Shot("down.png") + KeyLine("Esc") + Results(4) + Name(dir / "table.txt") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(SamePixels(r.Shot("end.png"), r.Shot("down.png")));
  EXPECT_EQ(Slurp(dir / "table.txt"), BatchOutput(dir / "net.txt"));
}

}  // namespace
