/*
 * Gives the program DOS-style directory, search, disk, environment and command-line calls on top
 * of POSIX ones. Names come in as DOS text, the dos_internal helpers turn them into host paths,
 * and results go back as DOS text or ErrorCode values. Making, removing and changing directories
 * report through the pending I/O result, while the searches report through DosError. A search
 * takes one sorted snapshot in FindFirst, which FindNext then walks. Private directories are told
 * apart from abandoned ones by locks on descriptors that stay open.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"

namespace platform {

// FindFirst and FindNext set this on every return, success included, so it tells the outcome of
// the latest search and not of the latest failure.
ErrorCode DosError = ErrorCode::Ok;

namespace {

using dos_internal::ErrorOf;

// The arguments after the program's own name, so element 0 is parameter 1. Empty until
// SetCommandLine fills it.
std::vector<std::string> params;

// While a result other than Ok is pending, MkDir, RmDir and ChDir return at once, so a later call
// cannot overwrite the first error.
bool Busy() {
  return PendingIOResult() != ErrorCode::Ok;
}
void Fail(ErrorCode code) {
  SetIOResult(code);
}

// Works on single-byte characters. The two upper ranges need different offsets because their
// capitals lie elsewhere: 0xA0 becomes 0x80, but 0xE0 becomes 0x90.
std::uint8_t Upper(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<std::uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<std::uint8_t>(c - 0x50);
  return c;
}

// Matches by recursion, eating one character of each side per step. A '*' tries every length, zero
// included; '?' needs exactly one character. "AB" against "*B" fails at k = 0, where 'B' meets
// 'A', and succeeds at k = 1, where both sides then run out together.
bool Glob(const std::uint8_t* n, int nl, const std::uint8_t* p, int pl) {
  if (pl == 0) return nl == 0;
  if (p[0] == '*') {
    for (int k = 0; k <= nl; ++k)
      if (Glob(n + k, nl - k, p + 1, pl - 1)) return true;
    return false;
  }
  if (nl == 0) return false;
  if (p[0] != '?' && Upper(p[0]) != Upper(n[0])) return false;
  return Glob(n + 1, nl - 1, p + 1, pl - 1);
}

// The drive number a DOS directory text names, and whether it named one.
int DriveOfText(const ShortString& s) {
  if (s.Length() >= 2 && s[1] == ':') {
    std::uint8_t c = Upper(s[0]);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    return -1;
  }
  return dos_internal::CurrentDrive();
}

}  // namespace

bool MatchesPattern(const ShortString& name, const ShortString& pattern) {
  // Taken before Glob, which would demand a real dot and so refuse a name such as "README".
  if (pattern == ShortString("*.*")) return true;
  if (Glob(name.Data(), name.Length(), pattern.Data(), pattern.Length())) return true;
  // 'NAME.*' also takes a name without an extension, as DOS does.
  int pl = pattern.Length();
  // Drops the final ".*" and tries again: "README" against "READ*.*" has pl = 7, so only the first
  // five characters, "READ*", are matched.
  if (pl >= 2 && pattern[pl - 1] == '*' && pattern[pl - 2] == '.' && name.Pos('.') == 0)
    return Glob(name.Data(), name.Length(), pattern.Data(), pl - 2);
  return false;
}

void MkDir(const ShortString& dir) {
  if (Busy()) return;
  std::string host = dos_internal::LogicalPath(dir);
  if (host.empty()) return Fail(ErrorCode::PathNotFound);
  if (dos_internal::OnlyInData(host)) return Fail(ErrorCode::FileAccessDenied);  // there already
  host = dos_internal::WriteSide(host);
  // ENOENT is decided here and not left to ErrorOf, so that a missing parent directory is reported
  // as a path error.
  if (mkdir(host.c_str(), 0777) != 0) Fail(errno == ENOENT ? ErrorCode::PathNotFound : ErrorOf(errno, host));
}

void RmDir(const ShortString& dir) {
  if (Busy()) return;
  std::string host = dos_internal::LogicalPath(dir);
  if (host.empty()) return Fail(ErrorCode::PathNotFound);
  if (dos_internal::OnlyInData(host)) return Fail(ErrorCode::FileAccessDenied);
  std::string cur = dos_internal::CurrentHostDir(dos_internal::CurrentDrive());
  // The second comparison covers a host path that ends in a slash: current "/d/SAVE" also matches
  // "/d/SAVE/". Only the current drive's directory is compared.
  if (cur == host || cur + "/" == host) return Fail(ErrorCode::CannotRemoveCurrentDir);
  if (rmdir(host.c_str()) != 0) Fail(errno == ENOENT ? ErrorCode::PathNotFound : ErrorOf(errno, host));
}

void ChDir(const ShortString& dir) {
  if (Busy()) return;
  int drive = DriveOfText(dir);
  // The test for drive < 1 must come first, since the letter is computed from the number.
  if (drive < 1 || DriveRoot(static_cast<char>('A' + drive - 1)).empty()) return Fail(ErrorCode::InvalidDrive);
  if (dir.Length() == 2 && dir[1] == ':') {
    // A drive alone makes that drive current.
    dos_internal::SetCurrentHostDir(drive, dos_internal::CurrentHostDir(drive));
    return;
  }
  std::string host = dos_internal::LogicalPath(dir);
  std::string seen = dos_internal::ReadSide(host);
  struct stat st;
  // The check looks at the read side, so a directory that exists only among the data files can be
  // entered too.
  if (host.empty() || stat(seen.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ErrorCode::PathNotFound);
  if (access(seen.c_str(), X_OK) != 0) return Fail(ErrorCode::FileAccessDenied);
  // A directory only the data directory has is entered by its name in the program's
  // directory, so that what is created there goes to the user directory.
  if (seen != host) return dos_internal::SetCurrentHostDir(drive, host);
  // With a null buffer realpath allocates the result, hence the free below; when it fails, the
  // unresolved path is kept.
  char* real = realpath(host.c_str(), nullptr);
  std::string r = real ? real : host;
  std::free(real);
  // Resolving links may leave the drive's directory; the drive stays the one named.
  std::string root = DriveRoot(static_cast<char>('A' + drive - 1));
  if (root != "/" && r.compare(0, root.size(), root) != 0) r = host;
  dos_internal::SetCurrentHostDir(drive, r);
}

ShortString GetDir(int drive) {
  if (drive == 0) drive = dos_internal::CurrentDrive();
  if (drive < 1 || drive > 26 || DriveRoot(static_cast<char>('A' + drive - 1)).empty()) {
    // A drive that cannot be used still gets a root text: a number outside 1 to 26 gives "C:\",
    // while 5 without a root gives "E:\".
    return ShortString::FromUtf8(
        std::string(1, static_cast<char>('A' + (drive < 1 || drive > 26 ? 2 : drive - 1))) + ":\\");
  }
  char letter = static_cast<char>('A' + drive - 1);
  std::string host = dos_internal::CurrentHostDir(drive);
  std::string root = DriveRoot(letter);
  // Cuts the drive's root off the front: root "/u/c" and host "/u/c/SAVE" leave "/SAVE", which
  // ends up as "C:\SAVE". A root of "/" is not cut, as its slash is already the leading one. The
  // min keeps substr from throwing when host is shorter than root.
  std::string rest = root == "/" ? host : host.substr(std::min(root.size(), host.size()));
  std::replace(rest.begin(), rest.end(), '/', '\\');
  if (rest.empty() || rest[0] != '\\') rest.insert(rest.begin(), '\\');
  return ShortString::FromUtf8(std::string(1, letter) + ":" + rest);
}

namespace {

// The private directories this process holds: a descriptor with an exclusive lock on each, so
// that another run can tell a living run's directory from one a killed run left. The lock
// goes with the process, however it ends.
std::map<std::string, int>& HeldDirs() {
  // Maps the full host path to the open descriptor. Closing a descriptor gives up its lock, so
  // entries are closed only once their directory is gone.
  static std::map<std::string, int> held;
  return held;
}

// mkdtemp's names: the prefix and six letters or digits.
bool IsPrivateDirName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes the user's own directories of this prefix in host that nobody holds, with the plain
// files in them (never through a link, never anyone else's).
void RemoveStalePrivateDirs(const std::string& host, const std::string& prefix) {
  int parent = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  // closedir closes the descriptor it was given, so the stream gets a duplicate and parent stays
  // usable for openat and unlinkat.
  DIR* d = fdopendir(dup(parent));
  // Names are gathered first, so that nothing is removed while the directory is still being read.
  std::vector<std::string> names;
  if (d != nullptr) {
    while (dirent* e = readdir(d))
      if (IsPrivateDirName(e->d_name, prefix)) names.push_back(e->d_name);
    closedir(d);
  }
  for (const std::string& name : names) {
    if (HeldDirs().count(host + "/" + name)) continue;
    int dir = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) continue;
    struct stat st;
    // LOCK_NB makes a directory held by a living run fail at once instead of waiting for that run
    // to end.
    if (fstat(dir, &st) != 0 || st.st_uid != geteuid() || flock(dir, LOCK_EX | LOCK_NB) != 0) {
      close(dir);
      continue;
    }
    if (DIR* inner = fdopendir(dup(dir))) {
      std::vector<std::string> files;
      while (dirent* e = readdir(inner))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) files.push_back(e->d_name);
      closedir(inner);
      for (const std::string& f : files) {
        struct stat fst;
        if (fstatat(dir, f.c_str(), &fst, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(fst.st_mode) && fst.st_uid == geteuid())
          unlinkat(dir, f.c_str(), 0);
      }
    }
    // Fails on a directory that is not empty, so one with subdirectories stays. It comes before
    // the close, so the lock is held until the name is gone; a run waiting for that lock in
    // MakePrivateDir then sees a link count of 0.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    close(dir);
  }
  close(parent);
}

}  // namespace

ShortString MakePrivateDir(const ShortString& parent, const char* prefix) {
  std::string host = dos_internal::LogicalPath(parent);
  if (host.empty()) return {};
  dos_internal::PrepareUserDir(host);
  while (host.size() > 1 && host.back() == '/')
    host.pop_back();
  // Directories this process let go of are no longer held.
  for (auto it = HeldDirs().begin(); it != HeldDirs().end();) {
    struct stat st;
    // A link count of 0 means the directory has been removed, though its descriptor is still open.
    if (fstat(it->second, &st) != 0 || st.st_nlink == 0) {
      close(it->second);
      it = HeldDirs().erase(it);
    } else {
      ++it;
    }
  }
  RemoveStalePrivateDirs(host, prefix);
  for (int tries = 0; tries < 8; ++tries) {
    std::string tmpl = (host == "/" ? std::string() : host) + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) return {};
    const std::string made = buf.data();
    int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return DosPathOf(made);  // kept all the same, only not guarded
    // Another start may have taken it for a stale one before the lock: then made anew.
    struct stat st;
    // The lock may wait here for a cleaner that got in first. If the directory was removed
    // meanwhile, the loop makes another, and after eight losses the answer is empty.
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
      HeldDirs()[made] = fd;
      return DosPathOf(made);
    }
    close(fd);
  }
  return {};
}

ErrorCode FindFirst(const ShortString& pattern, std::uint8_t attrs, SearchRec& rec) {
  rec.found.reset();
  rec.next = 0;
  // Ends up just past the last separator. "C:\DATA\*.TXT" gives 8, so dir is "C:\DATA\" and mask
  // "*.TXT"; Copy counts from 1, hence slash + 1.
  int slash = 0;
  for (int i = 0; i < pattern.Length(); ++i)
    if (pattern[i] == '\\' || pattern[i] == '/' || (i == 1 && pattern[i] == ':')) slash = i + 1;
  ShortString dir = pattern.Copy(1, slash);
  ShortString mask = pattern.Copy(slash + 1, 255);
  if (mask.Empty()) mask = "*.*";
  std::string host = dos_internal::LogicalPath(dir.Empty() ? ShortString(".") : dir);
  if (host.empty()) return DosError = ErrorCode::PathNotFound;
  // In the program's directory the user's entries and the data directory's are listed
  // together; a name both have is the user's.
  std::vector<std::string> sides{host};
  if (std::string data = dos_internal::DataSideOf(host); !data.empty()) sides.push_back(data);
  auto found = std::make_shared<std::vector<SearchRec::Entry>>();
  std::vector<std::string> seen;
  bool opened = false;
  // "X:\" comes back as the drive's directory with a trailing slash; the root has no "..".
  std::string bare = host;
  while (bare.size() > 1 && bare.back() == '/')
    bare.pop_back();
  bool at_root = DriveRoot(static_cast<char>('A' + DriveOfText(dir) - 1)) == bare || bare == "/";
  for (const std::string& side : sides) {
    DIR* d = opendir(side.c_str());
    if (d == nullptr) continue;
    opened = true;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      bool dot = n == "." || n == "..";
      if (dot && at_root) continue;
      std::string full = side + (side.back() == '/' ? "" : "/") + n;
      struct stat st;
      // stat follows links, so a link is listed as what it points to and a dangling one is left
      // out.
      if (stat(full.c_str(), &st) != 0) continue;
      std::uint8_t a = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
      if (!dot && n[0] == '.') a |= faHidden;
      if (!S_ISDIR(st.st_mode) && access(full.c_str(), W_OK) != 0) a |= faReadOnly;
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) a |= faSysFile;
      // Hidden, system and directory entries come only when the mask asks for them.
      if ((a & (faHidden | faSysFile | faDirectory)) & ~attrs) continue;
      ShortString name = ShortString::FromUtf8(n);
      if (!dot && !MatchesPattern(name, mask)) continue;
      if (dot && !(MatchesPattern(name, mask) || mask == ShortString("*.*") || mask == ShortString("*")))
        continue;
      // DOS sizes have 32 bits, so a file of 5 GiB is listed as 0xFFFFFFFF instead of wrapping
      // round.
      std::uint32_t size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
      found->push_back({a, PackDosTime(st.st_mtime), S_ISDIR(st.st_mode) ? 0u : size, name});
      seen.push_back(n);
    }
    closedir(d);
  }
  // One side that opens is enough. A directory without matches is not a path error: FindNext then
  // answers NoMoreFiles.
  if (!opened) return DosError = ErrorCode::PathNotFound;
  // readdir promises no order; sorting by name also merges the entries of both sides.
  std::sort(found->begin(), found->end(),
            [](const SearchRec::Entry& x, const SearchRec::Entry& y) { return x.name < y.name; });
  rec.found = found;
  return FindNext(rec);
}

ErrorCode FindNext(SearchRec& rec) {
  // At the end the snapshot is released, so further calls keep answering NoMoreFiles. The other
  // fields of rec keep the last entry's values.
  if (!rec.found || rec.next >= rec.found->size()) {
    rec.found.reset();
    return DosError = ErrorCode::NoMoreFiles;
  }
  const SearchRec::Entry& e = (*rec.found)[rec.next++];
  rec.attr = e.attr;
  rec.time = e.time;
  rec.size = e.size;
  rec.name = e.name;
  return DosError = ErrorCode::Ok;
}

std::int64_t DiskFree(int drive) {
  if (drive == 0) drive = dos_internal::CurrentDrive();
  if (drive < 1 || drive > 26) return -1;
  std::string dir = DriveRoot(static_cast<char>('A' + drive - 1));
  if (dir.empty()) return -1;
  struct statvfs sv;
  if (statvfs(dir.c_str(), &sv) != 0) return -1;
  // f_bavail counts blocks open to ordinary users, in units of f_frsize. Both are widened before
  // multiplying so that large disks do not overflow.
  return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
}

ShortString GetEnv(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable gives an empty string, so callers cannot tell it from one set to nothing.
  return v ? ShortString::FromUtf8(v) : ShortString();
}

void SetCommandLine(int argc, const char* const* argv) {
  // Clearing first lets a second call replace the list instead of adding to it.
  params.clear();
  for (int i = 1; i < argc; ++i)
    params.emplace_back(argv[i]);
}

int ParamCount() {
  return static_cast<int>(params.size());
}

ShortString ParamStr(int i) {
  // Parameter 0 comes from ProgramPath, not from argv, and ParamCount does not count it.
  if (i == 0) return ProgramPath();
  if (i < 1 || i > ParamCount()) return {};
  return ShortString::FromUtf8(params[static_cast<std::size_t>(i - 1)]);
}

std::uint32_t PackDosTime(long long unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The year has seven bits counted from 1980, so it is held to 1980 through 2107; month, day and
  // time are not changed by that.
  int y = tm.tm_year + 1900 - 1980;
  if (y < 0) y = 0;
  if (y > 127) y = 127;
  std::uint32_t date = static_cast<std::uint32_t>((y << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // Seconds are halved to fit five bits, so odd ones round down. Local time 2024-03-05 14:30:10
  // gives date 0x5865 and time 0x73C5, together 0x586573C5. With the date in the high half, plain
  // integer comparison orders values by time.
  std::uint32_t time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | time;
}

}  // namespace platform
