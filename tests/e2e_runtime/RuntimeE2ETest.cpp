// Runs the runtime test program as a user would: from its own directory (a copy in a fresh
// directory per test), and checks what shows on the terminal, the exit code and the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  std::string seen;

  // Reads until text appears in the output; false after the timeout or at its end.
  bool WaitFor(const std::string& text, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (seen.find(text) == std::string::npos) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count());
      if (left <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return seen.find(text) != std::string::npos;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads the rest and waits for the end; the exit code, or -1 for a signal.
  int Finish() {
    if (in >= 0) close(in);
    in = -1;
    char buf[4096];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0)
      seen.append(buf, static_cast<std::size_t>(n));
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Alive() {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }
};

class RuntimeE2E : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';  // parameterised names carry a "/"
    dir_ = fs::temp_directory_path() / ("plotix-e2e-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    program_ = dir_ / "runtime";
    fs::copy_file(RUNTIME_PROGRAM, program_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Child Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int to[2], from[2];
    EXPECT_EQ(pipe(to), 0);
    EXPECT_EQ(pipe(from), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      close(to[1]);
      close(from[0]);
      setenv("TEMP", (dir_ / "tmp").c_str(), 1);
      unsetenv("PLOTIX_HEAP");
      unsetenv("PLOTIX_XMS");
      for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(program_.c_str())};
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      // Run from elsewhere: the program's own directory must not depend on where it starts.
      if (chdir("/") != 0) _exit(126);
      execv(program_.c_str(), argv.data());
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    c.in = to[1];
    c.out = from[0];
    return c;
  }

  int Run(const std::vector<std::string>& args, std::string& out, const std::vector<std::string>& env = {}) {
    Child c = Start(args, env);
    int rc = c.Finish();
    out = c.seen;
    return rc;
  }

  std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path dir_;
  fs::path program_;
};

constexpr const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

TEST_F(RuntimeE2E, NormalEndShowsTheReportInUtf8) {
  std::string out;
  EXPECT_EQ(Run({}, out), 0);
  EXPECT_EQ(out, std::string("\n") + kNormalEnd + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "runtime.err"));
}

TEST_F(RuntimeE2E, HaltWithACodeReportsIt) {
  std::string out;
  EXPECT_EQ(Run({"/code3"}, out), 3);
  EXPECT_NE(out.find("Программа завершена нормально. Код завершения : 3."), std::string::npos) << out;
}

TEST_F(RuntimeE2E, DivisionByZeroIsRunTimeError200WithLogEntry) {
  std::string out;
  EXPECT_EQ(Run({"/DIVZERO"}, out), 200);
  EXPECT_NE(out.find("ОШИБКА 200: \"Деление на ноль\" по адресу "), std::string::npos) << out;
  EXPECT_NE(out.find("Пожалуйста, сообщите об ошибке автору программы!"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR! Press <Enter> to exit..."), std::string::npos) << out;
  // The log beside the program: CP866, CR LF, one entry ending in 80 dashes.
  std::string log = ReadFile(dir_ / "runtime.err");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.find(", ERROR # 200 : \""), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nWHERE: reported by ErrorDone from module Error\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nFreeMem = "), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 82), std::string(80, '-') + "\r\n");
  // The address in the report is the one in the log.
  std::size_t at = out.find("по адресу ");
  std::string addr = out.substr(at + std::string("по адресу ").size(), 9);
  EXPECT_NE(log.find(" at " + addr + "\r\n"), std::string::npos) << addr << "\n" << log;
}

TEST_F(RuntimeE2E, HighRunTimeErrorEndsWithCode234) {
  std::string out;
  EXPECT_EQ(Run({"/RUNERROR1020"}, out), 234);
  EXPECT_NE(out.find("ОШИБКА 1020: \"Недостаточно памяти при работе VMM\""), std::string::npos) << out;
  std::string log = ReadFile(dir_ / "runtime.err");
  EXPECT_NE(log.find(", ERROR # 1020 : \""), std::string::npos);
}

TEST_F(RuntimeE2E, EightCtrlBreaksAreIgnoredTheNinthEndsWithZero) {
  Child c = Start({"/WAIT"});
  ASSERT_TRUE(c.WaitFor("ready\n"));
  for (int i = 1; i <= 8; ++i) {
    kill(c.pid, SIGINT);
    ASSERT_TRUE(c.WaitFor("break " + std::to_string(i) + "\n")) << c.seen;
  }
  EXPECT_TRUE(c.Alive());
  kill(c.pid, SIGINT);
  EXPECT_EQ(c.Finish(), 0);
  EXPECT_NE(c.seen.find(kNormalEnd), std::string::npos) << c.seen;
}

TEST_F(RuntimeE2E, AltPauseEndsAtOnceWithoutReportOrExitProcedures) {
  Child c = Start({"/WAIT", "/BUFFER"});
  ASSERT_TRUE(c.WaitFor("ready\n"));
  ASSERT_EQ(write(c.in, "altpause\n", 9), 9);
  EXPECT_EQ(c.Finish(), 0);
  EXPECT_EQ(c.seen, "ready\n");
  // The buffered text file is written by an exit procedure: none ran.
  EXPECT_FALSE(fs::exists(dir_ / "SAVE" / "buffer.txt"));
}

TEST_F(RuntimeE2E, BufferedFileIsWrittenAtTheNormalEndBesideTheProgram) {
  std::string out;
  EXPECT_EQ(Run({"/BUFFER"}, out), 0);
  // Written at exit, into SAVE under the program's directory, CP866 with CR LF.
  EXPECT_EQ(ReadFile(dir_ / "SAVE" / "buffer.txt"), "[\x90\xA0\xA7\xA4\xA5\xAB]\r\n\xAA\xAB\xEE\xE7=1\r\n");
}

struct VmmCase {
  const char* xms;
  int want_xms;
  int want_disk;
};

class RuntimeVmm : public RuntimeE2E, public testing::WithParamInterface<VmmCase> {};

TEST_P(RuntimeVmm, TwentyBlocksOf60KbLiveThroughASmallHeap) {
  std::string out;
  std::vector<std::string> env{"PLOTIX_HEAP=200000", std::string("PLOTIX_XMS=") + GetParam().xms};
  EXPECT_EQ(Run({"/VMM"}, out, env), 0) << out;
  char want[128];
  std::snprintf(want, sizeof want, "vmm blocks=20 bad=0 xms=%d disk=%d swapfiles=%d\n", GetParam().want_xms,
                GetParam().want_disk, GetParam().want_disk);
  EXPECT_NE(out.find(want), std::string::npos) << out;
  EXPECT_NE(out.find(kNormalEnd), std::string::npos);
  // No swap file and no swap directory are left behind.
  std::size_t at = out.find("swapdir=");
  ASSERT_NE(at, std::string::npos);
  std::string swapdir = out.substr(at + 8, out.find('\n', at) - at - 8);
  EXPECT_EQ(fs::path(swapdir).parent_path(), dir_ / "tmp");
  EXPECT_FALSE(fs::exists(swapdir));
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Storage, RuntimeVmm,
                         testing::Values(VmmCase{"16384", 20, 0}, VmmCase{"0", 0, 20}, VmmCase{"600", 9, 11}),
                         [](const testing::TestParamInfo<VmmCase>& i) {
                           return std::string("xms_") + i.param.xms;
                         });

}  // namespace
