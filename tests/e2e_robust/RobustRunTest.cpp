// The real program (build/plotix), headless, from scripts typed as a person types, against the
// faults of a user's machine:
// - a kill at every single write while the settings and a table are saved leaves each file
//   as it was or as it is to be, byte for byte (strace injects the kill);
// - a sweep of small heaps, with and without extended memory and /NoHalt, through a demo
//   session ends normally or with the shortage message, never in a crash or a hang;
// - endless or wrong input (/dev/zero, a directory, a line without end) is refused at start
//   in little memory; PLOTIX_HEAP below its minimum is refused;
// - a file-size limit while saving gives the failure box, keeps the old table, and the run
//   goes on to its normal end; a settings file that cannot be written says so and why;
// - a recording is never written through a link planted in a temporary directory others may
//   write in; an emergency exit leaves no private swap directory behind;
// - the network spool: the connection record is removed at a normal exit;
// - what another user (made by the test) plants in a shared directory catches nothing: a FIFO
//   under the name of a recording or a chart, a spool's conn/ or msg/ made open to all; their
//   temporary files and swap directories stay theirs;
// - a FIFO or a device to --load or --batch is refused at once;
// - what killed runs leave (temporary settings files, swap directories) the next run removes;
// - a damaged settings file is kept as .bak and the repair said; a UTF-8 one keeps its values
//   and its form; two copies changing different settings keep both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/png/Png.h"
#include "platform/types/Cp866.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::Slurp;

const std::string kNormalEnd = "Программа завершена нормально. Код завершения : ";
const std::string kShortage = "Недостаточно памяти для работы модуля VMM!";
const std::string kSaving = "Сохраняю файл инициализации...";

