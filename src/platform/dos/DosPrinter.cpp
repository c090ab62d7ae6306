// The printer device PRN. DOS let a program open the name "PRN" (any case, a colon after it
// allowed) like a file and write to it; here the bytes go where PLOTIX_PRINTER says:
//   - "|command args..." (default "|lp -o cpi=14"): the command is started without a shell
//     when the device is closed, with everything written to PRN on its standard input
//     (spooled in an anonymous memory file until then), its standard output discarded and its
//     standard error kept as the reason of a failure. The command line is split at blanks;
//     single and double quotes group words, a backslash takes the next character as it is.
//   - anything else: a file path of this machine, appended to like paper in a printer.
// A job has the title SetPrinterJobTitle gave, as "lp -t" or "lpr -T" take it.
// The program writes CP866 with CR LF, as a DOS printer took it. A print spooler of this
// machine (CUPS) reads text as UTF-8, so a command gets UTF-8 with LF line ends unless
// PLOTIX_PRINTER_CHARSET=cp866 asks for the bytes as written (a raw queue of a printer with
// a Russian code page); a printer file keeps CP866 unless that setting says utf-8. The
// default command asks for 14 characters an inch, so that a table line of 98 characters is
// one printed line on A4 or Letter paper.
// The program waits for the command at most PLOTIX_PRINTER_TIMEOUT seconds (30 unless set;
// a value that is not a positive number of seconds is warned about and 30 is used), keeping
// its screen alive meanwhile; the command runs in a process group of its own, and one still
// running then is ended with everything it started (TERM, KILL a few seconds later), and the
// job counts as failed. No command outlives the program.
// A printer that cannot take the job (command missing, exit status not 0, killed, too slow,
// a write that failed) is reported when the device is closed, as the printer's DOS error: 152
// (device not ready) when the command or file cannot be reached or does not finish in time,
// 160 (device write fault) otherwise; PrinterFailure says why in words.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"
#include "platform/types/Cp866.h"

extern char** environ;

