// Printing the result table from the real program: through a real CUPS started by the test
// in a private directory (its own socket, a queue that turns text into a PDF page in a
// file), and to printer commands that fail or never finish.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/png/Png.h"
#include "platform/types/ShortString.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::RunResult;
using e2e::Slurp;

// A folder of this run's own (copies of the tests may run side by side; cupsd's socket path
// must stay short).
fs::path WorkDir(const std::string& name) {
  return e2e::ShortDir("e2e_print", name);
}

// The program headless in `dir` with the script and the environment settings.
RunResult RunPlotix(const fs::path& dir, const std::string& script, const std::vector<std::string>& env,
                    const std::vector<std::string>& args = {"/demo"}) {
  e2e::RunOptions o;
  o.in_dir = dir;
  o.env = env;
  o.args = args;
  return e2e::RunPlotix(script, o);
}

std::string KeyLine(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string Shot(const std::string& file) {
  return e2e::Script().Shot(file);
}
// The sample table computed and left on the screen, then the results submenu's "Печатать".
const std::string kPrint = KeyLine("F5") + KeyLine("Esc") + KeyLine("F3") + KeyLine("Home") +
                           KeyLine("Down") + KeyLine("Down") + KeyLine("Enter");
const std::string kLeave = KeyLine("Alt-X") + KeyLine("Enter");
const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

void ExpectNormalEnd(const RunResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(kNormalEnd), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("input script exhausted"), std::string::npos) << r.err;
}

// A tool (a CUPS client, pdftotext) run to its end, with a bound.
RunResult Tool(const std::vector<std::string>& command, const std::vector<std::string>& env = {}) {
  e2e::RunOptions o;
  o.args.assign(command.begin() + 1, command.end());
  o.env = env;
  o.script = false;
  o.timeout = 60s;
  o.name = "tool";
  return e2e::Run(command[0], "", o);
}

// The text of a PDF file, page by page as laid out.
std::string PdfText(const fs::path& pdf) {
  return Tool({"pdftotext", "-layout", pdf.string(), "-"}).out;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

std::size_t CodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.find_first_not_of(" \f\r") != std::string::npos) lines.push_back(l);
  return lines;
}

// The error log beside the program, as far as it has grown since `from`, in UTF-8.
std::string LogSince(std::uintmax_t from) {
  const std::string log = Slurp(fs::path(e2e::PlotixBinary()).replace_extension(".err"));
  return log.size() > from ? log.substr(from) : std::string();
}
std::uintmax_t LogSize() {
  std::error_code ec;
  const auto n = fs::file_size(fs::path(e2e::PlotixBinary()).replace_extension(".err"), ec);
  return ec ? 0 : n;
}

// ---- a private CUPS ---------------------------------------------------------------------

constexpr const char* kPdfPrinterPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