// A program of its own in a directory of its own (the settings file and the error log live
// beside the program); a hard link costs nothing, a copy where links are not possible.
struct Install {
  fs::path dir;
  explicit Install(const std::string& name) {
    dir = fs::path(testing::TempDir()) / ("e2e_robust_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    const fs::path program(PLOTIX_BINARY);
    std::error_code ec;
    fs::create_hard_link(program, dir / "plotix", ec);
    if (ec) fs::copy_file(program, dir / "plotix");
    for (const auto& e : fs::directory_iterator(program.parent_path()))
      if (e.path().extension() == ".ZUL") fs::copy_file(e.path(), dir / e.path().filename());
  }
  ~Install() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path Ini() const { return dir / "SAVE" / "standard.ini"; }
};

using Outcome = e2e::RunResult;

bool Killed(const Outcome& r) {
  return !r.timed_out && r.signal != 0;
}

struct Options {
  Options(std::string a = "", std::string e = "") : args(std::move(a)), env(std::move(e)) {}
  std::string args;    // the program's switches
  std::string env;     // NAME=value ... for the program
  std::vector<std::pair<int, long>> limits;  // resource limits (RLIMIT_FSIZE, bytes)
  std::string wrap;    // a command the program runs under (strace ...)
  bool script = true;  // false: no input script at all
  fs::path stdin_file;  // standard input; empty: nothing
  int timeout_s = 60;
};

// The program of the installation, headless, in its directory; ended (its process group
// killed) after the timeout. The peak memory is that of the largest process of the run.
Outcome RunPlotix(const Install& in, const std::string& script, const Options& o = {}) {
  e2e::RunOptions run;
  run.in_dir = in.dir;
  run.args = e2e::Words(o.args);
  run.env = e2e::Words(o.env);
  run.prefix = e2e::Words(o.wrap);
  run.limits = o.limits;
  run.script = o.script;
  run.stdin_file = o.stdin_file;
  run.timeout = std::chrono::seconds(o.timeout_s);
  return e2e::Run((in.dir / "plotix").string(), script, run);
}

std::string K(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string T(const std::string& text) {
  return e2e::Script().Text(text);
}
std::string Shot(const fs::path& file) {
  return e2e::Script().Shot(file.string());
}
// The results submenu: item 1 table, 2 chart, 3 print, 4 save.
std::string Results(int item) {
  std::string s = K("F3") + K("Home");
  for (int i = 1; i < item; ++i)
    s += K("Down");
  return s + K("Enter");
}
// Saving the table under a name; `over` answers the question about an existing file with
// "СТЕРЕТЬ СТАРЫЙ" (replace it).
std::string SaveTable(const fs::path& name, bool over) {
  return Results(4) + K("Ctrl-Y") + T(name.string()) + K("Enter") + (over ? T("С") : "");
}
const std::string kLeave = K("Alt-X") + K("Enter");
// The sample network's table on the screen (demonstration mode).
const std::string kDemoTable = K("F5") + K("Esc");

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// An old file long enough to be written in several pieces, unlike anything the program writes.
std::string OldFile(const std::string& what) {
  std::string s;
  for (int i = 0; i < 40; ++i)
    s += cp866::FromUtf8("; старый файл: " + what + ", строка " + std::to_string(i)) + "\r\n";
  return s;
}

// --- Whole files --------------------------------------------------------------------------------

// Killed at write K of the run, for K = 1, 2, ... until a run is not killed: every file of the
// case is then its old bytes or its new bytes, never a mix, a stump or nothing.
TEST(WholeFiles, AKillAtAnyWriteLeavesTheOldFileOrTheNew) {
  if (!e2e::Have("strace"))
    GTEST_SKIP() << "strace is not installed (tools/setup.sh installs it): kills not injected";
  struct Case {
    const char* name;
    bool table;  // a table saved over an old one before the session ends
  };
  for (const Case c : {Case{"session_end", false}, Case{"table_over_old", true}}) {
    SCOPED_TRACE(c.name);
    Install in(c.name);
    const fs::path table = in.dir / "table.txt";
    const std::string old_ini = OldFile("настройки");
    const std::string old_table = OldFile("таблица");
    auto plant = [&] {
      WriteFile(in.Ini(), old_ini);
      if (c.table) WriteFile(table, old_table);
      for (const auto& e : fs::directory_iterator(in.dir / "SAVE"))  // what a killed run left
        if (e.path().filename() != "standard.ini") fs::remove(e.path());
      for (const auto& e : fs::directory_iterator(in.dir))
        if (e.path().filename().string().rfind(".table.txt.", 0) == 0) fs::remove(e.path());
    };
    const std::string script = kDemoTable + (c.table ? SaveTable(table, true) : "") + kLeave;
    plant();
    const Outcome reference = RunPlotix(in, script, {"DEMO"});
    ASSERT_TRUE(reference.Exited() && reference.exit_code == 0) << reference.Dump();
    const std::string new_ini = Slurp(in.Ini());
    const std::string new_table = c.table ? Slurp(table) : "";
    ASSERT_NE(new_ini, old_ini);
    if (c.table) {
      ASSERT_NE(new_table, old_table);
    }

    int kills = 0, old_seen = 0, new_seen = 0;
    bool finished = false;
    for (int k = 1; k <= 400 && !finished; ++k) {
      plant();
      Options o{"DEMO"};
      o.wrap = "strace -qq -o /dev/null -e trace=write -e inject=write:signal=KILL:when=" + std::to_string(k);
      const Outcome r = RunPlotix(in, script, o);
      ASSERT_FALSE(r.timed_out) << "write " << k;
      if (!Killed(r)) {
        EXPECT_EQ(r.exit_code, 0) << "write " << k << "\n" << r.err;
        finished = true;
      } else {
        ++kills;
      }
      const std::string ini = Slurp(in.Ini());
      EXPECT_TRUE(ini == old_ini || ini == new_ini) << "settings after a kill at write " << k << ": "
                                                    << ini.size() << " bytes";
      (ini == old_ini ? old_seen : new_seen) += 1;
      if (c.table) {
        const std::string t = Slurp(table);
        EXPECT_TRUE(t == old_table || t == new_table) << "table after a kill at write " << k << ": "
                                                      << t.size() << " bytes";
      }
    }
    EXPECT_TRUE(finished) << "still killed after 400 writes";
    // Several pieces of each file were written: the kills fell inside the saving.
    EXPECT_GE(kills, c.table ? 20 : 6);
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
    std::printf("%s: killed at each of %d writes; settings old %d times, new %d times\n", c.name, kills,
                old_seen, new_seen);
  }
}

// A limit on file sizes (512 bytes) below the table's size: the write fails (the
// program is not killed by SIGXFSZ), the failure box shows as it does for a full disk, the old
// table stays, and the session goes on to its normal end.
TEST(WholeFiles, AFileSizeLimitWhileSavingGivesTheFailureBoxAndTheRunGoesOn) {
  Install in("fsize");
  const fs::path table = in.dir / "table.txt";
  const std::string old_table = OldFile("таблица") + OldFile("ещё");
  WriteFile(table, old_table);
  const std::string old_ini = OldFile("настройки");
  WriteFile(in.Ini(), old_ini);
  // The pictures go to FIFOs read by this test, which no file-size limit reaches.
  const fs::path fifo = in.dir / "box.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto read_fifo = [](fs::path p) {
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK);
    std::string data;
    bool writer_seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
      struct pollfd pfd {fd, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        data.append(buf, static_cast<std::size_t>(n));
        writer_seen = true;
      } else if (n == 0 && writer_seen) {
        break;
      } else if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (fd >= 0) close(fd);
    return data;
  };
  auto box = std::async(std::launch::async, read_fifo, fifo);
  Options limited{"DEMO"};
  limited.limits = {{RLIMIT_FSIZE, 512}};
  const Outcome r = RunPlotix(in, kDemoTable + SaveTable(table, true) + Shot(fifo) + K("Enter") + kLeave, limited);
  const std::string box_png = box.get();
  EXPECT_TRUE(r.Exited()) << r.Dump();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.LastLine(), kNormalEnd + "0.");
  EXPECT_EQ(Slurp(table), old_table);
  // The settings are larger than the limit too: not saved, the old ones kept, and said so.
  EXPECT_TRUE(r.Says(kSaving + " не сохранён!")) << r.out;
  EXPECT_NE(r.out.find("Нет места на диске."), std::string::npos) << r.out;
  EXPECT_EQ(Slurp(in.Ini()), old_ini);

  // The same box for a device that is full.
  Install ref("fsize_ref");
  const Outcome full = RunPlotix(
      ref, kDemoTable + SaveTable("/dev/full", false) + Shot(ref.dir / "box.png") + K("Enter") + kLeave, {"DEMO"});
  ASSERT_EQ(full.exit_code, 0) << full.err;
  const std::string ref_png = Slurp(ref.dir / "box.png");
  ASSERT_FALSE(ref_png.empty());
  platform::IndexedImage got, want;
  std::string error;
  WriteFile(in.dir / "box.png", box_png);
  ASSERT_TRUE(platform::ReadIndexedPng((in.dir / "box.png").string(), got, &error)) << error;
  ASSERT_TRUE(platform::ReadIndexedPng((ref.dir / "box.png").string(), want, &error)) << error;
  EXPECT_TRUE(e2e::SamePixels(got, want)) << "the failure box of a full disk was expected";
  // And it is a box: the table's screen without it is another picture.
  Install plain("fsize_plain");
  const Outcome table_only = RunPlotix(plain, kDemoTable + Shot(plain.dir / "table.png") + kLeave, {"DEMO"});
  ASSERT_EQ(table_only.exit_code, 0);
  platform::IndexedImage table_screen;
  ASSERT_TRUE(platform::ReadIndexedPng((plain.dir / "table.png").string(), table_screen, &error)) << error;
  EXPECT_FALSE(e2e::SamePixels(got, table_screen));
}

