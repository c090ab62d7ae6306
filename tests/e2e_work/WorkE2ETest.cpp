// Scripted headless sessions of the work commands (WorkProbe.cpp): works typed at the
// prompts, the table on screen, printed and saved, the chart, and the numbers entry must
// refuse or end on. What the user sees is checked on screenshots; what entry stored, on the
// probe's report at the end.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

struct View {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

using e2e::Slurp;

struct RunResult : e2e::RunResult {
  RunResult(e2e::RunResult r) : e2e::RunResult(std::move(r)) {}
  // The "work ..." lines of the report, in order.
  std::vector<std::string> Works() const {
    std::vector<std::string> works;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("work ", 0) == 0) works.push_back(line);
    return works;
  }
  View ViewOf(const std::string& name) const {
    View v;
    const auto at = out.find(name + " view ");
    if (at != std::string::npos)
      std::istringstream(out.substr(at + name.size() + 6)) >> v.x1 >> v.y1 >> v.x2 >> v.y2;
    return v;
  }
};

// Runs `binary` in a fresh directory with the script; `prefix` goes before the command
// (xvfb-run for the real window).
RunResult RunIn(const std::string& binary, const std::string& name, const std::string& script,
                const std::string& args, const std::string& env, const std::string& prefix = "",
                const std::string& video = "env -u DISPLAY -u WAYLAND_DISPLAY PLOTIX_VIDEO=headless") {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.env = e2e::Words(env);
  o.prefix = e2e::Words(prefix);
  o.headless = video.find("headless") != std::string::npos;
  for (const std::string& w : e2e::Words(video))
    if (w.find('=') != std::string::npos && w.rfind("PLOTIX_VIDEO=", 0) != 0) o.env.push_back(w);
  return e2e::Run(binary, script, o);
}

RunResult RunProbe(const std::string& name, const std::string& script, const std::string& args = "",
                   const std::string& env = "") {
  return RunIn(WORK_PROBE, name, script, args, env);
}

// The program itself.
RunResult RunPlotix(const std::string& name, const std::string& script, const std::string& args = "",
                    const std::string& env = "") {
  return RunIn(PLOTIX_BIN, "plotix_" + name, script, args, env);
}
// The program in its SDL window under Xvfb.
RunResult RunPlotixSdl(const std::string& name, const std::string& script, const std::string& args = "") {
  return RunIn(PLOTIX_BIN, "plotix_sdl_" + name, script, args, "", "xvfb-run -a -s '-screen 0 1280x1024x24'",
               "env PLOTIX_VIDEO=sdl SDL_AUDIODRIVER=dummy");
}

std::string KeyLine(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string TextLine(const std::string& text) {
  return e2e::Script().Text(text);
}
std::string Shot(const std::string& name) {
  return e2e::Script().Shot(name);
}
// One answer in a value box: the field emptied, the text typed, Enter.
std::string Answer(const std::string& text) {
  return KeyLine("Ctrl-Y") + TextLine(text) + KeyLine("Enter");
}
const std::string kYes = KeyLine("Enter");
const std::string kNo = TextLine("Н");
const std::string kLeave = KeyLine("Alt-X");

struct Work {
  std::string start, end, duration, workers;
};
std::string Enter(const Work& w) {
  return Answer(w.start) + Answer(w.end) + Answer(w.duration) + Answer(w.workers);
}
// F5 and the works, Yes after each but the last.
std::string Calculation(const std::vector<Work>& works) {
  std::string s = KeyLine("F5");
  for (std::size_t i = 0; i < works.size(); ++i)
    s += Enter(works[i]) + (i + 1 < works.size() ? kYes : kNo);
  return s;
}

// The results submenu: item 1 table, 2 chart, 3 print, 4 save.
std::string Results(int item) {
  std::string s = KeyLine("F3") + KeyLine("Home");
  for (int i = 1; i < item; ++i)
    s += KeyLine("Down");
  return s + KeyLine("Enter");
}

std::vector<Work> ReadNetwork(const fs::path& file) {
  std::vector<Work> works;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Work w;
    std::istringstream(line) >> w.start >> w.end >> w.duration >> w.workers;
    works.push_back(w);
  }
  return works;
}

