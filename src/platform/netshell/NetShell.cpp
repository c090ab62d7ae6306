#include "platform/netshell/NetShell.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr const char* kInfoSignature = "plotix-netshell 1";
// Records (connection records, messages) and lock files: their owner writes them, everyone
// of the spool reads them.
constexpr unsigned kRecordMode = 0644;

// Connections held by shells of this process, by spool directory. On file systems where
// flock is carried out with POSIX record locks (NFS), a process never conflicts with its own
// locks and loses them when it closes any descriptor of the file: so the lock file of a
// connection held here is never opened again, and its number is never taken twice.
std::set<std::pair<std::string, int>>& OwnedHere() {
  static std::set<std::pair<std::string, int>> owned;
  return owned;
}

std::string Num3(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

bool Unhex(const std::string& hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return true;
}

// key=value lines; the first line is the signature.
struct Record {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string* Get(const char* key) const {
    for (auto& f : fields)
      if (f.first == key) return &f.second;
    return nullptr;
  }
  bool GetNum(const char* key, unsigned long long& v) const {
    const std::string* s = Get(key);
    if (!s || s->empty() || s->size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoull(s->c_str(), &end, 10);
    return errno == 0 && *end == 0;
  }
  bool GetText(const char* key, ShortString& out) const {
    const std::string* s = Get(key);
    std::string bytes;
    if (!s || !Unhex(*s, bytes)) return false;
    out = ShortString::FromBytes(bytes);
    return true;
  }
};

// Directories of the spool are opened without following a link, one name at a time from
// the spool itself, and everything in them is reached through that descriptor: a link
// planted as a directory (msg/001 -> /home/ann) is never listed, and nothing outside the
// spool is ever read or removed.
int OpenDir(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
int OpenDirAt(int parent, const std::string& name) {
  return parent < 0 ? -1 : ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return fd >= 0; }
};

// Reads a small record file in dir; false when it is missing, too big, not a regular file
// (a FIFO is never waited on) or not a record.
bool ReadRecordAt(int dir, const std::string& name, Record& rec, uid_t* owner = nullptr) {
  if (dir < 0) return false;
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (owner) *owner = st.st_uid;
  std::string data;
  char buf[1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > 8192) break;
  }
  ::close(fd);
  if (data.size() > 8192) return false;
  std::size_t pos = 0;
  bool first = true;
  rec.fields.clear();
  while (pos < data.size()) {
    std::size_t eol = data.find('\n', pos);
    if (eol == std::string::npos) return false;  // a record always ends with a line end
    std::string line = data.substr(pos, eol - pos);
    pos = eol + 1;
    if (first) {
      if (line != kInfoSignature) return false;
      first = false;
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    rec.fields.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return !first;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes data under a temporary name in dir and renames it to final_name: a reader sees the
// old file or the new one, never a part of it. In a sticky directory the rename fails over
// another user's file: only its owner replaces a record.
bool WriteAtomicAt(int dir, const std::string& final_name, const std::string& data, std::uint32_t& counter) {
  if (dir < 0) return false;
  char tmp[96];
  std::snprintf(tmp, sizeof tmp, ".tmp.%ld.%u", static_cast<long>(::getpid()), ++counter);
  int fd = ::openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, kRecordMode);
  bool ok = WriteAll(fd, data);
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::renameat(dir, tmp, dir, final_name.c_str()) == 0;
  if (!ok) ::unlinkat(dir, tmp, 0);
  return ok;
}

// A directory of the spool: made when missing, refused when it is a link or no directory.
bool EnsureDir(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), 0700) == 0) {
    ::chmod(path.c_str(), mode);
    return true;
  }
  struct stat st;
  return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a directory of the spool may not be trusted, empty when it may: only its owner may
// remove or rename what is in it (it is sticky, or nobody else may write in it), and its owner
// is the spool's owner or this user. A conn/ or msg/ someone else made 0777 would let them
// move a queue aside and read it, or remove a running user's record.
std::string TrustedDirProblem(int fd, uid_t spool_owner) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return "cannot be opened";
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  if (st.st_uid != spool_owner && st.st_uid != ::geteuid())
    return "belongs to another user (uid " + std::to_string(st.st_uid) + ") than the spool's owner or you";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
    // Our own: made safe here. Anyone else's stays refused.
    if (st.st_uid == ::geteuid() && ::fchmod(fd, (st.st_mode & 07777) | S_ISVTX) == 0) return {};
    return "may be written by others and is not sticky (chmod +t)";
  }
  return {};
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string acc;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    acc = path.substr(0, slash);
    if (!acc.empty() && ::mkdir(acc.c_str(), 0777) != 0 && errno != EEXIST) return false;
    pos = slash + 1;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names of the messages in the queue directory dir, oldest first.