// A settings file that cannot be written is not reported as saved: the line says it was not,
// the next line why; the program neither spins on it at start nor at the end.
TEST(WholeFiles, SettingsThatCannotBeSavedSayWhy) {
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case c : {Case{"device_full", "Нет места на диске"}, Case{"directory", "Отказано в доступе к файлу"}}) {
    SCOPED_TRACE(c.name);
    Install in(c.name);
    std::string named;
    if (std::string(c.name) == "device_full") {
      // The program's own INI file names the settings file.
      WriteFile(in.dir / "plotix.INI", cp866::FromUtf8("[Пользователь]\r\nФайл конфигурации=C:\\dev\\full\r\n"));
      named = "C:\\dev\\full";
    } else {
      fs::create_directories(in.Ini());
    }
    Options o;
    o.timeout_s = 20;
    const Outcome r = RunPlotix(in, kLeave, o);
    ASSERT_TRUE(r.Exited()) << r.Dump();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.Says(kSaving + " не сохранён!")) << r.out;
    EXPECT_EQ(r.out.find(" Ok!"), std::string::npos) << r.out;
    const std::size_t why = r.out.find("Настройки не записаны в ");
    ASSERT_NE(why, std::string::npos) << r.out;
    const std::string line = r.out.substr(why, r.out.find('\n', why) - why);
    EXPECT_NE(line.find(std::string(": ") + c.reason + "."), std::string::npos) << line;
    if (!named.empty()) {
      EXPECT_NE(line.find(named), std::string::npos) << line;
    }
    EXPECT_EQ(r.LastLine(), kNormalEnd + "0.");
  }
}

// --- Memory -------------------------------------------------------------------------------------

// Every heap from 60 000 to 150 000 bytes in steps of 5 000, with and without extended
// memory, with and without /NoHalt, through a demo session: a normal end, or the shortage
// message (and then the normal end of a halt, or of a session that went on without what it
// could not get). Never a crash, never a hang. The runs go in parallel.
TEST(Memory, AHeapSweepEndsNormallyOrWithTheShortageMessage) {
  struct Case {
    int heap;
    bool xms;
    bool no_halt;
    std::string Name() const {
      return std::to_string(heap) + (xms ? "_xms" : "_noxms") + (no_halt ? "_nohalt" : "");
    }
  };
  std::vector<Case> cases;
  for (int heap = 60000; heap <= 150000; heap += 5000)
    for (bool xms : {true, false})
      for (bool no_halt : {false, true})
        cases.push_back({heap, xms, no_halt});
  const std::string script = kDemoTable + Results(2) + Results(1) + K("Esc") + K("F1") + K("Esc") + kLeave;
  auto run = [&](const Case& c) {
    Install in("sweep_" + c.Name());
    Options o{c.no_halt ? "DEMO /NoHalt" : "DEMO",
              "PLOTIX_HEAP=" + std::to_string(c.heap) + (c.xms ? "" : " PLOTIX_XMS=0")};
    o.timeout_s = 120;
    return RunPlotix(in, script, o);
  };
  std::vector<Outcome> runs(cases.size());
  const std::size_t width = 8;
  for (std::size_t start = 0; start < cases.size(); start += width) {
    std::vector<std::future<Outcome>> batch;
    for (std::size_t i = start; i < std::min(cases.size(), start + width); ++i)
      batch.push_back(std::async(std::launch::async, run, cases[i]));
    for (std::size_t i = 0; i < batch.size(); ++i)
      runs[start + i] = batch[i].get();
  }
  int shortages = 0, halted = 0, unsaved = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& r = runs[i];
    SCOPED_TRACE(c.Name());
    ASSERT_FALSE(r.timed_out) << "hung";
    ASSERT_TRUE(r.Exited()) << "ended by signal " << r.signal << "\n" << r.err;
    const bool shortage = r.out.find(kShortage) != std::string::npos;
    shortages += shortage;
    // The normal end, or a session that went on short of memory until its script ran out.
    EXPECT_TRUE(r.LastLine() == kNormalEnd + std::to_string(r.exit_code) + ".") << r.out;
    if (r.exit_code != 0) {
      EXPECT_EQ(r.exit_code, 3) << r.err;
      EXPECT_TRUE(shortage) << "ended before its script without the shortage message\n" << r.out;
    }
    if (shortage && !c.no_halt) {
      ++halted;
      EXPECT_EQ(r.exit_code, 0) << "a shortage halts with exit code 0";
    }
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    // A save that failed short of memory says so, not some other reason.
    const std::string not_saved = "Настройки не записаны в ";
    if (const auto at = r.out.find(not_saved); at != std::string::npos) {
      ++unsaved;
      const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
      EXPECT_NE(line.find(": Недостаточно памяти"), std::string::npos) << line;
    }
  }
  EXPECT_GT(unsaved, 0) << "no save failed short of memory";
  // The sweep reaches both sides: heaps too small for the session and heaps that carry it.
  EXPECT_GT(shortages, 0);
  EXPECT_LT(shortages, static_cast<int>(cases.size()));
  std::printf("heap sweep: %zu runs, %d with the shortage message (%d halted), none crashed or hung\n",
              cases.size(), shortages, halted);
}