std::string BatchTable(const fs::path& network) {
  e2e::RunOptions o;
  o.script = false;
  o.args = {"--batch", network.string(), "--cp866"};
  o.name = "batch_" + network.filename().string();
  const RunResult r = e2e::Run(PLOTIX_BIN, "", o);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  return r.out;
}

using e2e::SamePixels;

// The same pixels inside view v.
bool SameInView(const platform::IndexedImage& a, const platform::IndexedImage& b, const View& v) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty() || v.x2 >= a.width || v.y2 >= a.height)
    return false;
  for (int y = v.y1; y <= v.y2; ++y)
    for (int x = v.x1; x <= v.x2; ++x)
      if (a.pixels[y * a.width + x] != b.pixels[y * a.width + x]) return false;
  return true;
}

// Pixels of the rectangle (view coordinates x0..x1, y0..y1 inside view v) that differ from
// the colour of the view's top-left pixel.
int Ink(const platform::IndexedImage& img, const View& v, int x0, int y0, int x1, int y1) {
  const int bg = img.pixels[v.y1 * img.width + v.x1];
  int n = 0;
  for (int y = v.y1 + y0; y <= v.y1 + y1 && y <= v.y2; ++y)
    for (int x = v.x1 + x0; x <= v.x1 + x1 && x <= v.x2; ++x)
      n += img.pixels[y * img.width + x] != bg;
  return n;
}

const std::vector<Work> kSample = ReadNetwork(SAMPLE_NETWORK);

TEST(WorkE2E, DemoShowsTheSampleTableAtOnceAndASecondCalculationAsks) {
  const RunResult demo = RunProbe("demo",
                                  KeyLine("F5") + Shot("table.png") + KeyLine("Esc") + KeyLine("F5") +
                                      Shot("asked.png") + KeyLine("Esc") + Shot("cancelled.png") + kLeave,
                                  "/DeMo");
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  // The cancelled second calculation left nothing to show.
  EXPECT_TRUE(demo.Says("demo 0 valid 0 output *.*")) << demo.out;
  EXPECT_FALSE(SamePixels(demo.Shot("asked.png"), demo.Shot("cancelled.png")));

  // The same network typed work by work gives the same table on the same screen, and its
  // printed lines are the batch mode's.
  const RunResult typed = RunProbe(
      "typed_sample", Calculation(kSample) + Shot("table.png") + KeyLine("Esc") + Results(3) + kLeave, "",
      "PLOTIX_PRINTER=printer.out");
  ASSERT_EQ(typed.exit_code, 0) << typed.err;
  ASSERT_EQ(typed.Works().size(), kSample.size()) << typed.out;
  EXPECT_TRUE(typed.Says("work 0 1 7.00 10.00")) << typed.out;
  EXPECT_TRUE(SamePixels(demo.Shot("table.png"), typed.Shot("table.png")));
  EXPECT_EQ(Slurp(typed.dir / "printer.out"), BatchTable(SAMPLE_NETWORK));
}

TEST(WorkE2E, ANetworkOfItsOwnPrintedIsTheBatchTable) {
  const std::vector<Work> works = {{"0", "1", "3", "2"}, {"0", "2", "5", "4"},    {"1", "3", "2.5", "1"},
                                   {"2", "3", "1", "3"}, {"2", "4", "4.25", "2"}, {"3", "5", "6", "5"},
                                   {"4", "5", "2", "0"}, {"5", "6", "1", "7"},    {"1", "6", "9", "1"}};
  const fs::path network = fs::path(testing::TempDir()) / "e2e_work_network.txt";
  {
    std::ofstream out(network);
    for (const Work& w : works)
      out << w.start << ' ' << w.end << ' ' << w.duration << ' ' << w.workers << '\n';
  }
  const RunResult r =
      RunProbe("own_network",
               Calculation(works) + Shot("table.png") + KeyLine("Esc") + Results(3) + Results(2) +
                   Shot("chart.png") + Results(1) + Shot("again.png") + KeyLine("Esc") + kLeave,
               "", "PLOTIX_PRINTER=printer.out");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.Works().size(), works.size()) << r.out;
  EXPECT_TRUE(r.Says("work 2 4 4.25 2.00")) << r.out;
  EXPECT_TRUE(r.Says("demo 0 valid 1 output PRN")) << r.out;
  EXPECT_EQ(Slurp(r.dir / "printer.out"), BatchTable(network));
  // The chart is drawn in the chart window; the table shown again is the table shown first.
  EXPECT_GT(Ink(r.Shot("chart.png"), r.ViewOf("chart"), 0, 0, 400, 200), 500);
  EXPECT_TRUE(SameInView(r.Shot("table.png"), r.Shot("again.png"), r.ViewOf("result")));
}

