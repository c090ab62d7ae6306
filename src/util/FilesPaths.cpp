/*
 * Builds DOS paths, changes and creates directories, and opens, probes and names files over the
 * platform's Pascal-style calls. Those calls report through one pending result, which IOResult
 * returns and clears and PendingIOResult leaves in place, so a stale result is cleared before an
 * operation whose outcome matters. OpenFile enters what it opened in the OpenFiles list and
 * CloseFile looks the file up there, so the two belong together and InitFilesPaths has to run
 * first. Temporary names come from UniqueName, which also tries to create the file; GetTempDir and
 * DirNotWritable build on it.
 */
#include "util/FilesPaths.h"

#include <algorithm>
#include <cmath>

#include "platform/heap/Heap.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace util {

ShortString ProgramDir;
LinkList* OpenFiles = nullptr;

namespace {

constexpr std::uint8_t kBackslash = '\\';
constexpr int kMaxExt = 4;
constexpr int kMaxPrefix = 8;
constexpr int kMaxName = 8;
// UniqueName gives up after this many names; only a directory flooded with our names gets
// here, and the last name tried is returned (its creation then fails and reports).
constexpr std::uint32_t kMaxTries = 1000000;
const ShortString kTempFallback = "C:\\TEMP";

bool IsSeparator(std::uint8_t c) {
  return c == kBackslash || c == '/';
}

// Position (1-based) of the last separator or drive colon, 0 when none.
int DirEnd(const ShortString& path) {
  for (int i = path.Length(); i >= 1; --i)
    if (IsSeparator(path[i - 1]) || (i == 2 && path[1] == ':')) return i;
  return 0;
}

ShortString Cut(const ShortString& s, int n) {
  return s.Length() > n ? s.Copy(1, n) : s;
}

// A DOS directory from an environment value, which may be written the Linux way.
ShortString DirFromEnv(const ShortString& v) {
  if (!v.Empty() && v[0] == '/') return platform::DosPathOf(v.ToUtf8());
  return v;
}

// True when some entry, file or directory, has the name.
bool EntryPresent(const ShortString& name) {
  platform::SearchRec rec;
  return platform::FindFirst(name, kFindFiles | kFindDirs, rec) == ErrorCode::Ok;
}

}  // namespace

void InitFilesPaths() {
  ProgramDir = AddBackslash(ExtractDir(platform::ParamStr(0)));
  if (OpenFiles == nullptr) ListNew(OpenFiles);
}

void StopFilesPaths() {
  ProgramDir = ShortString();
  OpenFiles = nullptr;
}

ShortString ExpandMotherDir(const ShortString& s) {
  static const ShortString kMacro = "%MOTHER_DIR";
  // UpStr keeps positions, so the place found in the folded copy holds in s. With ProgramDir
  // "C:\P\", "%mother_dir\X" gives "C:\P\X": the backslash after the macro is dropped, not
  // doubled.
  int at = text::UpStr(s).Pos(kMacro);
  if (at == 0) return s;
  ShortString rest = s.Copy(at + kMacro.Length(), 255);
  if (!rest.Empty() && rest[0] == kBackslash && ProgramDir.Last() == kBackslash) rest.Delete(1, 1);
  return s.Copy(1, at - 1) + ProgramDir + rest;
}

ShortString AddBackslash(const ShortString& path) {
  if (path.Empty() || path.Last() == kBackslash) return path;
  ShortString r = path;
  return r.Append(kBackslash);
}

ShortString ExtractDir(const ShortString& path) {
  return path.Copy(1, DirEnd(path));
}

// The search covers the name after DirEnd, so a dot in a directory name stays. The cut to 4 comes
// before the point is added: ".HTML" gives ".HTM", but "HTML" gives ".HTML". An empty ext removes
// the old one.
ShortString ChangeExt(const ShortString& path, const ShortString& ext) {
  int d = DirEnd(path);
  ShortString name = path.Copy(d + 1, 255);
  for (int i = name.Length(); i >= 1; --i) {
    if (name[i - 1] == '.') {
      name.SetLength(i - 1);
      break;
    }
  }
  ShortString e = Cut(ext, kMaxExt);
  if (!e.Empty() && e[0] != '.') e = "." + e;
  return path.Copy(1, d) + name + e;
}

ShortString CurrentDir() {
  return AddBackslash(platform::GetDir(0));
}

void ChDirTo(const ShortString& dir) {
  ShortString d = dir;
  // A closing backslash is dropped except from a root such as "C:\", which would otherwise become
  // the bare drive "C:".
  if (d.Length() > 3 && d.Last() == kBackslash) d.SetLength(d.Length() - 1);
  platform::IOResult();
  platform::ChDir(d);
}

void ForceChDir(const ShortString& dir) {
  ChDirTo(dir);
  if (platform::IOResult() == ErrorCode::Ok) return;
  ShortString d = dir;
  if (d.Length() > 3 && d.Last() == kBackslash) d.SetLength(d.Length() - 1);
  platform::MkDir(d);
  // Peeks at the result, so that a failed MkDir stays pending for the caller; GetTempDir reads it.
  if (platform::PendingIOResult() == ErrorCode::Ok) ChDirTo(d);
}