// PLOTIX_HEAP must name a heap the program can start in; anything else is refused before
// the program starts, naming the value and the minimum.
TEST(Memory, AHeapSettingBelowTheMinimumIsRefused) {
  struct Case {
    const char* value;
    bool refused;
  };
  Install in("heap_setting");
  for (const Case c : {Case{"100", true}, Case{"4095", true}, Case{"0", true}, Case{"-5", true},
                       Case{"abc", true}, Case{"4096x", true}, Case{"4096", false}, Case{"400000", false}}) {
    SCOPED_TRACE(c.value);
    Options o{"--batch --demo"};
    o.env = std::string("PLOTIX_HEAP='") + c.value + "'";
    o.script = false;
    o.timeout_s = 20;
    const Outcome r = RunPlotix(in, "", o);
    ASSERT_TRUE(r.Exited());
    if (c.refused) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_NE(r.err.find(std::string("PLOTIX_HEAP=") + c.value + ":"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("4096"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(r.err.empty()) << r.err;
      EXPECT_FALSE(r.out.empty());
    }
  }
}

// A recording asked for with /DD keeps every key of a session that goes on short of memory
// (/NoHalt), and is written at its end.
TEST(Memory, ARecordingKeepsEveryKeyOfASessionShortOfMemory) {
  struct Case {
    int heap;
    bool xms;
  };
  for (const Case c : {Case{75000, true}, Case{75000, false}, Case{95000, false}}) {
    SCOPED_TRACE(c.heap);
    Install in("dd_small_heap_" + std::to_string(c.heap) + (c.xms ? "x" : ""));
    Options o{"/DD /NoHalt", "PLOTIX_HEAP=" + std::to_string(c.heap) + (c.xms ? "" : " PLOTIX_XMS=0")};
    const std::vector<std::string> keys = {"F5", "Esc", "F3", "Home", "Down", "Enter", "F1", "Esc", "Alt-X", "Enter"};
    std::string script;
    for (const std::string& k : keys)
      script += K(k);
    const Outcome r = RunPlotix(in, script, o);
    ASSERT_TRUE(r.Exited()) << r.Dump();
    // A box that could not be opened short of memory leaves its key unused: the script may
    // run out before the exit question is answered.
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 3) << r.err;
    EXPECT_EQ(r.LastLine(), kNormalEnd + std::to_string(r.exit_code) + ".");
    EXPECT_NE(r.out.find(kShortage), std::string::npos) << "the heap was meant to run short\n" << r.out;
    EXPECT_EQ(Slurp(in.dir / "tmp" / "plotix.dem").size(), 4 * keys.size()) << r.out;
    EXPECT_EQ(r.out.find("Запись нажатий клавиш"), std::string::npos) << r.out;
  }
}

// --- Input --------------------------------------------------------------------------------------

// Input that never ends or is no file is refused at start with a message, in little memory.
TEST(Input, EndlessOrWrongInputIsRefusedAtStart) {
  Install in("input");
  fs::create_directories(in.dir / "adir");
  WriteFile(in.dir / "long.txt", "key F5\n" + std::string(70000, 'x') + "\n");
  WriteFile(in.dir / "long_net.txt", "0 1 7 10\n0 2 " + std::string(70000, '4') + " 40\n");
  struct Case {
    const char* name;
    std::string args;
    std::string env;
    const char* stdin_file;
    int code;
    std::string message;
  };
  const std::string kEnglish = "LC_ALL=en_US.UTF-8";  // the batch mode's messages read in English
  const std::vector<Case> cases = {
      {"batch_dev_zero", "--batch /dev/zero", kEnglish, "", 2, "plotix: /dev/zero is not a regular file"},
      {"batch_stdin_zero", "--batch -", kEnglish, "/dev/zero", 2,
       "plotix: standard input, line 1 is too long"},
      {"batch_directory", "--batch adir", kEnglish, "", 2, "plotix: adir is not a regular file"},
      {"batch_long_line", "--batch long_net.txt", kEnglish, "", 2,
       "plotix: long_net.txt, line 2 is too long"},
      {"script_dev_zero", "", "PLOTIX_INPUT=/dev/zero", "", 2, "input script /dev/zero: not a regular file"},
      {"script_directory", "", "PLOTIX_INPUT=adir", "", 2, "input script adir: not a regular file"},
      {"script_long_line", "", "PLOTIX_INPUT=long.txt", "", 2, "input script long.txt, line 2 is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o{c.args, c.env};
    o.script = false;
    o.stdin_file = c.stdin_file;
    o.timeout_s = 30;
    const Outcome r = RunPlotix(in, "", o);
    ASSERT_FALSE(r.timed_out) << "still reading";
    ASSERT_TRUE(r.Exited());
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_LT(r.max_rss_kb, 100 * 1024) << "kilobytes at the peak";
  }
}

// --- Temporary files and exits ------------------------------------------------------------------

// A recording is never written through a link planted in a temporary directory that others
// may write in (a group's too); in the user's own directory the user's link is followed.
TEST(TempFiles, ALinkPlantedInASharedDirectoryIsNotFollowed) {
  struct Case {
    fs::perms mode;
    bool shared;
  };
  using P = fs::perms;
  const P own = P::owner_all;
  for (const Case c : {Case{own | P::group_all, true}, Case{own | P::group_all | P::others_all, true},
                       Case{own | P::group_all | P::others_all | P::sticky_bit, true}, Case{own, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Install in("link");
    const fs::path victim = in.dir / "victim.txt";
    WriteFile(victim, "не трогать\n");
    fs::create_symlink(victim, in.dir / "tmp" / "plotix.dem");
    fs::permissions(in.dir / "tmp", c.mode);
    const Outcome r = RunPlotix(in, K("F5") + K("Esc") + kLeave, {"/DD"});
    fs::permissions(in.dir / "tmp", P::owner_all);
    ASSERT_TRUE(r.Exited());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (c.shared) {
      EXPECT_EQ(Slurp(victim), "не трогать\n");
      EXPECT_TRUE(fs::is_symlink(in.dir / "tmp" / "plotix.dem"));
      EXPECT_NE(r.out.find("Запись нажатий клавиш не сохранена"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(Slurp(victim), "не трогать\n");
      EXPECT_EQ(Slurp(victim).size() % 4, 0u);
      EXPECT_TRUE(fs::is_symlink(in.dir / "tmp" / "plotix.dem"));
    }
  }
}

// The emergency exit runs no exit procedure, yet leaves no private swap directory behind.
TEST(TempFiles, AnEmergencyExitLeavesNoSwapDirectory) {
  Install in("alt_pause");
  const Outcome r = RunPlotix(in, kDemoTable + Results(2) + K("Alt-Pause"), {"DEMO", "PLOTIX_HEAP=120000 PLOTIX_XMS=0"});
  ASSERT_TRUE(r.Exited());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find(kNormalEnd), std::string::npos) << "no report after the emergency exit\n" << r.out;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(in.dir / "tmp"))
    left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

// --- The network spool ---------------------------------------------------------------------------

// A normal end gives the connection back: its record does not stay in the spool.
TEST(Spool, ANormalEndRemovesTheConnectionRecord) {
  Install in("spool_exit");
  const fs::path spool = in.dir / "spool";
  const Outcome r = RunPlotix(in, kLeave, {"", "PLOTIX_NETSHELL='" + spool.string() + "' PLOTIX_LOGIN=ann"});
  ASSERT_TRUE(r.Exited());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(fs::is_directory(spool / "conn")) << "the program was attached";
  std::vector<std::string> records;
  for (const auto& e : fs::directory_iterator(spool / "conn"))
    if (e.path().extension() == ".info") records.push_back(e.path().filename().string());
  EXPECT_TRUE(records.empty()) << records.front();
}

// --- Another user's traps in a shared directory ---------------------------------------------------

// A directory for the other user alone, where what its traps catch is kept.
fs::path OwnDirOf(const e2e::OtherUser& u, const fs::path& where) {
  fs::create_directories(where);
  if (chown(where.c_str(), u.Uid(), u.Gid()) != 0) ADD_FAILURE() << "chown " << where;
  return where;
}

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// Another user's FIFO under the recording's name in a shared TEMP takes nothing: the run says
// it could not record, and the FIFO's reader got no byte.
TEST(OtherUser, AFifoUnderTheRecordingsNameReceivesNothing) {
  e2e::OtherUser mallory;
  if (!mallory.Ok()) GTEST_SKIP() << mallory.Why();
  Install in("fifo_dem");
  fs::permissions(in.dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
  const fs::path fifo = in.dir / "tmp" / "plotix.dem";
  const fs::path caught = OwnDirOf(mallory, in.dir / "mallory") / "caught";
  ASSERT_EQ(mallory.Sh("mkfifo -m 666 " + Quoted(fifo)), 0);
  // The reader waits on the FIFO for as long as the run takes.
  const pid_t reader = mallory.Start("cat " + Quoted(fifo) + " > " + Quoted(caught));
  const Outcome r = RunPlotix(in, kDemoTable + kLeave, {"DEMO /DD"});
  e2e::OtherUser::Stop(reader);
  ASSERT_TRUE(r.Exited()) << r.Dump();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Запись нажатий клавиш не сохранена"), std::string::npos) << r.out;
  EXPECT_EQ(fs::file_size(caught), 0u) << "the FIFO's reader got the keys";
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// The same for a chart picture: another user's FIFO under its name refuses the run (exit 2,
// the file named), and the reader gets nothing; so does another user's plain file, which
// stays as it was.
TEST(OtherUser, AChartToAnotherUsersFifoOrFileIsRefused) {
  e2e::OtherUser mallory;
  if (!mallory.Ok()) GTEST_SKIP() << mallory.Why();
  Install in("fifo_chart");
  const fs::path shared = in.dir / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path caught = OwnDirOf(mallory, in.dir / "mallory") / "caught";
  const fs::path fifo = shared / "chart.png";
  const fs::path theirs = shared / "theirs.png";
  ASSERT_EQ(mallory.Sh("mkfifo -m 666 " + Quoted(fifo) + " && echo mine > " + Quoted(theirs) + " && chmod 666 " +
                       Quoted(theirs)),
            0);
  const pid_t reader = mallory.Start("cat " + Quoted(fifo) + " > " + Quoted(caught));
  for (const fs::path& target : {fifo, theirs}) {
    SCOPED_TRACE(target.filename().string());
    Options o{"--batch --demo --chart " + target.string()};
    o.script = false;
    o.timeout_s = 30;
    const Outcome r = RunPlotix(in, "", o);
    ASSERT_TRUE(r.Exited()) << r.Dump();
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(target.string()), std::string::npos) << r.err;
  }
  e2e::OtherUser::Stop(reader);
  EXPECT_EQ(fs::file_size(caught), 0u) << "the FIFO's reader got the picture";
  EXPECT_EQ(Slurp(theirs), "mine\n");
}

// --load and --batch of a FIFO without a writer, or of a device, are refused at once with the
// reason; standard input still reads a pipe.
TEST(Input, AFifoOrADeviceToLoadIsRefusedAtOnce) {
  Install in("load_fifo");
  const fs::path fifo = in.dir / "net.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"load_fifo", "--load " + fifo.string(), fifo.string() + " is not a regular file (a FIFO)"},
      {"batch_fifo", "--batch " + fifo.string(), fifo.string() + " is not a regular file (a FIFO)"},
      {"load_device", "--load /dev/zero", "/dev/zero is not a regular file (a device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o{c.args, "LC_ALL=en_US.UTF-8"};  // the messages read in English
    o.script = false;
    o.timeout_s = 10;
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = RunPlotix(in, "", o);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.timed_out) << "still waiting for a writer";
    ASSERT_TRUE(r.Exited()) << r.Dump();
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_LT(took, std::chrono::seconds(1));
  }
}

// A spool whose conn/ and msg/ another user made first, open to all and not sticky (or sticky
// but theirs, which lets them remove anything in it), is refused: the program says which
// folder and why, attaches nothing, and no message goes into that user's folders.
TEST(OtherUser, ASpoolFolderAnotherUserPreparedIsRefused) {
  e2e::OtherUser mallory;
  if (!mallory.Ok()) GTEST_SKIP() << mallory.Why();
  struct Case {
    const char* name;
    bool spool_theirs;  // the spool itself is the other user's
    const char* mode;   // of the conn/ and msg/ they made
    const char* why;
  };
  for (const Case c : {Case{"open_in_ours", false, "777", "belongs to another user"},
                       Case{"sticky_in_ours", false, "1777", "belongs to another user"},
                       Case{"open_in_theirs", true, "777", "may be written by others and is not sticky"}}) {
    SCOPED_TRACE(c.name);
    Install in(std::string("spool_") + c.name);
    const fs::path spool = in.dir / "spool";
    fs::create_directories(spool);
    fs::permissions(spool, fs::perms::all | fs::perms::sticky_bit);
    if (c.spool_theirs) {
      ASSERT_EQ(chown(spool.c_str(), mallory.Uid(), mallory.Gid()), 0);
    }
    ASSERT_EQ(mallory.Sh("mkdir -m " + std::string(c.mode) + " " + Quoted(spool / "conn") + " " + Quoted(spool / "msg")), 0);
    // The messages read in English.
    const std::string env = "PLOTIX_NETSHELL='" + spool.string() + "' PLOTIX_LOGIN=ann LC_ALL=en_US.UTF-8";
    const Outcome receiver = RunPlotix(in, kLeave, {"", env});
    ASSERT_TRUE(receiver.Exited()) << receiver.Dump();
    EXPECT_EQ(receiver.exit_code, 0) << receiver.err;
    const std::string folder = "the spool folder " + (spool / "conn").string() + " ";
    EXPECT_NE(receiver.err.find(folder + c.why), std::string::npos) << receiver.err;
    Options send{"--send ann hello", env};
    send.script = false;
    const Outcome sender = RunPlotix(in, "", send);
    ASSERT_TRUE(sender.Exited()) << sender.Dump();
    EXPECT_EQ(sender.exit_code, 1) << sender.err;
    EXPECT_NE(sender.err.find(folder + c.why), std::string::npos) << sender.err;
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(spool))
      left.push_back(e.path().lexically_relative(spool).string());
    EXPECT_EQ(left.size(), 2u) << "nothing but the two folders: " << ::testing::PrintToString(left);
  }
}

// Runs killed at every write of a session that saves the settings at its end leave their
// temporary settings file and their swap directory behind; the next run removes all of them
// (they are this user's, and no living run holds them), and leaves another user's alone.
TEST(TempFiles, WhatKilledRunsLeftIsRemovedByTheNextRun) {
  if (!e2e::Have("strace"))
    GTEST_SKIP() << "strace is not installed (tools/setup.sh installs it): kills not injected";
  Install in("litter");
  fs::create_directories(in.dir / "SAVE");
  auto temps = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(in.dir / "SAVE"))
      n += e.path().filename().string().rfind(".standard.ini.", 0) == 0;
    return n;
  };
  auto swaps = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(in.dir / "tmp"))
      n += e.path().filename().string().rfind("plotix-", 0) == 0;
    return n;
  };
  // Heap short enough that the session swaps, so that its directory holds files. The killed
  // runs change a setting, so that their save writes the file (a run that changes nothing
  // leaves it alone); the next run changes it back.
  const std::string env = "PLOTIX_HEAP=120000 PLOTIX_XMS=0";
  const std::string script = kDemoTable + Results(2) + kLeave;
  int kills = 0, temps_seen = 0, swaps_seen = 0;
  for (int k = 1; k <= 400; ++k) {
    Options o{"DEMO /Pages-", env};
    o.wrap = "strace -qq -o /dev/null -e trace=write -e inject=write:signal=KILL:when=" + std::to_string(k);
    const Outcome r = RunPlotix(in, script, o);
    ASSERT_FALSE(r.timed_out) << "write " << k;
    if (!Killed(r)) break;
    ++kills;
    const int t = temps(), w = swaps();
    if (t == 0 && w == 0) continue;
    temps_seen += t;
    swaps_seen += w;
    // The next run, killed nowhere, finds them and removes them.
    const Outcome next = RunPlotix(in, script, {"DEMO /Pages+", env});
    ASSERT_TRUE(next.Exited()) << next.Dump();
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_EQ(temps(), 0) << "after the kill at write " << k;
    EXPECT_EQ(swaps(), 0) << "after the kill at write " << k;
  }
  EXPECT_GT(kills, 0);
  EXPECT_GT(temps_seen, 0) << "no kill fell between the temporary file and its rename";
  EXPECT_GT(swaps_seen, 0) << "no killed run left its swap directory";
  std::printf("%d kills left %d temporary settings files and %d swap directories\n", kills, temps_seen, swaps_seen);
}