TEST(WorkE2E, ChartAndTableSurviveTheSubmenuCoveringThem) {
  const RunResult r = RunProbe("cover",
                               KeyLine("F5") + KeyLine("Esc") + Results(2) + Shot("chart.png") +
                                   KeyLine("F3") + Shot("menu.png") + KeyLine("Esc") +
                                   Shot("chart_again.png") + Results(1) + Shot("table.png") + KeyLine("Esc") +
                                   KeyLine("F3") + KeyLine("Esc") + Shot("table_again.png") + kLeave,
                               "/demo");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(SamePixels(r.Shot("chart.png"), r.Shot("menu.png")));
  EXPECT_TRUE(SamePixels(r.Shot("chart.png"), r.Shot("chart_again.png")));
  EXPECT_TRUE(SameInView(r.Shot("table.png"), r.Shot("table_again.png"), r.ViewOf("result")));
}

TEST(WorkE2E, ResultsBeforeAnyCalculationShowNothing) {
  const RunResult r = RunProbe("before",
                               Shot("start.png") + Results(3) + Shot("printed.png") + Results(1) +
                                   Shot("table.png") + Results(2) + Shot("chart.png") + kLeave,
                               "", "PLOTIX_PRINTER=printer.out");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Below the menu bar (whose item shows the pick) nothing changed.
  const View below_bar{0, 20, 639, 349};
  EXPECT_TRUE(SameInView(r.Shot("start.png"), r.Shot("printed.png"), below_bar));
  EXPECT_TRUE(SameInView(r.Shot("start.png"), r.Shot("table.png"), below_bar));
  EXPECT_FALSE(fs::exists(r.dir / "printer.out"));
  // Printing chose the printer all the same.
  EXPECT_TRUE(r.Says("demo 0 valid 0 output PRN")) << r.out;
  // The chart window came to the top with its client area as it was cleared.
  const View chart = r.ViewOf("chart");
  EXPECT_EQ(Ink(r.Shot("chart.png"), chart, 0, 0, chart.x2 - chart.x1, chart.y2 - chart.y1), 0);
}

struct PrinterCase {
  const char* name;
  const char* printer;
};

TEST(WorkE2E, APrinterThatFailsShowsTheErrorBoxAndKeepsDemoMode) {
  // The demonstration network computed but never viewed: demonstration mode still holds.
  const RunResult demo =
      RunProbe("demo_table", KeyLine("F5") + Shot("table.png") + KeyLine("Esc") + kLeave, "/demo");
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  const PrinterCase cases[] = {{"command", "'|false'"}, {"directory", "no/such/dir/printer.out"}};
  for (const PrinterCase& c : cases) {
    const RunResult r = RunProbe(std::string("printer_") + c.name,
                                 KeyLine("F3") + KeyLine("Esc") + Shot("before.png") + Results(3) +
                                     Shot("error.png") + KeyLine("Enter") + Shot("after.png") +
                                     KeyLine("F5") + Shot("table.png") + KeyLine("Esc") + kLeave,
                                 "/demo /computed", std::string("PLOTIX_PRINTER=") + c.printer);
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_FALSE(SamePixels(r.Shot("before.png"), r.Shot("error.png"))) << c.name;
    EXPECT_TRUE(SamePixels(r.Shot("before.png"), r.Shot("after.png"))) << c.name;
    // The next calculation loaded the sample again, without a question.
    EXPECT_TRUE(SamePixels(r.Shot("table.png"), demo.Shot("table.png"))) << c.name;
  }
}

