#pragma once
// One code space for every error of the system: the operating system's codes, the input/output
// and critical-error codes, the run-time errors, the list container's, the memory manager's
// and the window manager's. A status holds one of these (or a code the operating system
// handed over, which need not be named here); 0 is success. The numbers are observable: they
// are the exit codes of run-time errors, stand in the error log and are named in reports.
#include <cstdint>

#include "platform/runtime/Runtime.h"

enum class ErrorCode : std::uint16_t {
  Ok = 0,

  // The operating system.
  InvalidFunction = 1,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  FileAccessDenied = 5,
  InvalidFileHandle = 6,
  InvalidFileAccessCode = 12,
  InvalidDrive = 15,
  CannotRemoveCurrentDir = 16,
  CannotRenameAcrossDrives = 17,
  NoMoreFiles = 18,

  // Input and output.
  DiskRead = 100,
  DiskFull = 101,
  FileNotAssigned = 102,
  FileNotOpen = 103,
  FileNotOpenForInput = 104,
  FileNotOpenForOutput = 105,
  InvalidDataFormat = 106,

  // Critical errors of the devices.
  DiskWriteProtected = 150,
  DriveNotReady = 152,
  CrcError = 154,
  DiskSeek = 156,
  UnknownMedia = 157,
  SectorNotFound = 158,
  PrinterOutOfPaper = 159,
  DeviceWriteFault = 160,
  DeviceReadFault = 161,
  HardwareFailure = 162,

  // Run-time errors: the program ends with the code as its exit code.
  DivisionByZero = 200,
  RangeCheck = 201,
  StackOverflow = 202,
  HeapOverflow = 203,
  InvalidPointer = 204,
  FloatOverflow = 205,
  InvalidFloatOperation = 207,
  OverlayNotInstalled = 208,
  OverlayRead = 209,
  ObjectNotInitialised = 210,
  AbstractMethod = 211,
  StreamRegistration = 212,
  CollectionIndex = 213,
  CollectionOverflow = 214,
  ArithmeticOverflow = 215,
  ProtectionFault = 216,

  // The list container (a list's status); these have no text of their own.
  ListChainBroken = 900,  // the chain ended early while freeing
  ListPastEnd = 901,      // delete beyond the count
  ListEmpty = 902,        // get or delete on an empty list
  ListNoNode = 903,       // insert without a node
  ListBadPos = 904,       // insert or delete below position 1
  ListNil = 906,          // no list at all

  // The memory manager.
  Vmm = 1000,
  VmmFileRead = 1001,
  VmmFileWrite = 1002,
  VmmFileOpen = 1003,
  VmmFileSize = 1010,
  VmmShortage = 1020,
  VmmNilPointer = 1021,
  VmmNilBuffer = 1022,
  VmmNilStructure = 1023,
  VmmNil = 1024,
  VmmNilPathList = 1025,
  VmmBadHandle = 1030,
  VmmBadKind = 1031,
  VmmBadPointer = 1032,
  VmmCorruptPointer = 1033,
  VmmCorruptBuffer = 1043,
  VmmXms = 1050,

  // The window manager.
  WinsManNil = 1101,
  WinsManBadHandle = 1102,
  WinsManNilWindow = 1103,
  WinsManBadType = 1104,
  WinsManNoWindow = 1107,  // a handle that names no window; the same text as 1102
};

// The number of a code, as exit codes, logs and reports show it.
constexpr std::uint16_t CodeNumber(ErrorCode code) {
  return static_cast<std::uint16_t>(code);
}

// What Fail hands back: the code, or the "nothing" of whatever the failing operation returns
// (false, nil), so that reporting and returning are one statement in any of them.
struct Failure {
  ErrorCode code;
  constexpr operator ErrorCode() const { return code; }
  constexpr operator bool() const { return false; }
  template <typename T>
  constexpr operator T*() const {
    return nullptr;
  }
};

// Reports code in a module's status and hands it back, so that a failing operation reads
// `if (node == nullptr) return Fail(L->status, ErrorCode::ListNoNode);`.
template <typename Status>
constexpr Failure Fail(Status& status, ErrorCode code) {
  status = code;
  return Failure{code};
}

namespace platform {

// A run-time error by its name. Inlined always, so that the error address stays the caller's.
[[noreturn]] [[gnu::always_inline]] inline void RunError(ErrorCode code, std::uintptr_t addr = 0) {
  RunError(static_cast<int>(code), addr);
}

}  // namespace platform
