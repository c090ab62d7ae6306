/*
 * Launches a program in a prepared directory and follows it to its end. Start writes the input
 * files, builds the environment and argument list, forks, and hands back a Running that owns the
 * process and the write end of its input pipe. Output goes to files in the directory, so it can be
 * read while the program runs and after it. Reap is the one place that collects the exit status;
 * Alive, Wait and Kill go through it, and ended_ then keeps later calls from touching a pid that
 * is no longer ours.
 */
#include "support/Run.h"
// Starting a run of the program and waiting for it.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty, or the search would never run out.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Empty parts in the middle are kept, one after a final separator is not: "a::b:" gives "a", ""
// and "b". Callers that walk PATH skip the empty ones.
std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, by))
    parts.push_back(part);
  return parts;
}

}  // namespace

// Everything that allocates or can be looked up is done before the fork; the child only uses the
// finished strings and pointer arrays.
Running Start(const std::string& program, const std::string& script, const RunOptions& options) {
  Running run;
  run.timeout_ = options.timeout;
  run.program_ = program;
  if (options.in_dir.empty()) {
    run.dir_ = TestDir(options.name);
  } else {
    run.dir_ = options.in_dir;
    fs::create_directories(run.dir_ / "home");
    fs::create_directories(run.dir_ / "tmp");
  }
  const fs::path& dir = run.dir_;
  const std::string d = dir.string();
  // Runs before the two input files are written, so stdin.txt, and input.txt when there is a
  // script, replace files of those names that it makes.
  if (options.prepare) options.prepare(dir);
  if (options.script) std::ofstream(dir / "input.txt", std::ios::binary) << Replace(script, "@DIR@", d);
  std::ofstream(dir / "stdin.txt", std::ios::binary) << options.stdin_text;

  // The environment: the test's own, made to point into the directory.
  std::map<std::string, std::string> env;
  // Split at the first '=', so a value may hold more of them: "A=b=c" becomes A with the value
  // "b=c".
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  env["HOME"] = d + "/home";
  env["TEMP"] = env["TMP"] = env["TMPDIR"] = d + "/tmp";
  // The user's directories below that home, and a terminal of UTF-8, whatever the machine's.
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "LANG", "LC_CTYPE"})
    env.erase(v);
  env["LC_ALL"] = "C.UTF-8";
  // A value inherited from the test's own environment must not reach a run without a script.
  env.erase("PLOTIX_INPUT");
  // The bare name is enough while the program starts in the run's directory; with another working
  // directory it needs the full path.
  if (options.script) env["PLOTIX_INPUT"] = options.cwd.empty() ? "input.txt" : d + "/input.txt";
  if (options.headless) {
    env["PLOTIX_VIDEO"] = "headless";
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
  } else {
    env["PLOTIX_VIDEO"] = "sdl";
  }
  // Applied last, so a test can override what was set above. "-LC_ALL" removes that variable,
  // "A=@DIR@/x" sets A to a path in the directory, and an entry with neither a leading '-' nor a
  // '=' is ignored.
  for (const std::string& e : options.env) {
    const std::string s = Replace(e, "@DIR@", d);
    if (!s.empty() && s[0] == '-') {
      env.erase(s.substr(1));
      continue;
    }
    const std::size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env)
    env_strings.push_back(k + "=" + v);
  std::vector<std::string> argv_strings = options.prefix;
  argv_strings.push_back(program);
  for (const std::string& a : options.args)
    argv_strings.push_back(Replace(a, "@DIR@", d));

  // These point into argv_strings and env_strings, which must not change from here until the exec.
  // Both arrays end with the null pointer that execve requires.
  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env_strings)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  // A program given by name alone (xvfb-run, valgrind) is looked up on PATH, here: the child
  // only makes async-signal-safe calls.
  const std::string path = env.count("PATH") ? env["PATH"] : "";
  // With a prefix the file to execute is the prefix's first word, not the program. The name as
  // given is tried first, then each PATH entry if it has no slash.
  std::vector<std::string> candidates{argv_strings[0]};
  if (argv_strings[0].find('/') == std::string::npos)
    for (const std::string& p : Split(path, ':'))
      if (!p.empty()) candidates.push_back(p + "/" + argv_strings[0]);
  // The program's own file, for ProgramPid.
  if (program.find('/') == std::string::npos)
    for (const std::string& p : Split(path, ':'))
      if (!p.empty() && access((p + "/" + program).c_str(), X_OK) == 0) {
        run.program_ = p + "/" + program;
        break;
      }

  const std::string out_path = d + "/stdout.txt", err_path = d + "/stderr.txt";
  const std::string in_path = options.stdin_file.empty() ? d + "/stdin.txt" : options.stdin_file.string();
  const std::string cwd = options.cwd.empty() ? d : Replace(options.cwd.string(), "@DIR@", d);
  int in_pipe[2] = {-1, -1};
  if (options.stdin_pipe) {
    // Close-on-exec keeps the pipe's ends out of the started program; the copy that dup2 puts on
    // descriptor 0 does not carry the flag and stays open.
    EXPECT_EQ(pipe2(in_pipe, O_CLOEXEC), 0) << std::strerror(errno);
    std::signal(SIGPIPE, SIG_IGN);  // a program that ended is told by Write's false
  }
  std::vector<rlimit> limits;
  for (const auto& [resource, value] : options.limits)
    limits.push_back({static_cast<rlim_t>(value), static_cast<rlim_t>(value)});
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls from here on. Its own process group, so that a
    // timeout ends whatever it starts; ended with the test, should the test die first.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the test died between the fork and the prctl, no death signal would come; the changed
    // parent pid reveals that.
    if (getppid() != parent) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int in = options.stdin_pipe ? in_pipe[0] : open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (std::size_t i = 0; i < limits.size(); ++i)
      if (setrlimit(static_cast<__rlimit_resource_t>(options.limits[i].first), &limits[i]) != 0) _exit(126);
    // execve returns only on failure, so the loop moves on to the next candidate. When none
    // starts, 127 is the code that Wait reports as a failed start.
    for (const std::string& c : candidates)
      execve(c.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // whichever of the two comes first
  if (options.stdin_pipe) {
    // The child must hold the only read end, or a write after its end would not fail.
    close(in_pipe[0]);
    run.in_ = in_pipe[1];
  }
  EXPECT_GT(pid, 0) << "fork failed";
  run.pid_ = pid;
  // Marks a run that never began as over, so Wait returns at once with exit code -1.
  if (pid < 0) run.ended_ = true;
  return run;
}