TEST(WorkE2E, StartEventsSeventeenAndEighteenAreAskedAgain) {
  const RunResult r =
      RunProbe("refused", KeyLine("F5") + Shot("prompt.png") + Answer("17") + Shot("refused.png") +
                              KeyLine("Enter") + Shot("again.png") + Answer("18") + KeyLine("Enter") +
                              Enter({"2", "3", "1", "1"}) + kNo + KeyLine("Esc") + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(SamePixels(r.Shot("prompt.png"), r.Shot("refused.png")));
  EXPECT_TRUE(SamePixels(r.Shot("prompt.png"), r.Shot("again.png")));
  EXPECT_EQ(r.Works(), std::vector<std::string>{"work 2 3 1.00 1.00"});
  EXPECT_TRUE(r.Says("demo 0 valid 1 output *.*")) << r.out;
}

struct EndCase {
  const char* name;
  std::string script;  // after F5
  std::vector<std::string> works;
  bool valid;
};

TEST(WorkE2E, NumbersThatEndEntry) {
  const std::string first = Enter({"2", "3", "1", "1"}) + kYes;
  const EndCase cases[] = {
      {"start_19", Answer("19"), {}, false},
      {"end_25", Answer("1") + Answer("25"), {}, false},
      {"start_256", first + Answer("256"), {"work 2 3 1.00 1.00"}, true},
      {"start_negative", first + Answer("-1"), {"work 2 3 1.00 1.00"}, true},
      {"end_256", first + Answer("1") + Answer("256"), {"work 2 3 1.00 1.00"}, true},
      {"end_negative", first + Answer("1") + Answer("-1"), {"work 2 3 1.00 1.00"}, true},
      {"end_274", first + Answer("1") + Answer("274"), {"work 2 3 1.00 1.00"}, true},
      // Stored before the test, and computed.
      {"negative_duration", Answer("0") + Answer("1") + Answer("-2"), {"work 0 1 -2.00 0.00"}, true},
      {"negative_workers",
       Answer("0") + Answer("1") + Answer("3") + Answer("-4"),
       {"work 0 1 3.00 -4.00"},
       true},
      // Letters and a number too big for 32 bits come back as 0 and are asked again.
      {"bad_text",
       Answer("abc") + Answer("99999999999") + KeyLine("Ctrl-Y") + KeyLine("Enter") + Answer("2") +
           Answer("3x") + Answer("3") + Answer("1") + Answer("1") + kNo,
       {"work 2 3 1.00 1.00"},
       true},
      // The defaults: the previous work's events.
      {"defaults",
       // 5-7 ends after the final event 6: the box that names it is closed.
       Enter({"5", "7", "1", "1"}) + kYes + KeyLine("Enter") + KeyLine("Enter") + Answer("2") + Answer("2") +
           kNo + KeyLine("Enter"),
       {"work 5 7 2.00 2.00"},
       true},
  };
  for (const EndCase& c : cases) {
    const RunResult r = RunProbe(c.name, KeyLine("F5") + c.script + KeyLine("Esc") + kLeave);
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(r.Works(), c.works) << c.name << "\n" << r.out;
    EXPECT_TRUE(r.Says(std::string("demo 0 valid ") + (c.valid ? "1" : "0") + " output *.*"))
        << c.name << r.out;
  }
}

TEST(WorkE2E, CancellingTheFirstPromptLeavesEarlierResultsUnavailable) {
  const RunResult r = RunProbe(
      "cancel", KeyLine("F5") + KeyLine("Esc") + Results(3) + Results(1) + Shot("table.png") + kLeave,
      "/computed", "PLOTIX_PRINTER=printer.out");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.Says("demo 0 valid 0 output PRN")) << r.out;
  EXPECT_FALSE(fs::exists(r.dir / "printer.out"));
}

