#pragma once
// Text files as lists of lines, read and written whole, each line optionally transformed;
// and a registry of buffered files: while a file is registered its reads come from memory and
// its writes only replace the lines in memory, which go to the disk when the buffer is
// closed or, for every changed buffer, at program end.
#include <cstdint>
#include <string_view>

#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"

namespace util {

// Line flags; they combine with the open flags of OpenFile (0x0400..0x4000).
inline constexpr std::uint32_t TB_UPPER = 0x01;
inline constexpr std::uint32_t TB_LOWER = 0x02;
inline constexpr std::uint32_t TB_TO866 = 0x04;   // Windows-1251 to CP866
inline constexpr std::uint32_t TB_TO1251 = 0x08;  // CP866 to Windows-1251
inline constexpr std::uint32_t TB_TRIMRIGHT = 0x10;
inline constexpr std::uint32_t TB_TRIMLEFT = 0x20;
inline constexpr std::uint32_t TB_SKIPEMPTY = 0x40;
inline constexpr std::uint32_t TB_NOCOMMENT = 0x80;  // drop from the first ";" on
inline constexpr std::uint32_t TB_DIRECT = 0x10000;  // bypass the registry
// TextBufOpen: a file in UTF-8 (with a byte order mark, or valid UTF-8 with letters beyond
// ASCII) is read as UTF-8 into CP866 lines and written back as it came: UTF-8, the mark when
// it had one, LF line ends when it had no CR. Other files are CP866 as always.
inline constexpr std::uint32_t TB_UTF8 = 0x20000;
// Set by TextBufOpen for such a file (read and write modes); usable with the functions below.
inline constexpr std::uint32_t TB_UTF8_IN = 0x40000;   // read: UTF-8 lines, a mark dropped
inline constexpr std::uint32_t TB_UTF8_OUT = 0x80000;  // write: UTF-8 lines
inline constexpr std::uint32_t TB_BOM = 0x100000;      // write: the mark first
inline constexpr std::uint32_t TB_LF = 0x200000;       // write: LF line ends

// One registered file.
struct TextBuf {
  ShortString name;  // upper-cased; the registry key
  // The name as given, which reads and writes the file: on Linux the letter case of a new
  // file's name is kept, so SAVE\standard.ini stays standard.ini.
  ShortString path;
  LinkList* lines;
  ShortString prefix;
  std::uint32_t read_mode;
  std::uint32_t write_mode;
  bool dirty;
};

extern LinkList* TextBufs;

// Result codes besides 0 and the negated I/O errors.
inline constexpr int kTbNoName = 3;
inline constexpr int kTbLowMemory = CodeNumber(ErrorCode::HeapOverflow);
inline constexpr int kTbNoList = CodeNumber(ErrorCode::InvalidPointer);
inline constexpr int kTbNotFound = -1;
// Free heap below which reading and writing give up.
inline constexpr std::uint32_t kTbMinHeap = 5120;

// Start-up: creates the registry and appends FlushTextBufs to the exit chain through
// add_exit_proc (the exit chain's AddExitProc: the chain lives in a layer above this one).
void InitTextBufs(void (*add_exit_proc)(void (*)()));
// Back to the state before InitTextBufs (the registry lived in the heap of the run; its exit
// procedure goes with the exit chain's stop).
void StopTextBufs();

int ReadTextLines(const ShortString& name, LinkList*& lines, std::uint32_t mode);
int WriteTextLines(const ShortString& name, LinkList* lines, const ShortString& prefix, std::uint32_t mode);
bool FindTextBuf(const ShortString& name, TextBuf*& buf);
// How the file is written (the TB_UTF8_OUT, TB_BOM and TB_LF bits that fit it); 0 for CP866
// with CR LF, also for a missing file.
std::uint32_t DetectTextForm(const ShortString& name);
int TextBufOpen(const ShortString& name, std::uint32_t mode);
int TextBufClose(const ShortString& name);
// Marks a registered buffer unchanged when its lines would be written as exactly the bytes
// on_disk (the file as it is), so that closing it leaves the file alone; true then.
bool TextBufKeepIfSame(const ShortString& name, std::string_view on_disk);
// The exit procedure: writes back every changed buffer and frees the registry.
void FlushTextBufs();

}  // namespace util
