// The printer device "PRN": the result table's lines written with WriteTextLines as to a
// file, going to the printer file or command that PLOTIX_PRINTER names in the code page of
// PLOTIX_PRINTER_CHARSET, every way the printer can refuse the job coming back as the
// writer's error result with its reason, and a command that takes too long left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/Dos.h"
#include "support/Machine.h"
#include "support/Run.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "util/TextBufs.h"

namespace fs = std::filesystem;

namespace {

class PrinterTest : public e2e::MachineTest {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    unsetenv(platform::kPrinterVariable);
    unsetenv(platform::kPrinterCharsetVariable);
    unsetenv(platform::kPrinterTimeoutVariable);
    e2e::MachineOptions machine;
    machine.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths}};
    machine.input = e2e::MachineInput::kNone;
    machine.drive_d = "D";
    machine.program = "D/PROG/PLOTIX";
    StartMachine(machine);
    root_ = dir_ / "D";
    fs::create_directories(root_ / "bin");
    platform::IOResult();
    util::ListNew(lines_);
  }
  void TearDown() override {
    util::ListFree(lines_);
    unsetenv(platform::kPrinterVariable);
    unsetenv(platform::kPrinterCharsetVariable);
    unsetenv(platform::kPrinterTimeoutVariable);
    platform::PrinterWaitProc = nullptr;
    setenv("PATH", saved_path_.c_str(), 1);
    platform::IOResult();
    MachineTest::TearDown();
  }
  static std::string Read(const fs::path& p) {
    return e2e::Slurp(p);
  }
  // An executable shell script in root/bin.
  fs::path Script(const std::string& name, const std::string& body) {
    const fs::path p = root_ / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  void SetPrinter(const std::string& setting) { setenv(platform::kPrinterVariable, setting.c_str(), 1); }
  void AddLine(const char* utf8) { util::ListAddStr(lines_, ShortString(utf8)); }
  // The table lines as the writer puts them on the disk: CP866, CR LF.
  std::string Expected() const {
    std::string s;
    for (std::int32_t i = 1; i <= util::ListCount(lines_); ++i) {
      const ShortString line = util::ListGetStr(lines_, i);
      s += std::string(reinterpret_cast<const char*>(line.Data()), line.Length()) + "\r\n";
    }
    return s;
  }
  // The same lines as a print spooler reads text: UTF-8, LF.
  std::string Utf8() const {
    std::string s;
    for (std::int32_t i = 1; i <= util::ListCount(lines_); ++i)
      s += util::ListGetStr(lines_, i).ToUtf8() + "\n";
    return s;
  }
  int Print(const char* device = "PRN") {
    return util::WriteTextLines(device, lines_, ShortString(), util::OF_CREATE);
  }
  void TableLines() {
    AddLine("                    Расчет параметров сетевого графика");
    AddLine("╔═══════╤══════════╤═════════╗");
    AddLine("║  0│  1│         7│       10║");
    AddLine("╚═══════╧══════════╧═════════╝");
  }

  fs::path root_;
  std::string saved_path_;
  util::LinkList* lines_ = nullptr;
};

TEST(PrinterName, DeviceNamesAsDosKnowsThem) {
  struct Case {
    const char* name;
    bool printer;
  } cases[] = {
      {"PRN", true},      {"prn", true}, {"Prn:", true},   {"PRN:", true},  {"PRN.TXT", false},
      {"PRNX", false},    {"PR", false}, {"PRN::", false}, {" PRN", false}, {"C:PRN", false},
      {"D:\\PRN", false}, {"", false},   {"LPT", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::IsPrinterName(ShortString(c.name)), c.printer) << c.name;
}

TEST(PrinterName, CommandWordsSplitWithoutAShell) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"lp", {"lp"}},
      {"  lp   -d  office ", {"lp", "-d", "office"}},
      {"lpr 'two words' \"say \\\"hi\\\"\" back\\ slash", {"lpr", "two words", "say \"hi\"", "back slash"}},
      {"cat > out; rm -rf x $(id)", {"cat", ">", "out;", "rm", "-rf", "x", "$(id)"}},
      {"a '' b", {"a", "", "b"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.line;
}

TEST_F(PrinterTest, ToAPrinterFileExactlyAsToAFileAndAppended) {
  TableLines();
  const fs::path out = root_ / "printer.txt";
  SetPrinter(out.string());
  ASSERT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Expected());
  // Another job comes out after the first, as on paper; "prn:" is the same device.
  ASSERT_EQ(Print("prn:"), 0);
  EXPECT_EQ(Read(out), Expected() + Expected());
  // No file named PRN appeared anywhere.
  EXPECT_FALSE(fs::exists(root_ / "PROG" / "PRN"));
  EXPECT_FALSE(fs::exists(root_ / "PROG" / "PRN:"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "PRN"));
}