TEST(WorkE2E, EchoLinesAndTheirRestartAtTheTop) {
  // The echo of 3-6 with 2.5 and 4: "       3       6       2.50        4.00" in the 8x8 font.
  const RunResult one =
      // 3-6 ends after the final event 4: the box that names it is closed.
      RunProbe("echo", KeyLine("F5") + Enter({"3", "6", "2.5", "4"}) + Shot("echo.png") + kNo +
                           KeyLine("Enter") + KeyLine("Esc") + kLeave);
  ASSERT_EQ(one.exit_code, 0) << one.err;
  const View v = one.ViewOf("result");
  const platform::IndexedImage echo = one.Shot("echo.png");
  const int band_top = 1, band_bottom = 8;
  EXPECT_EQ(Ink(echo, v, 0, band_top, 55, band_bottom), 0);      // seven blanks
  EXPECT_GT(Ink(echo, v, 56, band_top, 63, band_bottom), 5);     // 3
  EXPECT_EQ(Ink(echo, v, 64, band_top, 119, band_bottom), 0);    // seven blanks
  EXPECT_GT(Ink(echo, v, 120, band_top, 127, band_bottom), 5);   // 6
  EXPECT_EQ(Ink(echo, v, 128, band_top, 183, band_bottom), 0);   // three blanks and four of the field
  EXPECT_GT(Ink(echo, v, 184, band_top, 215, band_bottom), 10);  // 2.50
  EXPECT_EQ(Ink(echo, v, 216, band_top, 279, band_bottom), 0);   // four blanks and four of the field
  EXPECT_GT(Ink(echo, v, 280, band_top, 311, band_bottom), 10);  // 4.00
  EXPECT_EQ(Ink(echo, v, 312, band_top, 400, band_bottom), 0);

  // As many works as lines fit, then one more: the window is cleared and the echo starts at
  // the top again.
  // Line k (from 0) lies at y 1 + 8k and is drawn while it ends inside the view's height.
  const int rows = (v.y2 - v.y1 - 1 - 8) / 8 + 1;
  std::string script = KeyLine("F5");
  for (int i = 0; i < rows + 1; ++i) {
    script += Enter({"1", "2", std::to_string(i), "1"});
    if (i == rows - 1) script += Shot("full.png");
    if (i == rows) script += Shot("restarted.png");
    script += i == rows ? kNo : kYes;
  }
  const RunResult many = RunProbe("echo_restart", script + KeyLine("Esc") + kLeave);
  ASSERT_EQ(many.exit_code, 0) << many.err;
  const platform::IndexedImage full = many.Shot("full.png"), restarted = many.Shot("restarted.png");
  const int last_top = 1 + (rows - 1) * 8;
  EXPECT_GT(Ink(full, v, 0, last_top, 130, last_top + 7), 5);
  EXPECT_GT(Ink(restarted, v, 0, 1, 130, 8), 5);
  EXPECT_EQ(Ink(restarted, v, 0, 9, 130, 16), 0);
  EXPECT_EQ(Ink(restarted, v, 0, last_top, 130, last_top + 7), 0);
}

// --- The program itself --------------------------------------------------------------------

const std::string kLeaveProgram = KeyLine("Alt-X") + KeyLine("Enter");

// The save item, the name typed whole in the dialog's name field, Enter.
std::string Save(const fs::path& file) {
  return Results(4) + Shot("dialog.png") + KeyLine("Ctrl-Y") + TextLine(file.string()) + KeyLine("Enter");
}

TEST(PlotixE2E, DemoSessionSavesTheBatchTable) {
  const fs::path file = fs::path(testing::TempDir()) / "e2e_work_demo_saved.txt";
  fs::remove(file);
  const RunResult r = RunPlotix("demo",
                                KeyLine("F5") + Shot("table.png") + KeyLine("Esc") + Save(file) +
                                    KeyLine("F5") + Shot("asked.png") + KeyLine("Esc") + kLeaveProgram,
                                "/demo");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Код завершения : 0."), std::string::npos) << r.out;
  const std::string expected = BatchTable(SAMPLE_NETWORK);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Slurp(file), expected);
  // After the viewing the second calculation asked for works.
  EXPECT_FALSE(SamePixels(r.Shot("table.png"), r.Shot("asked.png")));
}

