// The printer device PRN. DOS let a program open the name "PRN" (any case, a colon after it
// allowed) like a file and write to it; here the bytes go where PLOTIX_PRINTER says:
//   - "|command args..." (default "|lp"): the command is started without a shell when the
//     device is closed, with everything written to PRN on its standard input (spooled in an
//     anonymous memory file until then) and its standard output discarded. The command line
//     is split at blanks; single and double quotes group words, a backslash takes the next
//     character as it is.
//   - anything else: a file path of this machine, appended to like paper in a printer.
// A printer that cannot take the job (command missing, exit status not 0, killed, a write
// that failed) is reported when the device is closed, as the printer's DOS error: 152
// (device not ready) when the command or file cannot be reached, 160 (device write fault)
// otherwise.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"

extern char** environ;

namespace platform {

namespace {

struct PrinterJob {
  bool command = false;
  std::vector<std::string> argv;  // for a command
  int error = 0;                  // the first write error, reported at close
};

// Open printer handles and their jobs.
std::map<int, PrinterJob>& Jobs() {
  static std::map<int, PrinterJob> jobs;
  return jobs;
}

std::string Setting() {
  const char* s = std::getenv(kPrinterVariable);
  return s != nullptr && *s != '\0' ? std::string(s) : std::string(kDefaultPrinter);
}

// A file descriptor holding the spooled job: an anonymous memory file, or an unnamed file in
// the temporary directory where memory files are not available.
int SpoolFile() {
  int fd = memfd_create("plotix-prn", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  const char* tmp = std::getenv("TMPDIR");
  fd = open(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd;
}

// Waits for the command; 0 when it ran and exited with status 0.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kDosDeviceWriteFault;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kDosDeviceWriteFault;
}

int RunCommand(const PrinterJob& job, int spool) {
  if (job.argv.empty()) return kDosDeviceNotReady;
  if (lseek(spool, 0, SEEK_SET) != 0) return kDosDeviceWriteFault;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return kDosDeviceNotReady;
  posix_spawn_file_actions_adddup2(&actions, spool, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : job.argv)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return kDosDeviceNotReady;
  return WaitFor(pid);
}

}  // namespace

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
  const std::string setting = Setting();
  PrinterJob job;
  int fd = -1;
  if (setting[0] == '|') {
    job.command = true;
    job.argv = SplitCommandLine(setting.substr(1));
    if (job.argv.empty()) return -kDosDeviceNotReady;
    fd = SpoolFile();
    if (fd < 0) return -kDosDeviceNotReady;
  } else {
    // A printer file in a shared directory is never reached through a planted link.
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (IsSharedDir(ParentOf(setting))) flags |= O_NOFOLLOW;
    fd = open(setting.c_str(), flags, 0666);
    if (fd < 0) return -kDosDeviceNotReady;
  }
  Jobs()[fd] = std::move(job);
  return fd;
}

bool IsPrinterHandle(int fd) {
  return Jobs().count(fd) != 0;
}

void NotePrinterError(int fd, int code) {
  auto it = Jobs().find(fd);
  if (it != Jobs().end() && it->second.error == 0) it->second.error = code;
}

int ClosePrinter(int fd) {
  auto it = Jobs().find(fd);
  if (it == Jobs().end()) return 0;
  const PrinterJob job = std::move(it->second);
  Jobs().erase(it);
  int code = job.error != 0 ? kDosDeviceWriteFault : 0;
  if (code == 0 && job.command) code = RunCommand(job, fd);
  if (::close(fd) != 0 && code == 0) code = kDosDeviceWriteFault;
  return code;
}

}  // namespace dos_internal

}  // namespace platform
