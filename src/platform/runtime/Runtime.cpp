#include "platform/runtime/Runtime.h"

#include <utility>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

// Bounds of the program image, from the linker.
extern "C" char __executable_start;
extern "C" char etext;

namespace platform {

int ExitCode = 0;
std::uintptr_t ErrorAddr = 0;
ExitProcType ExitProc = nullptr;

namespace {
[[noreturn]] void FinishHalt() {
  // A Halt from inside an exit procedure only changes the exit code; the remaining
  // procedures still run from the loop below.
  while (ExitProc != nullptr) {
    ExitProcType p = ExitProc;
    ExitProc = nullptr;
    p();
  }
  std::fflush(nullptr);
  std::_Exit(ExitCode & 0xFF);
}
}  // namespace

void Halt(int code) {
  ExitCode = code;
  FinishHalt();
}

void RunError(int code, std::uintptr_t addr) {
  ErrorAddr = addr != 0 ? addr : reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  Halt(code);
}

std::uint32_t SegOfsOf(std::uintptr_t addr) {
  auto start = reinterpret_cast<std::uintptr_t>(&__executable_start);
  auto end = reinterpret_cast<std::uintptr_t>(&etext);
  if (addr >= start && addr < end) addr -= start;
  return static_cast<std::uint32_t>(addr);
}

void (*TerminateCleanup)() = nullptr;

void Terminate(int code) {
  if (auto cleanup = std::exchange(TerminateCleanup, nullptr)) cleanup();
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

}  // namespace platform