std::vector<std::string> QueueFiles(int dir) {
  std::vector<std::string> names;
  if (dir < 0) return names;
  int copy = ::dup(dir);
  if (copy < 0) return names;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return names;
  }
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n[0] != '.' && n.compare(n.size() - 4, 4, ".msg") == 0) names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string HostName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "?";
  std::string h = buf;
  for (char& c : h)
    if (c == '\n' || c == '=') c = '_';
  return h;
}

// A bindery object ID for a login name: the same user has the same ID on every connection.
std::uint32_t ObjectIdOf(const ShortString& login) {
  if (login.Empty()) return 0;
  std::uint32_t h = 2166136261u;
  for (int i = 0; i < login.Length(); ++i) {
    std::uint8_t c = login[i];
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
    h = (h ^ c) * 16777619u;
  }
  return h == 0 ? 1 : h;
}

void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::uint16_t BufferLength(const std::uint8_t* buf) {
  return static_cast<std::uint16_t>(buf[0] | buf[1] << 8);
}

}  // namespace

std::unique_ptr<NetShell> NetShell::Attach(const std::string& spool_dir, const ShortString& login,
                                           std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<NetShell> {
    if (error) *error = why;
    return nullptr;
  };
  if (!MakeDirs(spool_dir)) return fail("cannot use the spool directory " + spool_dir);
  char* real = ::realpath(spool_dir.c_str(), nullptr);
  if (!real) return fail("cannot use the spool directory " + spool_dir);
  std::unique_ptr<NetShell> shell(new NetShell);
  shell->dir_ = real;
  std::free(real);
  struct stat st;
  if (::stat(shell->dir_.c_str(), &st) != 0) return fail("cannot use the spool directory " + spool_dir);
  // The shell's directories take the spool's bits. A spool others may write in (a group's,
  // or everyone's like /tmp) gives them the sticky bit too: anyone may add a message or a
  // record, only its owner may remove or replace it.
  const bool shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  shell->dir_mode_ = (st.st_mode & 02777) | (shared || (st.st_mode & S_ISVTX) ? S_ISVTX : 0u);
  const std::string conn_dir = shell->dir_ + "/conn";
  const std::string msg_dir = shell->dir_ + "/msg";
  if (!EnsureDir(conn_dir, shell->dir_mode_) || !EnsureDir(msg_dir, shell->dir_mode_))
    return fail("cannot create the shell's directories in " + shell->dir_);
  Fd conn_fd(OpenDir(conn_dir));
  Fd msg_fd(OpenDir(msg_dir));
  if (!conn_fd.ok() || !msg_fd.ok()) return fail("cannot create the shell's directories in " + shell->dir_);
  shell->spool_owner_ = st.st_uid;
  for (const auto& [fd, path] : {std::pair{conn_fd.fd, conn_dir}, std::pair{msg_fd.fd, msg_dir}})
    if (std::string why = TrustedDirProblem(fd, st.st_uid); !why.empty())
      return fail("the spool folder " + path + " " + why);

  auto& owned = OwnedHere();
  for (int n = 1; n <= kNetMaxConnections; ++n) {
    if (owned.count({shell->dir_, n})) continue;
    const std::string lock_name = Num3(n) + ".lock";
    int fd = ::openat(conn_fd.fd, lock_name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                      kRecordMode);
    if (fd < 0) continue;
    struct stat lst;
    if (::fstat(fd, &lst) != 0 || !S_ISREG(lst.st_mode)) {  // a FIFO or a device planted
      ::close(fd);
      continue;
    }
    ::fchmod(fd, kRecordMode);  // the umask may have cut the bits; fails harmlessly when not ours
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    // The connection's queue must be a directory of this user: a link or a file in its place
    // is removed when we may, and another user's queue (left by an earlier user of the number)
    // cannot be ours; the next number is tried then.
    const std::string q = Num3(n);
    int qfd = OpenDirAt(msg_fd.fd, q);
    if (qfd < 0 && errno != ENOENT) {
      ::unlinkat(msg_fd.fd, q.c_str(), 0);
      qfd = OpenDirAt(msg_fd.fd, q);
    }
    if (qfd < 0 && ::mkdirat(msg_fd.fd, q.c_str(), 0700) == 0) qfd = OpenDirAt(msg_fd.fd, q);
    struct stat qst;
    if (qfd < 0 || ::fstat(qfd, &qst) != 0 || qst.st_uid != ::geteuid() || ::fchmod(qfd, shell->dir_mode_) != 0) {
      if (qfd >= 0) ::close(qfd);
      ::close(fd);
      continue;
    }
    ::close(qfd);
    shell->connection_ = n;
    shell->lock_fd_ = fd;
    shell->ClearQueue();
    if (shell->WriteInfo()) break;
    // Another user's record of this number stays theirs (sticky conn/): try the next.
    shell->connection_ = 0;
    shell->lock_fd_ = -1;
    ::close(fd);
  }
  if (shell->connection_ == 0) return fail("no free connection in " + shell->dir_);
  owned.insert({shell->dir_, shell->connection_});

  std::random_device rd;
  shell->session_ = (std::uint64_t{rd()} << 32 ^ rd()) ^ static_cast<std::uint64_t>(::getpid());
  if (shell->session_ == 0) shell->session_ = 1;
  shell->login_ = login.Copy(1, kNetMaxObjectName);
  shell->object_id_ = ObjectIdOf(shell->login_);
  shell->login_time_ = std::time(nullptr);
  shell->mode_ = 0;
  if (!shell->WriteInfo()) return fail("cannot write the connection record in " + shell->dir_);
  return shell;
}