namespace platform {

namespace {

struct PrinterJob {
  bool command = false;
  std::string title;              // the job's title, for the spooler
  bool utf8 = false;              // the job goes out as UTF-8 text
  std::vector<std::string> argv;  // for a command
  int file = -1;                  // a printer file a spooled job is appended to at the end
  ErrorCode error = ErrorCode::Ok;  // the first write error, reported at close
};

// Open printer handles and their jobs.
std::map<int, PrinterJob>& Jobs() {
  static std::map<int, PrinterJob> jobs;
  return jobs;
}

std::string& JobTitle() {
  static std::string title;
  return title;
}

// The command's words with the job's title given the way the spooler's client takes it:
// "lp -t TITLE", "lpr -T TITLE" (after the command's name, so that the words the user gave
// come after it), unless the user's words name one already.
std::vector<std::string> WithTitle(const std::vector<std::string>& argv, const std::string& title) {
  if (argv.empty() || title.empty()) return argv;
  const std::string& path = argv[0];
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const char* option = name == "lp" ? "-t" : name == "lpr" ? "-T" : nullptr;
  if (option == nullptr) return argv;
  for (std::size_t i = 1; i < argv.size(); ++i)
    if (argv[i].compare(0, 2, option) == 0 || (name == "lpr" && argv[i].compare(0, 2, "-J") == 0))
      return argv;
  std::vector<std::string> out{argv[0], option, title};
  out.insert(out.end(), argv.begin() + 1, argv.end());
  return out;
}

std::string& Failure() {
  static std::string reason;
  return reason;
}

// Commands that outlived the wait: reaped once they end, never waited for.
std::vector<pid_t>& LeftRunning() {
  static std::vector<pid_t> pids;
  return pids;
}

void ReapLeftRunning() {
  std::vector<pid_t>& pids = LeftRunning();
  for (std::size_t i = 0; i < pids.size();) {
    int status = 0;
    const pid_t r = waitpid(pids[i], &status, WNOHANG);
    if (r == pids[i] || (r < 0 && errno == ECHILD))
      pids.erase(pids.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

std::string Setting() {
  const char* s = std::getenv(kPrinterVariable);
  return s != nullptr && *s != '\0' ? std::string(s) : std::string(kDefaultPrinter);
}

// The code page the job goes out in: true for UTF-8; false with `bad` set for a setting
// that names neither.
bool WantsUtf8(bool command, bool& bad) {
  bad = false;
  const char* s = std::getenv(kPrinterCharsetVariable);
  if (s == nullptr || *s == '\0') return command;
  std::string v;
  for (const char* c = s; *c != '\0'; ++c)
    v += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  if (v == "utf-8" || v == "utf8") return true;
  if (v == "cp866" || v == "ibm866") return false;
  bad = true;
  return command;
}

// How long the program waits for a printer command. A setting that is not a positive number
// of seconds (at most a day) is warned about on standard error, once for each value.
std::chrono::milliseconds Timeout() {
  const char* s = std::getenv(kPrinterTimeoutVariable);
  if (s != nullptr && *s != '\0') {
    char* end = nullptr;
    const double seconds = std::strtod(s, &end);
    if (end != s && *end == '\0' && seconds > 0 && seconds <= 86400)
      return std::chrono::milliseconds(std::max(1LL, static_cast<long long>(seconds * 1000 + 0.5)));
    static std::string warned;
    if (warned != s) {
      warned = s;
      std::fprintf(stderr, "plotix: %s=%s: не положительное число секунд (до 86400); команду печати ждут %g с\n",
                   kPrinterTimeoutVariable, s, kDefaultPrinterTimeout);
    }
  }
  return std::chrono::milliseconds(static_cast<long long>(kDefaultPrinterTimeout * 1000));
}

// Ends a command's process group: TERM, and KILL when it has not ended after the grace time.
// The leader is reaped; false when even KILL left it unreaped (it is then in LeftRunning).
constexpr std::chrono::milliseconds kPrinterGrace{3000};
bool EndGroup(pid_t pid, std::chrono::milliseconds grace) {
  kill(-pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) break;
    if (std::chrono::steady_clock::now() >= until) {
      kill(-pid, SIGKILL);
      for (int i = 0; i < 100; ++i) {
        const pid_t k = waitpid(pid, &status, WNOHANG);
        if (k == pid || (k < 0 && errno == ECHILD)) {
          kill(-pid, SIGKILL);  // what the leader left of its group
          return true;
        }
        const timespec pause{0, 10 * 1000000L};
        nanosleep(&pause, nullptr);
      }
      LeftRunning().push_back(pid);
      return false;
    }
    const timespec pause{0, 20 * 1000000L};
    if (PrinterWaitProc != nullptr)
      PrinterWaitProc(20);
    else
      nanosleep(&pause, nullptr);
  }
  kill(-pid, SIGKILL);  // the leader went on TERM; anything it started that stayed goes too
  return true;
}

// At the program's end: no command is left behind.
void EndLeftRunning() {
  for (pid_t pid : LeftRunning()) {
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, WNOHANG);
  }
  LeftRunning().clear();
}

// A file descriptor holding a spooled job or a command's messages: an anonymous memory file,
// or an unnamed file in the temporary directory where memory files are not available.
int SpoolFile() {
  int fd = memfd_create("plotix-prn", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  const char* tmp = std::getenv("TMPDIR");
  fd = open(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd;
}

// At most `limit` bytes from the start of fd.
std::string ReadBack(int fd, std::size_t limit) {
  std::string data;
  char buf[8192];
  off_t at = 0;
  while (data.size() < limit) {
    const ssize_t n = pread(fd, buf, std::min(sizeof buf, limit - data.size()), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return data;
}

bool WriteAllTo(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The job as a spooler of this machine reads text: UTF-8, lines ended by LF.
std::string AsUtf8(const std::string& cp866) {
  std::string lf;
  lf.reserve(cp866.size());
  for (std::size_t i = 0; i < cp866.size(); ++i)
    if (!(cp866[i] == '\r' && i + 1 < cp866.size() && cp866[i + 1] == '\n')) lf += cp866[i];
  return cp866::ToUtf8(lf);
}

// The job's bytes as they go out, in a file descriptor positioned at their start; -1 when
// that failed.
int Outgoing(const PrinterJob& job, int spool) {
  if (!job.utf8) return lseek(spool, 0, SEEK_SET) == 0 ? fcntl(spool, F_DUPFD_CLOEXEC, 0) : -1;
  const int out = SpoolFile();
  if (out < 0) return -1;
  const std::string text = AsUtf8(ReadBack(spool, static_cast<std::size_t>(1) << 30));
  if (!WriteAllTo(out, text) || lseek(out, 0, SEEK_SET) != 0) {
    ::close(out);
    return -1;
  }
  return out;
}

// The first line of what the command said on its standard error, if anything.
std::string FirstLine(int fd) {
  std::string said = ReadBack(fd, 400);
  const auto end = said.find('\n');
  if (end != std::string::npos) said.resize(end);
  while (!said.empty() && (said.back() == '\r' || said.back() == ' '))
    said.pop_back();
  return said;
}

// Waits for the command until the bound, keeping the screen alive; Ok when it ran and exited
// with status 0.
ErrorCode WaitFor(pid_t pid, const std::string& name, int messages) {
  const auto bound = Timeout();
  const auto until = std::chrono::steady_clock::now() + bound;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      Failure() = "не удалось дождаться команды " + name + ": " + std::strerror(errno);
      return ErrorCode::DeviceWriteFault;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      EndGroup(pid, kPrinterGrace);
      const long long tenths = (bound.count() + 50) / 100;
      Failure() = "команда " + name + " не закончила работу за " + std::to_string(tenths / 10) +
                  (tenths % 10 != 0 ? "," + std::to_string(tenths % 10) : "") + " с и остановлена";
      return ErrorCode::DriveNotReady;
    }
    const int slice = static_cast<int>(std::min<long long>(
        20, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
    if (PrinterWaitProc != nullptr) {
      PrinterWaitProc(slice);
    } else {
      const timespec pause{0, slice * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ErrorCode::Ok;
  const std::string said = FirstLine(messages);
  if (WIFEXITED(status))
    Failure() = "команда " + name + " завершилась с кодом " + std::to_string(WEXITSTATUS(status));
  else
    Failure() = "команда " + name + " прервана сигналом " + std::to_string(WTERMSIG(status));
  if (!said.empty()) Failure() += ": " + said;
  return ErrorCode::DeviceWriteFault;
}

ErrorCode RunCommand(const PrinterJob& job, int spool) {
  if (job.argv.empty()) return ErrorCode::DriveNotReady;
  const std::string& name = job.argv[0];
  const int in = Outgoing(job, spool);
  if (in < 0) {
    Failure() = "не удалось подготовить задание для команды " + name;
    return ErrorCode::DeviceWriteFault;
  }
  const int messages = SpoolFile();
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    ::close(in);
    if (messages >= 0) ::close(messages);
    Failure() = "не удалось запустить команду " + name;
    return ErrorCode::DriveNotReady;
  }
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (messages >= 0) posix_spawn_file_actions_adddup2(&actions, messages, STDERR_FILENO);
  const std::vector<std::string> words = WithTitle(job.argv, job.title);
  std::vector<char*> argv;
  for (const std::string& a : words)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A process group of its own, so that a command that hangs is ended with what it started.
  posix_spawnattr_t attrs;
  const bool have_attrs = posix_spawnattr_init(&attrs) == 0;
  if (have_attrs) {
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attrs, 0);
  }
  static const bool at_exit = std::atexit(EndLeftRunning) == 0;
  (void)at_exit;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, have_attrs ? &attrs : nullptr, argv.data(), environ);
  if (have_attrs) posix_spawnattr_destroy(&attrs);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in);
  ErrorCode code = ErrorCode::Ok;
  if (spawned != 0) {
    Failure() = spawned == ENOENT
                    ? "команда " + name + " не найдена" + (name == "lp" ? " (её даёт пакет cups-client)" : "")
                    : "не удалось запустить команду " + name + ": " + std::strerror(spawned);
    code = ErrorCode::DriveNotReady;
  } else {
    code = WaitFor(pid, name, messages);
  }
  if (messages >= 0) ::close(messages);
  return code;
}

}  // namespace

void SetPrinterJobTitle(const std::string& title) {
  // One line of printable text: a spooler shows it in one line, and a PDF printer makes a
  // file name of it.
  std::string t;
  for (const char c : title)
    t += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  const auto first = t.find_first_not_of(' ');
  const auto last = t.find_last_not_of(' ');
  JobTitle() = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
}

const std::string& PrinterFailure() {
  return Failure();
}

bool IsPrinterName(const ShortString& name) {
  int n = name.Length();
  if (n == 4 && name[3] == ':') n = 3;
  if (n != 3 || name.Length() > 4) return false;
  auto up = [](std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  return up(name[0]) == 'P' && up(name[1]) == 'R' && up(name[2]) == 'N';
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
        word += line[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

namespace dos_internal {

int OpenPrinter() {
  ReapLeftRunning();
  Failure().clear();
  const std::string setting = Setting();
  PrinterJob job;
  bool bad_charset = false;
  job.command = setting[0] == '|';
  job.utf8 = WantsUtf8(job.command, bad_charset);
  if (bad_charset) {
    Failure() = std::string(kPrinterCharsetVariable) + "=" + std::getenv(kPrinterCharsetVariable) +
                ": известны только cp866 и utf-8";
    return -CodeNumber(ErrorCode::DriveNotReady);
  }
  int fd = -1;
  if (job.command) {
    job.argv = SplitCommandLine(setting.substr(1));
    job.title = JobTitle();
    if (job.argv.empty()) {
      Failure() = std::string(kPrinterVariable) + " не называет команду";
      return -CodeNumber(ErrorCode::DriveNotReady);
    }
  } else {
    // A printer file in a shared directory is the user's own plain file: never reached
    // through a planted link, never another user's file, FIFO or device.
    const bool shared = IsSharedDir(ParentOf(setting));
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (shared) flags |= O_NOFOLLOW | O_NONBLOCK;
    if (int e = SharedWriteCheck(setting); e != 0) {
      Failure() = "файл принтера " + setting + ": " + std::strerror(e);
      return -CodeNumber(ErrorCode::DriveNotReady);
    }
    fd = open(setting.c_str(), flags, shared ? 0600 : 0666);
    if (fd < 0) {
      Failure() = "файл принтера " + setting + ": " + std::strerror(errno);
      return -CodeNumber(ErrorCode::DriveNotReady);
    }
    struct stat st;
    if (shared && (fstat(fd, &st) != 0 || !OwnPlainFile(st))) {
      ::close(fd);
      Failure() = "файл принтера " + setting + ": " + std::strerror(EACCES);
      return -CodeNumber(ErrorCode::DriveNotReady);
    }
    if (shared) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!job.utf8) {
      Jobs()[fd] = std::move(job);
      return fd;
    }
    job.file = fd;  // converted at the end, appended whole
  }
  fd = SpoolFile();
  if (fd < 0) {
    Failure() = std::string("нет места для задания печати: ") + std::strerror(errno);
    if (job.file >= 0) ::close(job.file);
    return -CodeNumber(ErrorCode::DriveNotReady);
  }
  Jobs()[fd] = std::move(job);
  return fd;
}

bool IsPrinterHandle(int fd) {
  return Jobs().count(fd) != 0;
}

void NotePrinterError(int fd, ErrorCode code) {
  auto it = Jobs().find(fd);
  if (it != Jobs().end() && it->second.error == ErrorCode::Ok) it->second.error = code;
}

ErrorCode ClosePrinter(int fd) {
  auto it = Jobs().find(fd);
  if (it == Jobs().end()) return ErrorCode::Ok;
  const PrinterJob job = std::move(it->second);
  Jobs().erase(it);
  ErrorCode code = ErrorCode::Ok;
  if (job.error != ErrorCode::Ok) {
    code = ErrorCode::DeviceWriteFault;
    Failure() = "запись задания печати не удалась";
  } else if (job.command) {
    code = RunCommand(job, fd);
  } else if (job.file >= 0 &&
             !WriteAllTo(job.file, AsUtf8(ReadBack(fd, static_cast<std::size_t>(1) << 30)))) {
    code = ErrorCode::DeviceWriteFault;
    Failure() = std::string("запись в файл принтера не удалась: ") + std::strerror(errno);
  }
  if (job.file >= 0 && ::close(job.file) != 0 && code == ErrorCode::Ok) code = ErrorCode::DeviceWriteFault;
  if (::close(fd) != 0 && code == ErrorCode::Ok) code = ErrorCode::DeviceWriteFault;
  if (code == ErrorCode::DeviceWriteFault && Failure().empty()) Failure() = "принтер не принял задание";
  return code;
}

}  // namespace dos_internal

}  // namespace platform
