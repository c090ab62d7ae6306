#pragma once
// The run-time of the machine: exit code, error address and the exit procedure that every
// program end goes through (a normal end, Halt, a run-time error).
#include <cstdint>

namespace platform {

using ExitProcType = void (*)();

// Exit code of the process; set by Halt and RunError before the exit procedure runs.
extern int ExitCode;
// Address of the run-time error, 0 for a normal end or a Halt.
extern std::uintptr_t ErrorAddr;
// The exit procedure. Halt calls it repeatedly, clearing it before each call, until it stays
// empty; an exit procedure that wants the previous one to run puts it back into ExitProc.
extern ExitProcType ExitProc;

// Runs the exit procedure and ends the process with the code.
[[noreturn]] void Halt(int code);
// Sets the error address (the caller's when addr is 0), then ends as Halt does.
[[noreturn]] void RunError(int code, std::uintptr_t addr = 0);
// Ends the process at once: no exit procedure runs. Only TerminateCleanup, when set, runs
// first: it removes what the process made for itself alone and nobody else would ever clear
// (the private swap directory).
[[noreturn]] void Terminate(int code);
extern void (*TerminateCleanup)();

// A code address as the 32-bit segment:offset pair that reports and logs show (segment in
// the high word): its distance from the start of the program image, so that the same fault
// gives the same figures from run to run. An address outside the image keeps its low 32 bits.
std::uint32_t SegOfsOf(std::uintptr_t addr);

}  // namespace platform