Running StartPlotix(const std::string& script, const RunOptions& options) {
  return Start(PlotixBinary(), script, options);
}

// The member defaults hold no process and no pipe, so the Kill within the assignment finds nothing
// to end.
Running::Running(Running&& o) noexcept {
  *this = std::move(o);
}

Running& Running::operator=(Running&& o) noexcept {
  if (this != &o) {
    // The run held so far is ended first. Taking pid_ and in_ out of the source then keeps its
    // destructor from killing the run or closing the pipe that moved here.
    Kill();
    pid_ = std::exchange(o.pid_, -1);
    in_ = std::exchange(o.in_, -1);
    ended_ = o.ended_;
    status_ = o.status_;
    max_rss_kb_ = o.max_rss_kb_;
    timeout_ = o.timeout_;
    dir_ = std::move(o.dir_);
    program_ = std::move(o.program_);
  }
  return *this;
}

Running::~Running() {
  Kill();
}

void Running::Kill() {
  CloseInput();
  if (pid_ > 0 && !ended_) {
    kill(-pid_, SIGKILL);
    Reap(true);
  }
}

// Returns true once the run is over. Without block, wait4 gives 0 while the process still runs and
// nothing is recorded. The peak memory comes from the same call, as the figures are gone once the
// process is reaped.
bool Running::Reap(bool block) {
  if (ended_ || pid_ <= 0) return true;
  struct rusage usage {};
  int status = 0;
  pid_t got;
  while ((got = wait4(pid_, &status, block ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
  }
  if (got == pid_ || got < 0) {
    ended_ = true;
    status_ = got == pid_ ? status : 0;
    max_rss_kb_ = usage.ru_maxrss;
  }
  return ended_;
}

bool Running::Alive() {
  return !Reap(false);
}

pid_t Running::ProgramPid() const {
  if (pid_ <= 0 || ended_) return -1;
  std::error_code ec;
  const fs::path want = fs::canonical(program_, ec);
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    // The group is the fifth field of stat, after the name in parentheses.
    const std::string stat = Slurp(e.path() / "stat");
    // The name may itself hold blanks and parentheses, hence the last ')'. "812 (my prog) S 800
    // 790" leaves "S 800 790": state S, parent 800, group 790.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0;
    fields >> state >> ppid >> pgrp;
    if (pgrp != pid_ || state == "Z") continue;
    std::error_code ec2;
    if (fs::read_symlink(e.path() / "exe", ec2) == want) return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

// Goes to the started process alone, not to its group: under a prefix that is the prefix command,
// and ProgramPid finds the program behind it.
bool Running::Signal(int sig) const {
  return pid_ > 0 && !ended_ && kill(pid_, sig) == 0;
}

// A pipe may take only part of the text, so the rest is offered again, and the call blocks while
// the pipe is full. False can therefore come after some of the text has been delivered.
bool Running::Write(const std::string& text) {
  if (in_ < 0) return false;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Running::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

std::string Running::Out() const {
  return Slurp(dir_ / "stdout.txt");
}

// Reads the whole file anew every 5 ms, so text that arrives in several writes is still found, and
// text already there counts at once, even with a limit of zero.
bool Running::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const bool ended = !Alive();  // before reading: what an ended program wrote is all there
    if (Out().find(text) != std::string::npos) return true;
    if (ended || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RunResult Running::Wait(std::chrono::milliseconds limit) {
  // A program that reads to the end of its input would otherwise never finish.
  CloseInput();
  if (limit.count() == 0) limit = timeout_;
  RunResult r;
  r.dir = dir_;
  if (limit.count() == 0) {
    Reap(true);
  } else {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Reap(false)) {
      if (std::chrono::steady_clock::now() >= until) {
        r.timed_out = true;
        // The result then has both timed_out and signal 9 set, and exit_code stays -1.
        kill(-pid_, SIGKILL);
        Reap(true);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (pid_ > 0) {
    if (WIFEXITED(status_)) r.exit_code = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) r.signal = WTERMSIG(status_);
  }
  r.max_rss_kb = max_rss_kb_;
  EXPECT_NE(r.exit_code, 127) << "could not start " << program_.string();
  r.out = Slurp(dir_ / "stdout.txt");
  r.err = Slurp(dir_ / "stderr.txt");
  return r;
}

bool Have(const std::string& tool) {
  const char* path = std::getenv("PATH");
  for (const std::string& p : Split(path ? path : "", ':')) {
    if (p.empty()) continue;
    const std::string file = p + "/" + tool;
    struct stat st {};
    // Directories usually carry the execute bit too, so access alone would accept a folder of that
    // name.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool HaveXvfb() {
  return Have("Xvfb") && Have("xvfb-run");
}

}  // namespace e2e