class PrivateCups {
 public:
  explicit PrivateCups(const fs::path& dir) : dir_(dir) {
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "out", "ppd"})
      fs::create_directories(dir / sub);
    // The filters run as the user lp: they need the temporary directory and the output.
    fs::permissions(dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(dir / "out", fs::perms::all);
    std::ofstream(dir / "cups-files.conf")
        << "ServerRoot " << dir.string() << "\nRequestRoot " << (dir / "spool").string() << "\nCacheDir "
        << (dir / "cache").string() << "\nStateDir " << (dir / "state").string() << "\nTempDir "
        << (dir / "tmp").string() << "\nAccessLog " << (dir / "log/access_log").string() << "\nErrorLog "
        << (dir / "log/error_log").string() << "\nPageLog " << (dir / "log/page_log").string()
        << "\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\nUser lp\nGroup lp\nSystemGroup root\n"
           "FileDevice Yes\n";
    // Only its own socket: nothing on the network.
    std::ofstream(dir / "cupsd.conf") << "Listen " << Socket() << "\nLogLevel info\nPreserveJobFiles Yes\n"
                                      << "PreserveJobHistory Yes\nBrowsing No\nWebInterface No\n"
                                      << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n";
    e2e::RunOptions o;
    o.in_dir = dir / "cupsd";
    o.args = {"-f", "-c", (dir / "cupsd.conf").string(), "-s", (dir / "cups-files.conf").string()};
    o.script = false;
    server_ = e2e::Start("cupsd", "", o);
    running_ =
        server_.Pid() > 0 &&
        Eventually([&] { return Client("lpstat -r").out.find("is running") != std::string::npos; }, 15000ms);
  }
  ~PrivateCups() {
    server_.Signal(SIGTERM);
    server_.Wait(10s);
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool Running() const { return running_; }
  std::string Socket() const { return (dir_ / "cups.sock").string(); }
  // A CUPS client command against this scheduler (its words, quoted as a shell would).
  RunResult Client(const std::string& cmd) const {
    return Tool(e2e::Words(cmd), {"CUPS_SERVER=" + Socket()});
  }
  fs::path Output() const { return dir_ / "out" / "job.pdf"; }
  // The document of the first job as the scheduler received it.
  fs::path FirstJobDocument() const { return dir_ / "spool" / "d00001-001"; }
  // The page log's line of job n ("queue user n [time] total pages - host job-name ..."),
  // empty until the job has been printed.
  std::string PageLogLine(int n) const {
    const std::string tag = "plotix root " + std::to_string(n) + " ";
    std::istringstream in(Slurp(dir_ / "log/page_log"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(tag, 0) == 0) return line;
    return {};
  }
  std::string Log() const {
    return Slurp(dir_ / "log/error_log") + Slurp(dir_ / "cupsd/stdout.txt") +
           Slurp(dir_ / "cupsd/stderr.txt");
  }

 private:
  fs::path dir_;
  e2e::Running server_;
  bool running_ = false;
};

TEST(PrintThroughCups, TheDemoTableIsAUtf8JobAndEachLineIsOnePrintedLine) {
  for (const char* tool : {"cupsd", "lpadmin", "lp", "lpstat", "pdftotext"})
    if (!e2e::Have(tool))
      GTEST_SKIP() << tool << " is missing (Debian packages cups-daemon, cups-client, cups-filters, "
                   << "poppler-utils): printing through CUPS is not tried";
  if (!fs::exists(kPdfPrinterPpd)) GTEST_SKIP() << kPdfPrinterPpd << " is missing (cups-filters): skipped";
  if (geteuid() != 0)
    GTEST_SKIP() << "a private cupsd runs its filters as the user lp only when started as root";

  const fs::path dir = WorkDir("cups");
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  PrivateCups cups(dir);
  if (!cups.Running()) GTEST_SKIP() << "cupsd did not start here: " << cups.Log();
  // A queue on A4 paper whose device is a file: text goes through CUPS' text filter into PDF.
  const RunResult added = cups.Client("lpadmin -p plotix -E -v 'file://" + cups.Output().string() + "' -P " +
                                      kPdfPrinterPpd + " -o PageSize=A4");
  ASSERT_EQ(added.exit_code, 0) << added.Dump();
  const RunResult chosen = cups.Client("lpadmin -d plotix");
  ASSERT_EQ(chosen.exit_code, 0) << chosen.Dump();

  // The default printer command, as a user has it.
  const RunResult r = RunPlotix(dir, kPrint + kLeave, {"-PLOTIX_PRINTER", "CUPS_SERVER=" + cups.Socket()});
  ExpectNormalEnd(r);
  EXPECT_EQ(r.err.find("печать не удалась"), std::string::npos) << r.err;

  ASSERT_TRUE(Eventually([&] { return !NonEmptyLines(PdfText(cups.Output())).empty(); }, 30000ms))
      << "no page came out: " << cups.Client("lpstat -W all -o").Dump() << cups.Log();

  // What CUPS received: the table as the batch mode writes it for a terminal, in UTF-8.
  e2e::RunOptions batch_run;
  batch_run.args = {"--batch", "--demo"};
  batch_run.script = false;
  batch_run.name = "batch";
  const std::string batch = e2e::RunPlotix("", batch_run).out;
  const std::string job = Slurp(cups.FirstJobDocument());
  EXPECT_EQ(job, batch);
  EXPECT_NE(job.find("                    Расчет параметров сетевого графика\n"), std::string::npos);
  EXPECT_NE(job.find("\n╔═══════╤══════════╤"), std::string::npos);
  EXPECT_NE(job.find("═════════╝\n"), std::string::npos);

  // The page: as many lines as the table has, the longest with all its 98 characters.
  const std::vector<std::string> table = NonEmptyLines(batch);
  const std::vector<std::string> page = NonEmptyLines(PdfText(cups.Output()));
  EXPECT_EQ(page.size(), table.size()) << "a table line was broken over two printed lines";
  std::size_t longest = 0;
  for (const std::string& l : page)
    longest = std::max(longest, CodePoints(l));
  EXPECT_GE(longest, 98u);

  // The job is named: the table's title line; a network opened from a file, by the file's
  // name. (A PDF printer makes its file name of it: no job replaces another's.)
  ASSERT_TRUE(Eventually([&] { return !cups.PageLogLine(1).empty(); }, 30000ms)) << cups.Log();
  EXPECT_NE(cups.PageLogLine(1).find(" localhost Расчет параметров сетевого графика "), std::string::npos)
      << cups.PageLogLine(1);
  std::ofstream(dir / "plan.cpn") << "0 1 2 3\n1 2 4 5\n";
  const RunResult loaded =
      RunPlotix(dir,
                KeyLine("Esc") + KeyLine("F3") + KeyLine("Home") + KeyLine("Down") + KeyLine("Down") +
                    KeyLine("Enter") + kLeave,
                {"-PLOTIX_PRINTER", "CUPS_SERVER=" + cups.Socket()}, {"--load", (dir / "plan.cpn").string()});
  ExpectNormalEnd(loaded);
  ASSERT_TRUE(Eventually([&] { return !cups.PageLogLine(2).empty(); }, 30000ms)) << cups.Log();
  EXPECT_NE(cups.PageLogLine(2).find(" localhost plan.cpn "), std::string::npos) << cups.PageLogLine(2);
}

// The title reaches the spooler's client in the way each takes it, before the user's own
// words, and a title the user gave is kept.
TEST(PrinterCommand, TheJobsTitleIsGivenToLpAndLpr) {
  const fs::path dir = WorkDir("title");
  fs::create_directories(dir / "bin");
  for (const char* tool : {"lp", "lpr", "other"}) {
    const fs::path p = dir / "bin" / tool;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done >>'"
                     << (dir / "args").string() << "'\necho >>'" << (dir / "args").string()
                     << "'\ncat >/dev/null\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  const std::string bin = (dir / "bin").string();
  const std::string title = "[Расчет параметров сетевого графика]";
  struct Case {
    std::string printer;
    std::string args;  // after the command's path
  } cases[] = {
      {"|lp -o cpi=14", "[-t]" + title + "[-o][cpi=14]"},
      {"|" + bin + "/lpr -P office", "[-T]" + title + "[-P][office]"},
      {"|lp -t mine", "[-t][mine]"},
      {"|lpr -J mine", "[-J][mine]"},
      {"|" + bin + "/other -x", "[-x]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    fs::remove(dir / "args");
    const RunResult r = RunPlotix(dir, kPrint + kLeave,
                                  {"PLOTIX_PRINTER=" + c.printer, "PATH=" + bin + ":" + std::getenv("PATH")});
    ExpectNormalEnd(r);
    const std::string args = Slurp(dir / "args");
    const std::size_t end = args.find(']');
    ASSERT_NE(end, std::string::npos) << args;
    EXPECT_EQ(args.substr(end + 1), c.args + "\n");
  }
}

// ---- printer commands that fail or hang --------------------------------------------------

TEST(PrinterCommand, OneThatNeverEndsGivesTheFailureBoxAfterItsTimeAndTheProgramGoesOn) {
  const std::string steps = kPrint + Shot("error.png") + KeyLine("Enter") + Shot("after.png") + kLeave;
  // The box of a printer that refuses at once, to compare with.
  const RunResult refused = RunPlotix(WorkDir("refused"), steps, {"PLOTIX_PRINTER=|false"});
  ExpectNormalEnd(refused);
  ASSERT_FALSE(e2e::SamePixels(refused.Shot("error.png"), refused.Shot("after.png")));

  const std::uintmax_t log_before = LogSize();
  const RunResult r =
      RunPlotix(WorkDir("hang"), steps, {"PLOTIX_PRINTER=|sleep 100", "PLOTIX_PRINTER_TIMEOUT=1"});
  ExpectNormalEnd(r);
  // A failure box, which names its own reason (not the refusal's), and then the same screen.
  EXPECT_FALSE(e2e::SamePixels(r.Shot("error.png"), r.Shot("after.png")));
  EXPECT_FALSE(e2e::SamePixels(r.Shot("error.png"), refused.Shot("error.png")));
  EXPECT_TRUE(e2e::SamePixels(r.Shot("after.png"), refused.Shot("after.png")));
  // Why, on the terminal and in the error log (CP866 there).
  const std::string reason = "команда sleep не закончила работу за 1 с и остановлена";
  EXPECT_NE(r.err.find("plotix: печать не удалась: " + reason), std::string::npos) << r.err;
  const std::string log = LogSince(log_before);
  EXPECT_NE(log.find(ShortString::FromUtf8(reason).View()), std::string::npos);
}

// Alive and not a zombie.
bool Running(pid_t pid) {
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

// A command that never ends is ended after the timeout with everything it started: on TERM,
// or by KILL a few seconds later when it ignores TERM; nothing of it outlives the run.
TEST(PrinterCommand, OneThatNeverEndsIsEndedWithItsProcessGroup) {
  struct Case {
    const char* name;
    const char* trap;  // what the command does about TERM
  };
  for (const Case c : {Case{"term", ""}, Case{"ignores_term", "trap '' TERM; "}}) {
    SCOPED_TRACE(c.name);
    const fs::path dir = WorkDir(std::string("group_") + c.name);
    const std::string command = std::string("|sh -c \"") + c.trap + "echo $$ > " + (dir / "leader").string() +
                                "; sleep 100 & echo $! > " + (dir / "child").string() + "; wait\"";
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunPlotix(dir, kPrint + KeyLine("Enter") + kLeave,
                                  {"PLOTIX_PRINTER=" + command, "PLOTIX_PRINTER_TIMEOUT=1"});
    const auto took = std::chrono::steady_clock::now() - start;
    ExpectNormalEnd(r);
    EXPECT_NE(r.err.find("команда sh не закончила работу за 1 с и остановлена"), std::string::npos) << r.err;
    const pid_t leader = std::atoi(Slurp(dir / "leader").c_str());
    const pid_t child = std::atoi(Slurp(dir / "child").c_str());
    ASSERT_GT(leader, 0);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(Running(leader));
    EXPECT_FALSE(Running(child)) << "the command's own child outlived it";
    EXPECT_LT(took, 20s);
  }
}

// A timeout that is not a positive number of seconds is warned about, and the default holds.
TEST(PrinterCommand, ATimeoutThatIsNoPositiveNumberIsWarnedAbout) {
  for (const char* value : {"0", "-1", "abc", "nan"}) {
    SCOPED_TRACE(value);
    const fs::path dir = WorkDir(std::string("timeout_") + (value[0] == '-' ? "minus" : value));
    const RunResult r = RunPlotix(dir, kPrint + kLeave, {"PLOTIX_PRINTER=|cat", std::string("PLOTIX_PRINTER_TIMEOUT=") + value});
    ExpectNormalEnd(r);
    EXPECT_NE(r.err.find(std::string("plotix: PLOTIX_PRINTER_TIMEOUT=") + value +
                         ": не положительное число секунд (до 86400); команду печати ждут 30 с"),
              std::string::npos)
        << r.err;
  }
}

TEST(PrinterCommand, WithoutLpTheReasonIsOnTheTerminalAndInTheLog) {
  const fs::path dir = WorkDir("no_lp");
  fs::create_directories(dir / "bin");
  const std::uintmax_t log_before = LogSize();
  const RunResult r = RunPlotix(dir, kPrint + Shot("error.png") + KeyLine("Enter") + kLeave,
                                {"-PLOTIX_PRINTER", "PATH=" + (dir / "bin").string()});
  ExpectNormalEnd(r);
  const std::string reason = "команда lp не найдена (её даёт пакет cups-client)";
  EXPECT_NE(r.err.find("plotix: печать не удалась: " + reason), std::string::npos) << r.err;
  EXPECT_NE(LogSince(log_before).find(ShortString::FromUtf8(reason).View()), std::string::npos);
}

}  // namespace