void MakePath(const ShortString& path) {
  ShortString back = CurrentDir();
  ShortString rest = path;
  if (rest.Length() > 3 && rest.Last() == kBackslash) rest.SetLength(rest.Length() - 1);
  ShortString acc;
  for (;;) {
    // Takes one level at a time: "C:\A\B" gives "C:", "C:\A" and "C:\A\B", and a level that cannot
    // be entered is created and then entered.
    int k = rest.Pos(kBackslash);
    acc += k == 0 ? rest : rest.Copy(1, k - 1);
    if (k != 0) rest.Delete(1, k);
    ChDirTo(acc);
    if (platform::IOResult() != ErrorCode::Ok) {
      platform::MkDir(acc);
      if (platform::IOResult() != ErrorCode::Ok) break;
      ChDirTo(acc);
      platform::IOResult();
    }
    if (k == 0) break;
    acc.Append(kBackslash);
  }
  // The walk moved the current directory. Its errors are dropped here; in OpenFile a directory
  // that could not be made shows up when the file is opened.
  ChDirTo(back);
  platform::IOResult();
}

ErrorCode FindFirstFile(const ShortString& pattern, std::uint8_t attrs, platform::SearchRec& rec) {
  return platform::FindFirst(pattern, attrs, rec);
}

ErrorCode FindNextFile(platform::SearchRec& rec) {
  return platform::FindNext(rec);
}

bool FileFound(const ShortString& name) {
  platform::SearchRec rec;
  return FindFirstFile(name, kFindFiles, rec) == ErrorCode::Ok;
}

bool FileExists(const ShortString& name) {
  if (name.Empty()) return false;
  platform::FileVar f;
  if (OpenFile(f, 1, name, OF_READ) != ErrorCode::Ok) return false;
  bool ok = platform::IOResult() == ErrorCode::Ok;
  CloseFile(f);
  platform::IOResult();
  return ok;
}

ErrorCode DeleteFile(const ShortString& name) {
  // On DOS the attributes had to be cleared first; on Linux a read-only file is deleted as it
  // is, so its permissions are left alone.
  platform::IOResult();
  platform::Erase(name);
  return platform::IOResult();
}

ErrorCode CreateEmptyFile(const ShortString& name) {
  platform::FileVar f;
  if (ErrorCode r = OpenFile(f, 1, name, OF_CREATE); r != ErrorCode::Ok) return r;
  return CloseFile(f);
}

bool ReadFileStart(const ShortString& name, std::uint32_t max, std::string& bytes) {
  bytes.clear();
  platform::IOResult();
  const int saved_mode = platform::FileMode;
  platform::FileMode = 0;
  platform::FileVar file;
  platform::Assign(file, name);
  platform::Reset(file, 1);
  // Put back before the result is tested, so that the early return cannot leave the global mode
  // changed.
  platform::FileMode = saved_mode;
  if (platform::IOResult() != ErrorCode::Ok) return false;
  // Read in pieces that double, so that a short file costs no buffer of `max` bytes cleared.
  std::uint32_t got = 0;
  std::uint32_t piece = 4096;
  while (got < max) {
    const std::uint32_t want = std::min(piece, max - got);
    bytes.resize(std::size_t{got} + want);
    std::uint32_t n = 0;
    platform::BlockRead(file, bytes.data() + got, want, &n);
    got += n;
    // A short read is the end of the file. A read error also ends the loop, and the bytes read so
    // far still count as success.
    if (platform::IOResult() != ErrorCode::Ok || n < want) break;
    piece = piece < (1u << 30) ? piece * 2 : piece;
  }
  platform::Close(file);
  platform::IOResult();
  bytes.resize(got);
  return true;
}

// size is the record size of a binary file but the buffer size of a text file, where 0 keeps the
// file's own buffer. The pending result is cleared on return, so callers must use the returned
// code.
ErrorCode OpenFile(platform::FileVar& f, std::uint16_t size, const ShortString& name, std::uint32_t mode) {
  ShortString n = name;
  int saved_mode = platform::FileMode;
  if (mode == OF_READ) platform::FileMode = 0;
  platform::IOResult();
  bool text = (mode & OF_TEXT) != 0;
  if (text) {
    platform::AssignText(f, n);
  } else {
    platform::Assign(f, n);
  }
  f.whole = (mode & OF_WHOLE) != 0;
  if (mode & OF_MKDIR) MakePath(ExtractDir(n));
  void* buf = nullptr;
  if (text && size > 0) {
    buf = platform::GetMem(size);
    if (buf != nullptr) platform::SetTextBuf(f, buf, size);
  }
  bool tried = true;
  if ((mode & OF_READ) || mode == 0) {
    if (text) {
      platform::ResetText(f);
    } else {
      platform::Reset(f, size);
    }
  } else if (mode & OF_APPEND) {
    if (text) {
      platform::AppendText(f);
    } else {
      platform::Reset(f, size);
    }
    if (platform::PendingIOResult() != ErrorCode::Ok) {
      // Any failure to open for appending falls back to creating the file; the first error is
      // cleared so that the test below sees the outcome of the rewrite.
      platform::IOResult();
      if (text) {
        platform::RewriteText(f);
      } else {
        platform::Rewrite(f, size);
      }
    }
  } else if (mode & OF_CREATE) {
    if (text) {
      platform::RewriteText(f);
    } else {
      platform::Rewrite(f, size);
    }
  } else {
    tried = false;
  }
  if (tried && platform::PendingIOResult() == ErrorCode::Ok) {
    OpenFileRec rec{};
    rec.handle = static_cast<std::uint16_t>(f.handle);
    rec.mode = mode;
    rec.name = n;
    rec.buffer = buf;
    rec.buffer_size = buf != nullptr ? size : 0;
    ListAddCopy(OpenFiles, &rec, sizeof rec);
  } else if (buf != nullptr) {
    // The file must let go of the buffer before it is freed.
    f.buf = f.own_buf;
    f.buf_size = sizeof f.own_buf;
    platform::FreeMem(buf, size);
  }
  platform::FileMode = saved_mode;
  return platform::IOResult();
}

