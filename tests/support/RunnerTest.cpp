// The runner itself, with the system's small programs (sh, cat, pwd, sleep) in place of the
// real one: what a run reports, where it starts, its bound, a run left running, the PATH
// lookup.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

e2e::RunOptions Plain() {
  e2e::RunOptions o;
  o.script = false;
  return o;
}

// Gone, or left only as a zombie for init to reap.
bool Ended(pid_t pid) {
  const std::string stat = e2e::Slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
}

TEST(Runner, WhatARunReports) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    int exit_code;
    int signal;
  };
  const Case cases[] = {
      {"exit_code", "/bin/sh", {"-c", "exit 7"}, 7, 0},
      {"by_name_on_path", "sh", {"-c", "exit 0"}, 0, 0},
      {"signal", "/bin/sh", {"-c", "kill -TERM $$"}, -1, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::RunOptions o = Plain();
    o.args = c.args;
    o.name = c.name;
    const e2e::RunResult r = e2e::Run(c.program, "", o);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.Dump();
    EXPECT_EQ(r.signal, c.signal) << r.Dump();
    EXPECT_EQ(r.Exited(), c.signal == 0);
    EXPECT_FALSE(r.timed_out);
    EXPECT_GT(r.max_rss_kb, 0);
  }
}

TEST(Runner, TheWorkingDirectoryAndTheInput) {
  // Started elsewhere, the run's files stay in its directory.
  e2e::RunOptions o = Plain();
  o.cwd = "/";
  o.name = "elsewhere";
  const e2e::RunResult elsewhere = e2e::Run("/bin/pwd", "", o);
  EXPECT_EQ(elsewhere.out, "/\n");
  EXPECT_TRUE(fs::exists(elsewhere.dir / "stdout.txt"));
  o.cwd.clear();
  o.name = "own";
  const e2e::RunResult own = e2e::Run("/bin/pwd", "", o);
  EXPECT_EQ(fs::path(own.out.substr(0, own.out.size() - 1)), fs::canonical(own.dir));

  // Standard input from a file, or from stdin_text.
  const fs::path file = e2e::TestDir("input") / "in.txt";
  std::ofstream(file) << "from the file\n";
  o.name = "file";
  o.stdin_file = file;
  o.stdin_text = "from the text\n";
  EXPECT_EQ(e2e::Run("/bin/cat", "", o).out, "from the file\n");
  o.name = "text";
  o.stdin_file.clear();
  EXPECT_EQ(e2e::Run("/bin/cat", "", o).out, "from the text\n");

  // Resource limits: a file-size limit stops a write beyond it.
  o.name = "limit";
  o.limits = {{RLIMIT_FSIZE, 512}};
  o.args = {"-c", "trap '' XFSZ; head -c 2000 /dev/zero > big; exit 0"};
  const e2e::RunResult limited = e2e::Run("/bin/sh", "", o);
  EXPECT_EQ(fs::file_size(limited.dir / "big"), 512u) << limited.Dump();
}

TEST(Runner, ABoundEndsTheRunWithEverythingItStarted) {
  e2e::RunOptions o = Plain();
  o.args = {"-c", "sleep 60 & echo $! > child; wait"};
  o.timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  e2e::Running run = e2e::Start("/bin/sh", "", o);
  for (int i = 0; i < 500 && e2e::Slurp(run.Dir() / "child").empty(); ++i)
    std::this_thread::sleep_for(10ms);
  const pid_t child = std::atoi(e2e::Slurp(run.Dir() / "child").c_str());
  ASSERT_GT(child, 0);
  const e2e::RunResult r = run.Wait();
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_FALSE(r.Exited());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  // The background sleep went with it.
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = Ended(child);
    if (!ended) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ended) << "pid " << child;
}

TEST(Runner, ARunLeftRunning) {
  e2e::RunOptions o = Plain();
  o.stdin_pipe = true;
  o.name = "cat";
  e2e::Running cat = e2e::Start("/bin/cat", "", o);
  ASSERT_TRUE(cat.Write("one\n"));
  EXPECT_TRUE(cat.WaitForOutput("one\n", 10s)) << cat.Out();
  EXPECT_TRUE(cat.Alive());
  ASSERT_TRUE(cat.Write("two"));
  const e2e::RunResult r = cat.Wait();  // closes the input: cat ends
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "one\ntwo");
  EXPECT_FALSE(cat.Alive());
  EXPECT_FALSE(cat.Write("three"));
  EXPECT_FALSE(cat.WaitForOutput("three", 10s));

  // Under a prefix that forks (timeout), the program's own pid is found and signalled.
  o.stdin_pipe = false;
  o.name = "prefixed";
  o.prefix = {"timeout", "60"};
  o.args = {"30"};
  e2e::Running sleeping = e2e::Start("sleep", "", o);
  pid_t program = -1;
  for (int i = 0; i < 500 && program <= 0; ++i) {
    program = sleeping.ProgramPid();
    if (program <= 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(program, 0);
  EXPECT_NE(program, sleeping.Pid());
  ASSERT_EQ(kill(program, SIGTERM), 0);
  // timeout ends with its command's signal (it would say 124 had it been signalled itself).
  const e2e::RunResult prefixed = sleeping.Wait(30s);
  EXPECT_EQ(prefixed.signal, SIGTERM) << prefixed.Dump();

  // Destroyed while running: killed with its group.
  pid_t left = -1;
  {
    o.name = "left";
    o.prefix.clear();
    e2e::Running run = e2e::Start("/bin/sleep", "", o);
    left = run.Pid();
    EXPECT_TRUE(run.Alive());
  }
  EXPECT_TRUE(Ended(left));
}

TEST(Runner, HaveLooksForAnExecutableOnPath) {
  const fs::path bin = e2e::TestDir("bin");
  std::ofstream(bin / "tool") << "#!/bin/sh\n";
  std::ofstream(bin / "plain") << "text\n";
  fs::permissions(bin / "tool", fs::perms::owner_all);
  fs::permissions(bin / "plain", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(bin / "folder");
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ("/nonexistent::" + bin.string()).c_str(), 1);
  struct Case {
    const char* tool;
    bool found;
  };
  for (const Case c : {Case{"tool", true}, Case{"plain", false}, Case{"folder", false}, Case{"sh", false},
                       Case{"", false}}) {
    SCOPED_TRACE(c.tool);
    EXPECT_EQ(e2e::Have(c.tool), c.found);
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(e2e::Have("sh"));
}

}  // namespace
