#include "errors/ExitChain.h"

#include "platform/runtime/Runtime.h"

namespace errors {

util::LinkList* ExitChain = nullptr;

namespace {
platform::ExitProcType platform_exit_proc = nullptr;

void* AsItem(ExitProcType p) {
  return reinterpret_cast<void*>(p);
}
}  // namespace

void InitExitChain() {
  if (ExitChain == nullptr) util::ListNew(ExitChain);
  platform_exit_proc = platform::ExitProc;
  platform::ExitProc = RunExitChain;
}

void StopExitChain() {
  if (platform::ExitProc == RunExitChain) platform::ExitProc = platform_exit_proc;
  platform_exit_proc = nullptr;
  ExitChain = nullptr;
}

void AddExitProc(ExitProcType p) {
  if (p != nullptr) util::ListAdd(ExitChain, AsItem(p), 0);
}

void InsertExitProc(ExitProcType p, std::int32_t pos) {
  if (p != nullptr) util::ListInsert(ExitChain, AsItem(p), 0, pos);
}

void ClearExitProcs() {
  util::ListClear(ExitChain);
}

void RunExitChain() {
  // While procedures remain, a Halt inside one of them comes back here and the chain goes
  // on with the next; only after the last one does the platform's procedure follow.
  for (;;) {
    std::int32_t n = util::ListCount(ExitChain);
    if (n <= 0) break;
    platform::ExitProc = RunExitChain;
    auto p = reinterpret_cast<ExitProcType>(util::ListGet(ExitChain, n));
    util::ListDelete(ExitChain, n);
    if (p != nullptr) p();
  }
  util::ListDone(ExitChain);
  platform::ExitProc = platform_exit_proc;
}

}  // namespace errors