// Another user's file of the temporary form beside the target, and their swap directory, stay.
TEST(OtherUser, TheirTemporaryFilesAndSwapDirectoriesStay) {
  e2e::OtherUser mallory;
  if (!mallory.Ok()) GTEST_SKIP() << mallory.Why();
  Install in("litter_theirs");
  fs::create_directories(in.dir / "SAVE");
  fs::permissions(in.dir / "SAVE", fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(in.dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
  const fs::path temp = in.dir / "SAVE" / ".standard.ini.AbC123";
  const fs::path swap = in.dir / "tmp" / "plotix-XyZ789";
  ASSERT_EQ(mallory.Sh("echo theirs > " + Quoted(temp) + " && mkdir -m 700 " + Quoted(swap)), 0);
  const Outcome r = RunPlotix(in, kDemoTable + kLeave, {"DEMO"});
  ASSERT_TRUE(r.Exited()) << r.Dump();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Slurp(temp), "theirs\n");
  EXPECT_TRUE(fs::is_directory(swap));
}

// --- Settings repaired aloud, kept in the form they came in, and shared ------------------------

std::string Cp(const std::string& utf8) {
  return cp866::FromUtf8(utf8);
}

// A damaged settings file is kept as standard.ini.bak (its bytes as they were) before the save
// at the end repairs it, and one line on the error output says what was wrong; a sound file
// leaves no copy and no line.
TEST(Settings, ADamagedFileIsKeptAsBakAndTheRepairIsSaid) {
  std::string random(1 << 20, '\0');
  std::uint32_t x = 12345;
  for (char& c : random) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  const std::string fonts = Cp("[Шрифты]\r\nШрифт меню=3\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    std::string why;  // empty: a sound file
  };
  const std::vector<Case> cases = {
      {"sound", fonts + "\r\n[GDI]\r\nSaveBack=Yes\r\n", ""},
      {"truncated", fonts + Cp("[Помощь]\r\nШирина окна="), "неверное значение \"Ширина окна=\""},
      {"cut_header", fonts + Cp("[Пом"), "строка 3 не разобрана"},
      {"binary", fonts + std::string("\0\0\x01\x02", 4), "в нём двоичные данные"},
      {"huge", fonts + "[VMM]\r\nMinReserve=99999999999\r\n", "неверное значение \"MinReserve=99999999999\""},
      {"negative", Cp("[Шрифты]\r\nШрифт меню=-3\r\n"), "неверное значение \"Шрифт меню=-3\""},
      {"random_1mb", random, "в нём двоичные данные"},
      {"twice", fonts + fonts, "раздел [Шрифты] повторяется"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install in(std::string("damaged_") + c.name);
    WriteFile(in.Ini(), c.bytes);
    const Outcome r = RunPlotix(in, kLeave);
    ASSERT_TRUE(r.Exited()) << r.Dump();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const fs::path bak = in.dir / "SAVE" / "standard.ini.bak";
    if (c.why.empty()) {
      EXPECT_FALSE(fs::exists(bak));
      EXPECT_EQ(r.err.find("испорчен"), std::string::npos) << r.err;
      continue;
    }
    ASSERT_TRUE(fs::exists(bak));
    EXPECT_EQ(Slurp(bak), c.bytes) << "the copy is the file as it was";
    EXPECT_NE(r.err.find("файл настроек "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("испорчен (" + c.why + "); копия: "), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_NE(Slurp(in.Ini()), c.bytes) << "repaired";
  }
}

// A settings file in UTF-8 (as the source tree keeps dist/standard.ini), with or without a
// byte order mark, is read as UTF-8 and written back in that form: its values hold.
TEST(Settings, AUtf8FileKeepsItsValuesAndItsForm) {
  const std::string body = "; настройки\n[Шрифты]\nШрифт меню=3\nШрифт помощи=7\n";
  for (const bool bom : {false, true}) {
    SCOPED_TRACE(bom ? "with BOM" : "without BOM");
    Install in(std::string("utf8_") + (bom ? "bom" : "plain"));
    const std::string original = (bom ? "\xEF\xBB\xBF" : "") + body;
    WriteFile(in.Ini(), original);
    for (int run = 0; run < 2; ++run) {
      const Outcome r = RunPlotix(in, kLeave);
      ASSERT_TRUE(r.Exited()) << r.Dump();
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_FALSE(fs::exists(in.dir / "SAVE" / "standard.ini.bak")) << r.err;
    }
    const std::string after = Slurp(in.Ini());
    EXPECT_EQ(after.compare(0, 3, "\xEF\xBB\xBF") == 0, bom);
    EXPECT_NE(after.find("\nШрифт меню=3\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nШрифт помощи=7\n"), std::string::npos) << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '['), std::count(after.begin(), after.end(), ']'));
    std::size_t sections = 0;
    for (std::size_t at = after.find("[Шрифты]"); at != std::string::npos; at = after.find("[Шрифты]", at + 1))
      ++sections;
    EXPECT_EQ(sections, 1u) << after;
    EXPECT_EQ(after.find('\r'), std::string::npos) << "LF line ends, as it came";
    EXPECT_NE(after.find("\n[GDI]\n"), std::string::npos) << "the rest written in UTF-8 too\n" << after;
  }
}

// A run that changes no setting leaves the settings file alone (the same file, not a copy of
// it written again); a run that changes one writes it.
TEST(Settings, ARunThatChangesNothingLeavesTheFileAlone) {
  Install in("unchanged");
  ASSERT_EQ(RunPlotix(in, kLeave).exit_code, 0);  // the file with every key
  struct stat before {};
  ASSERT_EQ(stat(in.Ini().c_str(), &before), 0);
  const std::string bytes = Slurp(in.Ini());
  ASSERT_NE(bytes.find("UsePages=Yes"), std::string::npos) << bytes;
  const Outcome again = RunPlotix(in, kLeave);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.out.find("Ok!"), std::string::npos) << "the save still says it is done\n" << again.out;
  struct stat after {};
  ASSERT_EQ(stat(in.Ini().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written anew";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Slurp(in.Ini()), bytes);
  Options changed{"/Pages-"};
  EXPECT_EQ(RunPlotix(in, kLeave, changed).exit_code, 0);
  EXPECT_NE(Slurp(in.Ini()).find("UsePages=No"), std::string::npos) << Slurp(in.Ini());
}

// Two copies in one directory, each changing one setting (by a switch), both keep their change:
// the one that ends last writes only what it changed over what the other wrote meanwhile.
TEST(Settings, TwoCopiesChangingDifferentKeysKeepBoth) {
  Install in("two_copies");
  ASSERT_EQ(RunPlotix(in, kLeave).exit_code, 0);  // the file with every key
  const std::string before = Slurp(in.Ini());
  ASSERT_NE(before.find("UseXMS=Yes"), std::string::npos) << before;
  ASSERT_NE(before.find("UsePages=Yes"), std::string::npos) << before;
  // The first copy waits inside a print until the second has ended.
  const fs::path started = in.dir / "started", go = in.dir / "go";
  e2e::RunOptions first;
  first.in_dir = in.dir;
  first.name = "first";
  first.args = {"DEMO", "/XMS-"};
  first.env = {"PLOTIX_PRINTER=|sh -c \"touch " + started.string() + "; while [ ! -e " + go.string() +
                   " ]; do sleep 0.05; done; cat >/dev/null\"",
               "PLOTIX_PRINTER_TIMEOUT=60"};
  first.timeout = std::chrono::seconds(60);
  e2e::Running a = e2e::Start((in.dir / "plotix").string(), kDemoTable + Results(3) + kLeave, first);
  for (int i = 0; i < 400 && !fs::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(started)) << "the first copy never printed";
  Options second{"/Pages-"};
  const Outcome b = RunPlotix(in, kLeave, second);
  EXPECT_EQ(b.exit_code, 0) << b.err;
  EXPECT_NE(Slurp(in.Ini()).find("UsePages=No"), std::string::npos);
  WriteFile(go, "");
  const Outcome ra = a.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(ra.Exited()) << ra.Dump();
  EXPECT_EQ(ra.exit_code, 0) << ra.err;
  const std::string after = Slurp(in.Ini());
  EXPECT_NE(after.find("UseXMS=No"), std::string::npos) << after;
  EXPECT_NE(after.find("UsePages=No"), std::string::npos) << "the second copy's change was lost\n" << after;
}

}  // namespace