int NetShell::OpenSpoolDir(const char* name) const {
  int fd = OpenDir(dir_ + "/" + name);
  if (fd >= 0 && !TrustedDirProblem(fd, spool_owner_).empty()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

NetShell::~NetShell() {
  if (connection_ == 0) return;
  Fd conn(OpenSpoolDir("conn"));
  if (conn.ok()) ::unlinkat(conn.fd, (Num3(connection_) + ".info").c_str(), 0);
  ClearQueue();
  OwnedHere().erase({dir_, connection_});
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing drops the lock
}

void NetShell::ClearQueue() {
  Fd msg(OpenSpoolDir("msg"));
  Fd q(OpenDirAt(msg.fd, Num3(connection_)));
  for (const std::string& n : QueueFiles(q.fd))
    ::unlinkat(q.fd, n.c_str(), 0);
}

bool NetShell::WriteInfo() {
  std::string data = kInfoSignature;
  data += "\nconn=" + std::to_string(connection_);
  data += "\nname=" + Hex(login_.View());
  data += "\ntype=" + std::to_string(login_.Empty() ? 0 : kNetObjectUser);
  data += "\nid=" + std::to_string(object_id_);
  data += "\ntime=" + std::to_string(static_cast<long long>(login_time_));
  data += "\nmode=" + std::to_string(mode_);
  data += "\nsession=" + std::to_string(session_);
  data += "\npid=" + std::to_string(static_cast<long>(::getpid()));
  data += "\nhost=" + HostName() + "\n";
  Fd conn(OpenSpoolDir("conn"));
  return WriteAtomicAt(conn.fd, Num3(connection_) + ".info", data, counter_);
}

NetConnectionInfo NetShell::Info(int connection) const {
  NetConnectionInfo info;
  if (connection < 1 || connection > kNetMaxConnections) return info;
  Fd conn_dir(OpenSpoolDir("conn"));
  if (!conn_dir.ok()) return info;
  if (!OwnedHere().count({dir_, connection})) {
    // Alive only while someone holds the lock: a shared lock is refused then.
    const std::string lock_name = Num3(connection) + ".lock";
    int fd = ::openat(conn_dir.fd, lock_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return info;
    struct stat st;
    bool alive = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                 errno == EWOULDBLOCK;
    ::close(fd);  // also drops the shared lock when we got it
    if (!alive) return info;
  }
  Record rec;
  uid_t owner = 0;
  if (!ReadRecordAt(conn_dir.fd, Num3(connection) + ".info", rec, &owner)) return info;
  unsigned long long conn = 0, type = 0, id = 0, time = 0, mode = 0, session = 0;
  ShortString name;
  if (!rec.GetNum("conn", conn) || conn != static_cast<unsigned>(connection) || !rec.GetText("name", name) ||
      !rec.GetNum("type", type) || !rec.GetNum("id", id) || !rec.GetNum("time", time) ||
      !rec.GetNum("mode", mode) || !rec.GetNum("session", session))
    return info;
  info.in_use = true;
  info.name = name.Copy(1, kNetMaxObjectName);
  info.object_type = static_cast<std::uint16_t>(type);
  info.object_id = static_cast<std::uint32_t>(id);
  info.login_time = static_cast<std::time_t>(time);
  info.broadcast_mode = static_cast<std::uint8_t>(mode > 3 ? 0 : mode);
  info.session = session;
  info.owner_uid = owner;
  return info;
}

void NetShell::SetMode(std::uint8_t mode) {
  if (mode > 3 || mode == mode_) return;
  mode_ = mode;
  WriteInfo();
}

std::uint8_t NetShell::Send(int connection, const ShortString& text) {
  NetConnectionInfo to = Info(connection);
  if (!to.in_use) return kNetNoConnection;
  if (to.broadcast_mode == 1 || to.broadcast_mode == 2) return kNetRefused;
  Fd msg(OpenSpoolDir("msg"));
  Fd q(OpenDirAt(msg.fd, Num3(connection)));
  if (!q.ok()) return kNetFailure;
  // Only into the queue of the user whose record names the connection: a queue someone else
  // put in its place would be read by them.
  struct stat qst;
  if (::fstat(q.fd, &qst) != 0 || qst.st_uid != to.owner_uid) return kNetFailure;
  // Senders count and add under the queue's lock, so that the limit holds for any number of
  // them at once (the reader only takes messages away).
  if (::flock(q.fd, LOCK_EX) != 0) return kNetFailure;
  if (static_cast<int>(QueueFiles(q.fd).size()) >= kNetMaxQueued) return kNetQueueFull;
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long long ns = static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull + ts.tv_nsec;
  std::string data = kInfoSignature;
  data += "\nto=" + std::to_string(to.session);
  data += "\nfrom=" + std::to_string(connection_);
  data += "\nname=" + Hex(login_.View());
  data += "\ntime=" + std::to_string(static_cast<long long>(ts.tv_sec));
  data += "\ntext=" + Hex(text.Copy(1, kNetMaxMessage).View()) + "\n";
  // Sorted by name is sorted by sending time; the rest makes the name unique.
  char name[96];
  std::snprintf(name, sizeof name, "%020llu-%03d-%08x-%08x.msg", ns, connection_,
                static_cast<unsigned>(session_), ++counter_);
  return WriteAtomicAt(q.fd, name, data, counter_) ? kNetOk : kNetFailure;  // closing q unlocks
}

bool NetShell::Fetch(ShortString& text, NetMessageSender& sender) {
  text = ShortString();
  sender = NetMessageSender();
  last_sender_ = NetMessageSender();
  Fd msg(OpenSpoolDir("msg"));
  Fd q(OpenDirAt(msg.fd, Num3(connection_)));
  for (const std::string& n : QueueFiles(q.fd)) {
    Record rec;
    bool read = ReadRecordAt(q.fd, n, rec);
    // Whoever unlinks it has it (there is one reader per queue, but be sure).
    if (::unlinkat(q.fd, n.c_str(), 0) != 0 || !read) continue;
    unsigned long long to = 0, from = 0, time = 0;
    ShortString name, body;
    if (!rec.GetNum("to", to) || to != session_ || !rec.GetNum("from", from) || from < 1 ||
        from > kNetMaxConnections || !rec.GetText("name", name) || !rec.GetNum("time", time) ||
        !rec.GetText("text", body))
      continue;  // addressed to an earlier user of this connection, or not a message
    text = body.Copy(1, kNetMaxMessage);
    sender.connection = static_cast<int>(from);
    sender.name = name.Copy(1, kNetMaxObjectName);
    sender.sent = static_cast<std::time_t>(time);
    last_sender_ = sender;
    return true;
  }
  return false;
}

void NetShell::Intr21(Registers& r) {
  if (r.ax == 0xEA01) {
    // Shell version; ES:DI receives the workstation's environment strings.
    r.bx = static_cast<std::uint16_t>(kNetShellMajor << 8 | kNetShellMinor);
    r.cx = 0;  // revision
    if (r.es_di) {
      static const char env[] = "MS-DOS\0V6.22\0IBM_PC\0IBM\0";
      std::memset(r.es_di, 0, 46);
      std::memcpy(r.es_di, env, sizeof env);
    }
    return;
  }
  switch (r.AH()) {
    case 0xDE:  // broadcast mode: DL 0..3 sets it, 4 asks; AL answers the mode
      if (r.DL() <= 3) SetMode(r.DL());
      if (r.DL() <= 4) r.SetAL(mode_);
      return;
    case 0xDC:  // connection number
      r.SetAL(static_cast<std::uint8_t>(connection_));
      return;
    case 0xE3: {  // bindery and connection services; only 16h, connection information
      if (!r.ds_si || !r.es_di) return;
      std::uint16_t req_len = BufferLength(r.ds_si);
      if (req_len < 2 || r.ds_si[2] != 0x16) {
        r.SetAL(kNetFailure);
        return;
      }
      std::uint8_t reply[62] = {};
      int conn = r.ds_si[3];
      if (conn < 1 || conn > kNetMaxConnections) {
        r.SetAL(kNetNoConnection);
        return;
      }
      NetConnectionInfo info = Info(conn);  // an empty slot answers object ID 0, no name
      if (info.in_use && !info.name.Empty()) {
        PutBE32(reply, info.object_id);
        reply[4] = static_cast<std::uint8_t>(info.object_type >> 8);
        reply[5] = static_cast<std::uint8_t>(info.object_type);
        std::memcpy(reply + 6, info.name.Data(), static_cast<std::size_t>(info.name.Length()));
        std::tm tm{};
        ::localtime_r(&info.login_time, &tm);
        std::uint8_t* t = reply + 54;
        t[0] = static_cast<std::uint8_t>(tm.tm_year % 100);
        t[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
        t[2] = static_cast<std::uint8_t>(tm.tm_mday);
        t[3] = static_cast<std::uint8_t>(tm.tm_hour);
        t[4] = static_cast<std::uint8_t>(tm.tm_min);
        t[5] = static_cast<std::uint8_t>(tm.tm_sec);
        t[6] = static_cast<std::uint8_t>(tm.tm_wday);
      }
      std::size_t room = std::min<std::size_t>(BufferLength(r.es_di), sizeof reply);
      std::memcpy(r.es_di + 2, reply, room);
      r.SetAL(kNetOk);
      return;
    }
    case 0xE1: {  // message services
      if (!r.ds_si || !r.es_di) return;
      std::uint16_t req_len = BufferLength(r.ds_si);
      const std::uint8_t* req = r.ds_si + 2;
      std::uint16_t reply_len = BufferLength(r.es_di);
      std::uint8_t* reply = r.es_di + 2;
      if (req_len < 1) {
        r.SetAL(kNetFailure);
        return;
      }
      if (req[0] == 0x00) {  // send: count, connections, text length, text
        if (req_len < 2) {
          r.SetAL(kNetFailure);
          return;
        }
        int count = req[1];
        if (req_len < 2 + count + 1 || reply_len < 1 + count) {
          r.SetAL(kNetFailure);
          return;
        }
        int text_len = std::min<int>(req[2 + count], req_len - (3 + count));
        ShortString text = ShortString::FromBytes(req + 3 + count, static_cast<std::size_t>(text_len));
        reply[0] = static_cast<std::uint8_t>(count);
        for (int i = 0; i < count; ++i)
          reply[1 + i] = Send(req[2 + i], text);
        r.SetAL(kNetOk);
        return;
      }
      if (req[0] == 0x01) {  // fetch: length byte and text
        if (reply_len < 1) {
          r.SetAL(kNetFailure);
          return;
        }
        ShortString text;
        NetMessageSender sender;
        Fetch(text, sender);
        int n = std::min<int>(text.Length(), reply_len - 1);
        reply[0] = static_cast<std::uint8_t>(n);
        std::memcpy(reply + 1, text.Data(), static_cast<std::size_t>(n));
        r.SetAL(kNetOk);
        return;
      }
      r.SetAL(kNetFailure);
      return;
    }
    default:
      return;
  }
}

// ---- the workstation's shell ----

namespace {
std::unique_ptr<NetShell>& LoadedShell() {
  static std::unique_ptr<NetShell> shell;
  return shell;
}
NetShell* g_current = nullptr;
bool g_started = false;
}  // namespace

void NetShellStart() {
  if (g_started) return;
  g_started = true;
  const char* dir = std::getenv("PLOTIX_NETSHELL");
  if (!dir || !*dir) return;
  const char* login = std::getenv("PLOTIX_LOGIN");
  std::string error;
  LoadedShell() = NetShell::Attach(dir, ShortString::FromUtf8(login ? login : ""), &error);
  if (!LoadedShell()) {
    std::fprintf(stderr, "netshell: %s; running without the network shell\n", error.c_str());
    return;
  }
  g_current = LoadedShell().get();
  static bool at_exit = false;
  if (!at_exit) std::atexit(NetShellStop);
  at_exit = true;
}

void NetShellStop() {
  if (g_current == LoadedShell().get()) g_current = nullptr;
  LoadedShell().reset();
  g_started = false;
}

NetShell* CurrentNetShell() {
  return g_current;
}

NetShell* SetCurrentNetShell(NetShell* shell) {
  return std::exchange(g_current, shell);
}

void NetShellIntr(Registers& r) {
  if (g_current) g_current->Intr21(r);
}

}  // namespace platform