TEST(PlotixE2E, TypedNetworkSavedEqualsTheBatchTable) {
  const std::vector<Work> works = {{"0", "1", "2", "3"},   {"0", "2", "4", "1"}, {"1", "3", "3", "2"},
                                   {"2", "3", "1.5", "4"}, {"2", "4", "6", "2"}, {"3", "5", "2", "5"},
                                   {"4", "5", "1", "1"},   {"5", "6", "3", "6"}, {"4", "6", "2", "2"}};
  const fs::path network = fs::path(testing::TempDir()) / "e2e_work_plotix_network.txt";
  {
    std::ofstream out(network);
    for (const Work& w : works)
      out << w.start << ' ' << w.end << ' ' << w.duration << ' ' << w.workers << '\n';
  }
  const fs::path file = fs::path(testing::TempDir()) / "e2e_work_typed_saved.txt";
  fs::remove(file);
  const RunResult r = RunPlotix("typed", Calculation(works) + Shot("table.png") + KeyLine("Esc") +
                                             Save(file) + Results(2) + Shot("chart.png") + kLeaveProgram);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Slurp(file), BatchTable(network));
  // Saving to a name that exists asks before replacing: "~С~ТЕРЕТЬ СТАРЫЙ" replaces it.
  std::ofstream(file, std::ios::trunc) << "an older file";
  const RunResult again = RunPlotix("typed_again", Calculation(works) + KeyLine("Esc") + Save(file) +
                                                       Shot("exists.png") + TextLine("С") + kLeaveProgram);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Slurp(file), BatchTable(network));
}

TEST(PlotixE2E, SaveDialogStartsWithAnyFileAlsoAfterPrinting) {
  const RunResult plain =
      RunPlotix("dialog_plain", Results(4) + Shot("dialog.png") + KeyLine("Esc") + kLeaveProgram);
  const RunResult printed = RunPlotix(
      "dialog_printed", Results(3) + Results(4) + Shot("dialog.png") + KeyLine("Esc") + kLeaveProgram, "",
      "PLOTIX_PRINTER=printer.out");
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  const View below_bar{0, 20, 639, 349};
  EXPECT_TRUE(SameInView(plain.Shot("dialog.png"), printed.Shot("dialog.png"), below_bar));
  EXPECT_FALSE(fs::exists(printed.dir / "printer.out"));
}

TEST(PlotixE2E, SavingWithoutResultsLeavesFilesAlone) {
  // Before any calculation, after Esc in the entry, and after 19 as the first answer there is
  // no table: the dialog takes a name, and neither an existing file nor a new one is touched.
  struct Case {
    const char* name;
    std::string before;
  };
  const Case cases[] = {
      {"none", ""},
      {"esc", KeyLine("F5") + KeyLine("Esc")},
      {"above_18", KeyLine("F5") + Answer("19")},
  };
  const std::string old_bytes = "an older file\r\nof two lines\r\n";
  for (const Case& c : cases) {
    const fs::path dir = fs::path(testing::TempDir()) / (std::string("e2e_work_unsaved_") + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path existing = dir / "table.txt", fresh = dir / "new.txt";
    std::ofstream(existing, std::ios::binary) << old_bytes;
    // The message that nothing was saved closes on Enter, and takes no notice of the letter
    // before it, which would be "~С~ТЕРЕТЬ СТАРЫЙ" at a question about replacing the file.
    const RunResult r = RunPlotix(std::string("unsaved_") + c.name,
                                  c.before + Save(existing) + TextLine("С") + KeyLine("Enter") + Save(fresh) +
                                      KeyLine("Enter") + kLeaveProgram);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find("Код завершения : 0."), std::string::npos) << c.name << ": " << r.out;
    EXPECT_EQ(Slurp(existing), old_bytes) << c.name;
    EXPECT_FALSE(fs::exists(fresh)) << c.name;
  }
}

// A path of exactly `length` characters under base: directories, then the file's name.
fs::path LongPath(const fs::path& base, const std::string& name, std::size_t length) {
  fs::path dir = base;
  while (dir.string().size() + 1 + name.size() < length - 16)
    dir /= "directory_part";
  const std::size_t rest = length - dir.string().size() - 2 - name.size();
  dir /= std::string(rest, 'd');
  fs::create_directories(dir);
  return dir / name;
}

