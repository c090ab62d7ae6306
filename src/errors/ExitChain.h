#pragma once
// The exit chain: the exit procedures of all modules, run once at program end in a fixed
// order. Procedures appended with AddExitProc run first, the last appended first; then the
// ones inserted at the front, the one inserted last running last.
#include <cstdint>

#include "util/LinkList.h"

namespace errors {

using ExitProcType = void (*)();

// Items are the procedures themselves, stored without copying (size 0).
extern util::LinkList* ExitChain;

// Creates the chain and puts RunExitChain in place of the platform's exit procedure.
void InitExitChain();
// Back to the state before InitExitChain: no chain, the platform's exit procedure in place.
void StopExitChain();
void AddExitProc(ExitProcType p);
// pos 1 is the front.
void InsertExitProc(ExitProcType p, std::int32_t pos);
void ClearExitProcs();
// Called by the platform at program end: runs and removes the procedures from the last to
// the first, frees the chain and gives the platform back its own exit procedure.
void RunExitChain();

}  // namespace errors
