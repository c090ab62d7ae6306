#include "platform/runtime/Vectors.h"

#include <array>
#include <csignal>
#include <cstring>

#include "platform/runtime/ErrorCode.h"
#include "platform/runtime/Runtime.h"

namespace platform {

volatile std::uint8_t Port60 = 0;

namespace {

constexpr int kExitInterrupted = 255;
// Ctrl-Breaks left unhandled this long mean the program no longer polls: the next SIGINT
// then ends the process the ordinary Unix way, so that it can always be stopped.
constexpr int kStuckBreaks = 32;

// Ends asked for this often without the program coming to a wait mean it cannot take them:
// the next SIGTERM or SIGHUP then ends the process the ordinary Unix way.
constexpr int kStuckEnds = 3;

// The module's own state: the vector table, and what the signal handlers left for the next
// poll.
struct VectorsState {
  std::array<InterruptHandler, 256> vectors{};
  volatile std::sig_atomic_t pending_breaks = 0;
  volatile std::sig_atomic_t pending_ends = 0;
  volatile std::sig_atomic_t ending = 0;  // the end asked for is being carried out
  std::uintptr_t fault_addr = 0;
};
VectorsState g_vectors;

void DivideError() {
  RunError(ErrorCode::DivisionByZero, g_vectors.fault_addr);
}
void CtrlBreak() {
  Halt(kExitInterrupted);
}
void Overflow() {}

void OnSigFpe(int, siginfo_t* info, void*) {
  g_vectors.fault_addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  RaiseInterrupt(kVecDivide);
  // A handler that returns cannot resume the faulting division.
  RunError(ErrorCode::DivisionByZero, g_vectors.fault_addr);
}

void OnSigInt(int) {
  if (g_vectors.pending_breaks >= kStuckBreaks) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  g_vectors.pending_breaks = g_vectors.pending_breaks + 1;
}

void OnSigEnd(int sig) {
  if (g_vectors.ending || g_vectors.pending_ends >= kStuckEnds) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  g_vectors.pending_ends = g_vectors.pending_ends + 1;
}

void DefaultEnd() {
  Halt(0);
}

}  // namespace

void (*EndRequested)() = DefaultEnd;

void RequestEnd() {
  if (g_vectors.pending_ends < kStuckEnds) g_vectors.pending_ends = g_vectors.pending_ends + 1;
}

InterruptHandler GetIntVec(std::uint8_t vector) {
  return g_vectors.vectors[vector];
}
void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  g_vectors.vectors[vector] = handler;
}

void RaiseInterrupt(std::uint8_t vector) {
  if (InterruptHandler h = g_vectors.vectors[vector]) h();
}

std::uintptr_t FaultAddr() {
  return g_vectors.fault_addr;
}

void InstallSignalVectors() {
  g_vectors.vectors[kVecDivide] = DivideError;
  g_vectors.vectors[kVecOverflow] = Overflow;
  g_vectors.vectors[kVecCtrlBreak] = CtrlBreak;

  struct sigaction fpe;
  std::memset(&fpe, 0, sizeof fpe);
  fpe.sa_sigaction = OnSigFpe;
  fpe.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&fpe.sa_mask);
  sigaction(SIGFPE, &fpe, nullptr);

  struct sigaction brk;
  std::memset(&brk, 0, sizeof brk);
  brk.sa_handler = OnSigInt;
  brk.sa_flags = SA_RESTART;
  sigemptyset(&brk.sa_mask);
  sigaction(SIGINT, &brk, nullptr);

  // The terminal closed (SIGHUP) or the system or the session asks the program to stop
  // (SIGTERM): taken at the next wait like a Ctrl-Break, and ended through the exit path.
  struct sigaction end;
  std::memset(&end, 0, sizeof end);
  end.sa_handler = OnSigEnd;
  end.sa_flags = SA_RESTART;
  sigemptyset(&end.sa_mask);
  sigaction(SIGTERM, &end, nullptr);
  sigaction(SIGHUP, &end, nullptr);
}

void PollInterrupts() {
  while (g_vectors.pending_breaks > 0) {
    // Taken one at a time with SIGINT blocked, so a press arriving meanwhile is not lost.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, &old);
    g_vectors.pending_breaks = g_vectors.pending_breaks - 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    RaiseInterrupt(kVecCtrlBreak);
  }
  if (g_vectors.pending_ends > 0 && !g_vectors.ending) {
    // Once: another end asked for while this one runs ends the process at once.
    g_vectors.pending_ends = 0;
    g_vectors.ending = 1;
    EndRequested();
  }
}

}  // namespace platform