TEST(PlotixE2E, TheOverwriteQuestionShowsTheNameOfALongPath) {
  // Three existing files at the end of paths of 200 characters: two names in one directory,
  // and the first name in a directory that differs near the start of its path.
  const fs::path top = fs::path(testing::TempDir()) / "e2e_work_long";
  fs::remove_all(top);
  const fs::path one = LongPath(top / "first", "results1.txt", 200);
  const fs::path two = LongPath(top / "first", "results2.txt", 200);
  const fs::path other = LongPath(top / "other", "results1.txt", 200);
  ASSERT_EQ(one.string().size(), 200u);
  ASSERT_EQ(two.string().size(), 200u);
  ASSERT_EQ(other.string().size(), 200u);
  for (const fs::path& p : {one, two, other})
    std::ofstream(p, std::ios::binary) << "older";

  // The question, then "~О~ТМЕНИТЬ ЗАПИСЬ" and its message; for the first file also again
  // with "~С~ТЕРЕТЬ СТАРЫЙ".
  const std::string table = KeyLine("F5") + KeyLine("Esc");
  auto ask = [&](const std::string& name, const fs::path& file, const std::string& answer) {
    return RunPlotix(
        name, table + Save(file) + Shot("question.png") + TextLine(answer) + KeyLine("Enter") + kLeaveProgram,
        "/demo");
  };
  const RunResult q1 = ask("long_one", one, "О"), q2 = ask("long_two", two, "О"),
                  q3 = ask("long_other", other, "О");
  for (const RunResult* r : {&q1, &q2, &q3})
    ASSERT_EQ(r->exit_code, 0) << r->err;
  EXPECT_EQ(Slurp(one), "older");
  // The name decides what the question shows, the front of the directory does not.
  EXPECT_FALSE(SamePixels(q1.Shot("question.png"), q2.Shot("question.png")));
  EXPECT_TRUE(SamePixels(q1.Shot("question.png"), q3.Shot("question.png")));

  const RunResult erased =
      RunPlotix("long_erase", table + Save(one) + TextLine("С") + kLeaveProgram, "/demo");
  ASSERT_EQ(erased.exit_code, 0) << erased.err;
  EXPECT_EQ(Slurp(one), BatchTable(SAMPLE_NETWORK));
}

TEST(PlotixE2E, PrintingToAFileAndToAFailingCommand) {
  const RunResult ok = RunPlotix("print_file", KeyLine("F5") + KeyLine("Esc") + Results(3) + kLeaveProgram,
                                 "/demo", "PLOTIX_PRINTER=printer.out");
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_EQ(Slurp(ok.dir / "printer.out"), BatchTable(SAMPLE_NETWORK));
  const RunResult failed =
      RunPlotix("print_fails",
                KeyLine("F5") + KeyLine("Esc") + KeyLine("F3") + KeyLine("Esc") + Shot("before.png") +
                    Results(3) + Shot("error.png") + KeyLine("Enter") + Shot("after.png") + kLeaveProgram,
                "/demo", "PLOTIX_PRINTER='|false'");
  ASSERT_EQ(failed.exit_code, 0) << failed.err;
  EXPECT_FALSE(SamePixels(failed.Shot("before.png"), failed.Shot("error.png")));
  EXPECT_TRUE(SamePixels(failed.Shot("before.png"), failed.Shot("after.png")));
}

TEST(PlotixSdl, DemoSessionInTheRealWindowEqualsTheHeadlessOne) {
  if (!e2e::HaveXvfb())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the real-window run is skipped";
  const std::string script =
      KeyLine("F5") + Shot("table.png") + KeyLine("Esc") + Results(2) + Shot("chart.png") + kLeaveProgram;
  const RunResult headless = RunPlotix("xvfb_headless", script, "/demo");
  const RunResult sdl = RunPlotixSdl("demo", script, "/demo");
  ASSERT_EQ(headless.exit_code, 0) << headless.err;
  ASSERT_EQ(sdl.exit_code, 0) << sdl.err;
  EXPECT_TRUE(SamePixels(headless.Shot("table.png"), sdl.Shot("table.png")));
  EXPECT_TRUE(SamePixels(headless.Shot("chart.png"), sdl.Shot("chart.png")));
}

}  // namespace
