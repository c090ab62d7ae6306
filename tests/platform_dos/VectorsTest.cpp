/*
 * Checks that signals become run-time events: SIGINT is held until PollInterrupts calls the
 * installed break handler, once per signal, and a division by zero reaches ExitProc with ErrorAddr
 * set. Tests that end the process run in a forked child, whose exit code the parent checks. The
 * last test covers address conversion alone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"

using namespace platform;

namespace {

int breaks = 0;
void CountBreak() {
  ++breaks;
}

TEST(Vectors, SigIntIsACtrlBreakDeliveredAtThePoll) {
  InstallSignalVectors();
  InterruptHandler old = GetIntVec(kVecCtrlBreak);
  ASSERT_NE(old, nullptr);
  SetIntVec(kVecCtrlBreak, CountBreak);
  breaks = 0;
  raise(SIGINT);
  raise(SIGINT);
  EXPECT_EQ(breaks, 0);  // never inside the signal handler
  PollInterrupts();
  EXPECT_EQ(breaks, 2);
  PollInterrupts();
  EXPECT_EQ(breaks, 2);
  SetIntVec(kVecCtrlBreak, old);
  signal(SIGINT, SIG_DFL);
}

// Runs f in a child process and gives its exit code.
template <class F>
int InChild(F f) {
  pid_t pid = fork();
  if (pid == 0) {
    f();
    // 99 means f returned instead of ending the process, so it cannot pass for 200 or 255; a child
    // killed by a signal gives -1.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uintptr_t seen_addr = 0;
void Report() {
  seen_addr = ErrorAddr;
  _exit(ErrorAddr != 0 && FaultAddr() == ErrorAddr ? 200 : 1);
}

TEST(Vectors, DivisionByZeroIsRunTimeError200) {
  int rc = InChild([] {
    InstallSignalVectors();
    ExitProc = Report;
    // volatile keeps the compiler from folding the division, so it happens at run time.
    volatile int a = 7, b = 0;
    volatile int c = a / b;
    (void)c;
  });
  EXPECT_EQ(rc, 200);
}

TEST(Vectors, DefaultCtrlBreakEndsWith255) {
  int rc = InChild([] {
    InstallSignalVectors();
    raise(SIGINT);
    PollInterrupts();
  });
  EXPECT_EQ(rc, 255);
}

TEST(Vectors, SegOfsIsRelativeToTheImage) {
  auto here = reinterpret_cast<std::uintptr_t>(&CountBreak);
  std::uint32_t so = SegOfsOf(here);
  EXPECT_LT(so, 0x10000000u);  // a distance into the program, not a raw address
  EXPECT_EQ(SegOfsOf(0x12345678u), 0x12345678u);
}

}  // namespace