TEST_F(PrinterTest, ToACommandFedOnItsStandardInput) {
  TableLines();
  const fs::path out = root_ / "from cat.txt";
  const fs::path args = root_ / "args.txt";
  const fs::path script =
      Script("printer", "printf '%s\\n' \"$@\" > \"" + args.string() + "\"\ncat > \"$1\"");
  SetPrinter("|" + script.string() + " '" + out.string() + "' ; touch " + (root_ / "pwned").string());
  ASSERT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Utf8());
  // The words reached the command as they were: no shell ran the ";" or the touch.
  EXPECT_EQ(Read(args), out.string() + "\n;\ntouch\n" + (root_ / "pwned").string() + "\n");
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(PrinterTest, TableTextIsOnlyEverDataForTheCommand) {
  AddLine("$(touch PWNED) `touch PWNED` ; touch PWNED");
  const fs::path out = root_ / "out.txt";
  SetPrinter("|" + Script("printer", "cd \"$(dirname \"$1\")\" && cat > \"$1\"").string() + " " +
             out.string());
  ASSERT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Utf8());
  EXPECT_FALSE(fs::exists(root_ / "PWNED"));
}

TEST_F(PrinterTest, ALongJobDoesNotStallOnTheCommand) {
  // More than a pipe holds (84 000 bytes), to a command that reads nothing at first.
  for (int i = 0; i < 1200; ++i)
    AddLine("║  0│  1│         7│       10│          0│          7│          5║");
  const fs::path out = root_ / "long.txt";
  SetPrinter("|" + Script("printer", "sleep 0.1; cat > \"$1\"").string() + " " + out.string());
  ASSERT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Utf8());
}

TEST_F(PrinterTest, DefaultIsTheLpCommandAskingForLinesThatFitThePage) {
  TableLines();
  const fs::path out = root_ / "lp.txt";
  const fs::path args = root_ / "lp-args.txt";
  Script("lp", "printf '%s\\n' \"$@\" > \"" + args.string() + "\"; cat > \"" + out.string() + "\"");
  setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  ASSERT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Utf8());
  // 14 characters an inch: 98 of them are 7 inches, narrower than A4 and Letter paper.
  EXPECT_EQ(Read(args), "-o\ncpi=14\n");
  SetPrinter("");  // empty is the default as well
  ASSERT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Utf8());
}

TEST_F(PrinterTest, CodePageOfTheJobByKindOfPrinterAndSetting) {
  TableLines();
  const fs::path out = root_ / "job.txt";
  const std::string command = "|" + Script("printer", "cat >> \"$1\"").string() + " " + out.string();
  struct Case {
    bool command;
    const char* charset;  // nullptr: not set
    bool utf8;
  } cases[] = {
      {true, nullptr, true},   {true, "", true},      {true, "cp866", false},
      {true, "IBM866", false}, {true, "UTF-8", true}, {false, nullptr, false},
      {false, "utf-8", true},  {false, "utf8", true}, {false, "Cp866", false},
  };
  for (const Case& c : cases) {
    fs::remove(out);
    SetPrinter(c.command ? command : out.string());
    if (c.charset != nullptr)
      setenv(platform::kPrinterCharsetVariable, c.charset, 1);
    else
      unsetenv(platform::kPrinterCharsetVariable);
    const std::string label =
        std::string(c.command ? "command " : "file ") + (c.charset ? c.charset : "(unset)");
    ASSERT_EQ(Print(), 0) << label;
    EXPECT_EQ(Read(out), c.utf8 ? Utf8() : Expected()) << label;
    EXPECT_EQ(platform::PrinterFailure(), "") << label;
  }
  // A code page the program does not know: no job at all, and the reason names the setting.
  setenv(platform::kPrinterCharsetVariable, "koi8-r", 1);
  fs::remove(out);
  for (const std::string& printer : {command, out.string()}) {
    SetPrinter(printer);
    EXPECT_EQ(Print(), -CodeNumber(ErrorCode::DriveNotReady)) << printer;
    EXPECT_NE(platform::PrinterFailure().find("PLOTIX_PRINTER_CHARSET=koi8-r"), std::string::npos)
        << platform::PrinterFailure();
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(platform::IOResult(), ErrorCode::Ok);
  }
}

