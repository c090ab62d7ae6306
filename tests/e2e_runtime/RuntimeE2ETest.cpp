// Runs the runtime test program as a user would: from its own directory (a copy in a fresh
// directory per test), and checks what shows on the terminal, the exit code and the files.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RunSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class RuntimeE2E : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::TestDir();
    program_ = dir_ / "runtime";
    fs::copy_file(RUNTIME_PROGRAM, program_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Left running, its standard input a pipe of the test's.
  e2e::Running Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    e2e::RunOptions o;
    o.in_dir = dir_;
    // Run from elsewhere: the program's own directory must not depend on where it starts.
    o.cwd = "/";
    o.args = args;
    o.script = false;
    o.stdin_pipe = true;
    o.env = {"-PLOTIX_HEAP", "-PLOTIX_XMS"};
    o.env.insert(o.env.end(), env.begin(), env.end());
    return e2e::Start(program_.string(), "", o);
  }

  // Its exit code (-1 for a signal); its standard output in out.
  int Run(const std::vector<std::string>& args, std::string& out, const std::vector<std::string>& env = {}) {
    const e2e::RunResult r = Start(args, env).Wait();
    out = r.out;
    return r.exit_code;
  }

  std::string ReadFile(const fs::path& p) { return e2e::Slurp(p); }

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
  e2e::Running c = Start({"/WAIT"});
  ASSERT_TRUE(c.WaitForOutput("ready\n", 10s));
  for (int i = 1; i <= 8; ++i) {
    c.Signal(SIGINT);
    ASSERT_TRUE(c.WaitForOutput("break " + std::to_string(i) + "\n", 10s)) << c.Out();
  }
  EXPECT_TRUE(c.Alive());
  c.Signal(SIGINT);
  const e2e::RunResult r = c.Wait();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find(kNormalEnd), std::string::npos) << r.out;
}

TEST_F(RuntimeE2E, AltPauseEndsAtOnceWithoutReportOrExitProcedures) {
  e2e::Running c = Start({"/WAIT", "/BUFFER"});
  ASSERT_TRUE(c.WaitForOutput("ready\n", 10s));
  ASSERT_TRUE(c.Write("altpause\n"));
  const e2e::RunResult r = c.Wait();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ready\n");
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
