#pragma once
// Path arithmetic and a thin file layer: the program's own directory and the %MOTHER_DIR
// macro, the temporary directory, unique names, directory creation, existence tests,
// deletion, and OpenFile/CloseFile, which keep a record of every file they open so that a
// text buffer is released with its file.
//
// Paths are DOS paths ("\" separators, drive letters) as the platform maps them onto the
// disk. Path texts may use the whole 255 characters of a text: Linux directories are often
// deeper than the 67 characters of a DOS directory, and a cut path would name another one.
#include <cstdint>
#include <string>

#include "platform/dos/Dos.h"
#include "platform/types/ShortString.h"
#include "util/LinkList.h"

namespace util {

// Open flags of OpenFile (a mode of 0 means OF_READ). When several of READ, APPEND, CREATE
// are set, the first in that order wins.
inline constexpr std::uint32_t OF_READ = 0x0400;    // existing file; exactly 0x0400: read-only
inline constexpr std::uint32_t OF_APPEND = 0x0800;  // text: append; untyped: open; else create
inline constexpr std::uint32_t OF_CREATE = 0x1000;  // create or truncate
inline constexpr std::uint32_t OF_MKDIR = 0x2000;   // first create the directories of the path
inline constexpr std::uint32_t OF_TEXT = 0x4000;    // text file; else records of a fixed size
// With OF_CREATE: the file is written as a whole (platform/dos/WholeFile.h): a new file
// beside the old one takes its name at CloseFile, and only when every write succeeded.
inline constexpr std::uint32_t OF_WHOLE = 0x8000;

// Attribute masks of directory searches.
inline constexpr std::uint8_t kFindFiles = 0x27;  // read-only, hidden, system, archive
inline constexpr std::uint8_t kFindDirs = 0x10;

// One file opened through OpenFile.
struct OpenFileRec {
  std::uint16_t handle;
  std::uint32_t mode;
  ShortString name;
  void* buffer;  // its text buffer, nil when none
  std::uint16_t buffer_size;
};

// The directory of the program's own path, with a trailing "\".
extern ShortString ProgramDir;
// The records of the files now open through OpenFile.
extern LinkList* OpenFiles;

// Start-up: sets ProgramDir and creates OpenFiles.
void InitFilesPaths();
// Back to the state before InitFilesPaths (the list lived in the heap of the run).
void StopFilesPaths();

ShortString ExpandMotherDir(const ShortString& s);
ShortString AddBackslash(const ShortString& path);
ShortString ExtractDir(const ShortString& path);
ShortString ChangeExt(const ShortString& path, const ShortString& ext);
ShortString CurrentDir();
void ChDirTo(const ShortString& dir);
void ForceChDir(const ShortString& dir);
void MakePath(const ShortString& path);

ErrorCode FindFirstFile(const ShortString& pattern, std::uint8_t attrs, platform::SearchRec& rec);
ErrorCode FindNextFile(platform::SearchRec& rec);
bool FileFound(const ShortString& name);
bool FileExists(const ShortString& name);
ErrorCode DeleteFile(const ShortString& name);
ErrorCode CreateEmptyFile(const ShortString& name);
// The first max bytes of the file as it is on the disk (fewer when it is shorter), read
// without going through a text buffer; false when it cannot be opened (missing).
bool ReadFileStart(const ShortString& name, std::uint32_t max, std::string& bytes);

// Opens f (record size, or text buffer size for text files) according to mode; returns the
// I/O result, ErrorCode::Ok on success.
ErrorCode OpenFile(platform::FileVar& f, std::uint16_t size, const ShortString& name, std::uint32_t mode);
// Closes a file opened with OpenFile and frees its buffer. A pending I/O result is returned
// (and taken) at once, the file left open; a file OpenFile did not open is left open.
ErrorCode CloseFile(platform::FileVar& f);

ShortString GetTempDir();
ShortString UniqueName(const ShortString& dir, const ShortString& prefix, const ShortString& ext);
ShortString TempFileName(const ShortString& dir);
bool DirNotWritable(const ShortString& dir);

}  // namespace util