TEST_F(PrinterTest, APrinterThatRefusesTheJobIsTheWritersErrorWithItsReason) {
  TableLines();
  struct Case {
    std::string setting;
    int result;
    std::string reason;  // a part of the reason given
  } cases[] = {
      {"|" + Script("fails", "cat > /dev/null; echo 'lp: Error - queue stopped' >&2; exit 3").string(),
       -CodeNumber(ErrorCode::DeviceWriteFault), "завершилась с кодом 3: lp: Error - queue stopped"},
      {"|" + Script("quiet", "exit 1").string(), -CodeNumber(ErrorCode::DeviceWriteFault), "завершилась с кодом 1"},
      {"|" + Script("dies", "kill -9 $$").string(), -CodeNumber(ErrorCode::DeviceWriteFault), "прервана сигналом 9"},
      {"|" + (root_ / "bin" / "no-such-printer").string(), -CodeNumber(ErrorCode::DriveNotReady), "не найдена"},
      {"|no-such-printer-command-anywhere", -CodeNumber(ErrorCode::DriveNotReady),
       "команда no-such-printer-command-anywhere не найдена"},
      {"|", -CodeNumber(ErrorCode::DriveNotReady), "PLOTIX_PRINTER не называет команду"},
      {"|   ", -CodeNumber(ErrorCode::DriveNotReady), "PLOTIX_PRINTER не называет команду"},
      {(root_ / "no-such-dir" / "printer.txt").string(), -CodeNumber(ErrorCode::DriveNotReady), "файл принтера"},
      {root_.string(), -CodeNumber(ErrorCode::DriveNotReady), "файл принтера"},  // a directory is no printer
  };
  for (const Case& c : cases) {
    SetPrinter(c.setting);
    EXPECT_EQ(Print(), c.result) << c.setting;
    EXPECT_NE(platform::PrinterFailure().find(c.reason), std::string::npos)
        << c.setting << ": " << platform::PrinterFailure();
    // Nothing is left pending or open: the next job to a working printer goes through.
    EXPECT_EQ(platform::IOResult(), ErrorCode::Ok);
    EXPECT_EQ(util::ListCount(util::OpenFiles), 0) << c.setting;
  }
  const fs::path out = root_ / "retry.txt";
  SetPrinter(out.string());
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(Read(out), Expected());
  EXPECT_EQ(platform::PrinterFailure(), "");
}

TEST_F(PrinterTest, WithoutLpTheReasonNamesThePackage) {
  TableLines();
  setenv("PATH", (root_ / "bin").c_str(), 1);  // no lp there
  EXPECT_EQ(Print(), -CodeNumber(ErrorCode::DriveNotReady));
  EXPECT_NE(platform::PrinterFailure().find("команда lp не найдена (её даёт пакет cups-client)"),
            std::string::npos)
      << platform::PrinterFailure();
}

// The time the program waits for a printer command, and the calls that keep its screen alive
// meanwhile.
int wait_calls = 0;
int wait_longest = 0;
void CountWait(int ms) {
  ++wait_calls;
  wait_longest = std::max(wait_longest, ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST_F(PrinterTest, ACommandThatTakesTooLongIsEndedWithWhatItStarted) {
  TableLines();
  const fs::path out = root_ / "late.txt";
  const fs::path done = root_ / "done";
  SetPrinter("|" + Script("slow", "sleep 2; cat > \"$1\"; touch \"$2\"").string() + " " + out.string() + " " +
             done.string());
  setenv(platform::kPrinterTimeoutVariable, "0.2", 1);
  wait_calls = wait_longest = 0;
  platform::PrinterWaitProc = CountWait;
  EXPECT_EQ(Print(), -CodeNumber(ErrorCode::DriveNotReady));
  // The program went on while the command was still at work, and was kept alive meanwhile.
  EXPECT_FALSE(fs::exists(done));
  EXPECT_GT(wait_calls, 0);
  EXPECT_LE(wait_longest, 20);
  EXPECT_NE(platform::PrinterFailure().find("не закончила работу за 0,2 с"), std::string::npos)
      << platform::PrinterFailure();
  EXPECT_EQ(platform::IOResult(), ErrorCode::Ok);
  EXPECT_EQ(util::ListCount(util::OpenFiles), 0);
  EXPECT_NE(platform::PrinterFailure().find("и остановлена"), std::string::npos) << platform::PrinterFailure();
  // It was ended, its sleep with it: it never finishes the job.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(fs::exists(done));
  EXPECT_FALSE(fs::exists(out));

  // Within its time a slow command is waited for.
  fs::remove(done);
  setenv(platform::kPrinterTimeoutVariable, "20", 1);
  wait_calls = 0;
  EXPECT_EQ(Print(), 0);
  EXPECT_TRUE(fs::exists(done));
  EXPECT_GT(wait_calls, 0);
}

TEST_F(PrinterTest, AFullPrinterFileIsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (int i = 0; i < 50; ++i)
    AddLine("║  0│  1│         7│       10║");
  SetPrinter("/dev/full");
  EXPECT_EQ(Print(), -CodeNumber(ErrorCode::DeviceWriteFault));
  EXPECT_EQ(platform::IOResult(), ErrorCode::Ok);
}

TEST_F(PrinterTest, UntypedWritesAndReadingTheDevice) {
  const fs::path out = root_ / "raw.txt";
  SetPrinter(out.string());
  platform::FileVar f;
  platform::Assign(f, "Prn");
  platform::Rewrite(f, 1);
  ASSERT_EQ(platform::IOResult(), ErrorCode::Ok);
  platform::BlockWrite(f, "\x1B@bytes", 7);
  platform::Close(f);
  ASSERT_EQ(platform::IOResult(), ErrorCode::Ok);
  EXPECT_EQ(Read(out), std::string("\x1B@bytes"));
  // The printer gives nothing to read.
  util::LinkList* read = nullptr;
  EXPECT_EQ(util::ReadTextLines("PRN", read, 0), -CodeNumber(ErrorCode::FileAccessDenied));
  util::ListFree(read);
  EXPECT_FALSE(util::FileExists("PRN"));
}

}  // namespace