ErrorCode CloseFile(platform::FileVar& f) {
  // An error still pending is returned and cleared, and the file stays open and listed; a second
  // call can then close it.
  if (ErrorCode r = platform::IOResult(); r != ErrorCode::Ok) return r;
  std::int32_t count = ListCount(OpenFiles);
  for (std::int32_t i = 1; i <= count; ++i) {
    auto* rec = static_cast<OpenFileRec*>(ListGet(OpenFiles, i));
    if (rec == nullptr || f.mode == platform::fmClosed || rec->handle != f.handle) continue;
    platform::Close(f);
    // Freed after the close, which may still write out text held in the buffer.
    if (rec->buffer != nullptr) {
      f.buf = f.own_buf;
      f.buf_size = sizeof f.own_buf;
      platform::FreeMem(rec->buffer, rec->buffer_size);
    }
    ListDeleteFree(OpenFiles, i);
    break;
  }
  return ErrorCode::Ok;
}

ShortString GetTempDir() {
  platform::IOResult();
  ShortString d = platform::GetEnv("TEMP");
  if (d.Empty()) d = platform::GetEnv("TMP");
  if (d.Empty()) d = platform::GetEnv("TMPDIR");
  d = d.Empty() ? kTempFallback : DirFromEnv(d);
  ShortString back = CurrentDir();
  for (int retries = 0;;) {
    ForceChDir(d);
    // DirNotWritable needs a non-empty directory here: with an empty one TempFileName would call
    // GetTempDir again.
    if (d.Empty() || platform::IOResult() != ErrorCode::Ok) d = back;
    // When the fallback cannot be entered, d becomes the starting directory and is tested in turn;
    // the limit of 3 ends the loop when that one is not writable either.
    if (DirNotWritable(d) && !(d == kTempFallback) && retries < 3) {
      ++retries;
      d = kTempFallback;
      continue;
    }
    break;
  }
  ChDirTo(back);
  platform::IOResult();
  return d;
}

ShortString UniqueName(const ShortString& dir, const ShortString& prefix, const ShortString& ext) {
  ShortString d = AddBackslash(dir);
  ShortString p = Cut(prefix, kMaxPrefix);
  ShortString e = Cut(ext, kMaxExt);
  std::uint32_t n = 0;
  int k = kMaxName;
  ShortString name;
  for (std::uint32_t tries = 0; tries < kMaxTries; ++tries) {
    name = (p.Copy(1, k) + text::NumStr(Real(static_cast<double>(n)), 0)).Copy(1, kMaxName) + e;
    ++n;
    // Drops one more prefix character when the number outgrows its columns. With "ABCDEFGH" the
    // numbers 0 and 1 are cut off and give "ABCDEFGH" twice, 2 gives "ABCDEFG2", and 11 gives
    // "ABCDEF11".
    if (std::pow(10.0, kMaxName - k) < static_cast<double>(n) && k > 0) --k;
    // A name taken in any form (also by another user's file we cannot open) is not free.
    if (!FileExists(d + name) && !EntryPresent(d + name)) break;
  }
  // Creating the file reserves the name for the caller. The name returned has no directory.
  CreateEmptyFile(d + name);
  return name;
}

ShortString TempFileName(const ShortString& dir) {
  return UniqueName(dir.Empty() ? GetTempDir() : dir, ShortString(), ".TMP");
}

bool DirNotWritable(const ShortString& dir) {
  platform::IOResult();
  // TempFileName has already tried to create the file and ignored the outcome; the open below
  // creates it again to learn whether writing works.
  ShortString name = AddBackslash(dir) + TempFileName(dir);
  platform::FileVar f;
  if (OpenFile(f, 1, name, OF_CREATE) != ErrorCode::Ok || platform::IOResult() != ErrorCode::Ok) return true;
  CloseFile(f);
  DeleteFile(name);
  return false;
}

}  // namespace util
