// A small program on the run-time, error and memory modules, started in the system's order.
// What it does is chosen by switches:
//   /CODE<n>        ends with Halt(n)
//   /DIVZERO        divides by zero
//   /RUNERROR<n>    ends with run-time error n
//   /WAIT           prints "ready", then waits: every Ctrl-Break it sees is told as
//                   "break <count>"; a line "altpause" on standard input presses Alt+Pause
//   /VMM            keeps 20 blocks of 60 KB alive and reads them all back
//   /BUFFER         registers a text buffer for SAVE\buffer.txt and changes it (the file is
//                   written at the normal end only)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "params/Params.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "util/TextBufs.h"

namespace {

constexpr int kBlocks = 20;
constexpr std::uint16_t kBlockSize = 60 * 1024;

std::uint8_t Pattern(int block, int i) {
  return static_cast<std::uint8_t>(block * 31 + i * 7 + (i >> 8));
}

int CountSwapFiles() {
  ShortString dir = util::ListGetStr(memory::SwapDirs, 1);
  platform::SearchRec rec;
  int n = 0;
  for (ErrorCode r = platform::FindFirst(util::AddBackslash(dir) + "*.mem", util::kFindFiles, rec); r == ErrorCode::Ok;
       r = platform::FindNext(rec))
    ++n;
  return n;
}

void RunVmm() {
  VMMHandle h[kBlocks] = {};
  int xms = 0, disk = 0;
  for (int b = 0; b < kBlocks; ++b) {
    memory::NewBlock(h[b], kBlockSize, 0x54534554);
    if (h[b] == 0) {
      std::printf("vmm: block %d not created, error %d\n", b, CodeNumber(memory::VMMError));
      platform::Halt(1);
    }
    void* p = nullptr;
    memory::BlockPtr(h[b], p);
    if (p == nullptr) {
      std::printf("vmm: block %d has no address, error %d\n", b, CodeNumber(memory::VMMError));
      platform::Halt(1);
    }
    auto* d = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < kBlockSize; ++i)
      d[i] = Pattern(b, i);
  }
  // Everything out of the heap, then count where the blocks went.
  memory::UnloadAll();
  for (int b = 0; b < kBlocks; ++b) {
    memory::VMMBlock* rec = memory::FindBlock(h[b]);
    if (rec != nullptr && rec->kind == memory::mkXMS) ++xms;
    if (rec != nullptr && rec->kind == memory::mkDisk) ++disk;
  }
  int bad = 0;
  for (int round = 0; round < 2; ++round) {
    for (int b = 0; b < kBlocks; ++b) {
      void* p = nullptr;
      memory::BlockPtr(h[b], p);
      if (p == nullptr) {
        ++bad;
        continue;
      }
      auto* d = static_cast<const std::uint8_t*>(p);
      for (int i = 0; i < kBlockSize; ++i)
        if (d[i] != Pattern(b, i)) {
          ++bad;
          break;
        }
    }
  }
  std::printf("vmm blocks=%d bad=%d xms=%d disk=%d swapfiles=%d\n", kBlocks, bad, xms, disk,
              CountSwapFiles());
  std::printf("swapdir=%s\n", platform::HostPath(util::ListGetStr(memory::SwapDirs, 1)).c_str());
  std::fflush(stdout);
}

void RunBuffer() {
  // Named from the program's directory, as the settings are; the second name differs in case.
  util::TextBufOpen(util::ProgramDir + "SAVE\\buffer.txt", 0);
  util::LinkList* lines = nullptr;
  util::ListNew(lines);
  util::ListAddStr(lines, "[Раздел]");
  util::ListAddStr(lines, "ключ=1");
  util::WriteTextLines(util::ProgramDir + "save\\BUFFER.TXT", lines, ShortString(), 0);
  util::ListFree(lines);
}

void RunWait() {
  std::printf("ready\n");
  std::fflush(stdout);
  std::uint16_t seen = 0;
  std::string input;
  bool input_open = true;
  for (;;) {
    platform::PollInterrupts();
    if (errors::HookBreakCount != seen) {
      seen = errors::HookBreakCount;
      std::printf("break %d\n", seen);
      std::fflush(stdout);
    }
    fd_set fds;
    FD_ZERO(&fds);
    if (input_open) FD_SET(STDIN_FILENO, &fds);
    timeval tv{0, 10000};
    if (select(STDIN_FILENO + 1, &fds, nullptr, nullptr, &tv) > 0) {
      char buf[64];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        input_open = false;
        continue;
      }
      input.append(buf, static_cast<std::size_t>(n));
      if (input.find("altpause") != std::string::npos) {
        // Alt+Pause through the keyboard: Alt's make, then E1h 45h, on vector 09h.
        platform::TypeKey(platform::kScanPause, true, platform::kFlagAlt);
        std::printf("still running\n");
        std::fflush(stdout);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::InstallSignalVectors();
  // The module start-up order, as far as these modules go.
  util::InitFilesPaths();
  errors::InitExitChain();
  errors::ErrorInit();
  memory::XmsInit();
  memory::InitVMM();
  util::InitTextBufs(errors::AddExitProc);
  errors::InitBreakHook();
  platform::KeyboardStart();
  errors::InitEmergencyExit();

  if (services::ParamPresent("/BUFFER")) RunBuffer();
  if (services::ParamPresent("/VMM")) RunVmm();
  if (services::ParamPresent("/DIVZERO")) {
    volatile int a = 1;
    volatile int b = 0;
    std::printf("%d\n", a / b);
  }
  if (ShortString n = services::ParamValue("/RUNERROR"); !n.Empty())
    platform::RunError(std::atoi(n.Bytes().c_str()));
  if (services::ParamPresent("/WAIT")) RunWait();
  ShortString code = services::ParamValue("/CODE");
  platform::Halt(code.Empty() ? 0 : std::atoi(code.Bytes().c_str()));
}
