/*
 * Makes a throwaway system account and runs shell commands under it. The constructor either
 * completes and sets ok_ or leaves the reason in why_, after which Sh and Start answer -1. Both
 * fork, and the child sheds root in Become before the shell starts.
 */
#include "support/OtherUser.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace e2e {

namespace {

std::atomic<int> g_made{0};

// The child's side: drop to the user, run the command.
[[noreturn]] void Become(uid_t uid, gid_t gid, const std::string& command) {
  umask(022);
  // The order matters: once setuid has given up root, the group calls would be refused. A failed
  // step exits with 126 instead of running the command as root.
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
  execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

int Status(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

OtherUser::OtherUser() {
  if (geteuid() != 0) {
    why_ = "a second user can only be made as root (CI runs as root)";
    return;
  }
  if (access("/usr/sbin/useradd", X_OK) != 0 || access("/usr/sbin/userdel", X_OK) != 0) {
    why_ = "useradd and userdel are not installed: no second user";
    return;
  }
  // The counter tells the users of one process apart: pid 812 makes pxt812u0, then pxt812u1.
  name_ = "pxt" + std::to_string(getpid()) + "u" + std::to_string(g_made++);
  const std::string add = "/usr/sbin/useradd -M -N -d /nonexistent -s /usr/sbin/nologin '" + name_ + "' >/dev/null 2>&1";
  // Tests run side by side: useradd finds /etc/passwd locked now and then, so it is tried again.
  int tries = 0;
  while (std::system(add.c_str()) != 0 && ++tries < 30)
    usleep(100 * 1000);
  if (tries >= 30) {
    why_ = "useradd " + name_ + " failed: no second user";
    // The empty name tells the destructor that there is no account to remove; a failed lookup
    // further down keeps the name, so that account is still deleted.
    name_.clear();
    return;
  }
  const passwd* pw = getpwnam(name_.c_str());
  if (pw == nullptr) {
    why_ = "the user " + name_ + " made by useradd is not found";
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  ok_ = true;
}

OtherUser::~OtherUser() {
  if (name_.empty()) return;
  // The tests end what they started as the user; -f removes it all the same.
  const std::string del = "/usr/sbin/userdel -f '" + name_ + "' >/dev/null 2>&1";
  for (int tries = 0; tries < 30 && std::system(del.c_str()) != 0; ++tries)
    usleep(100 * 1000);
}

int OtherUser::Sh(const std::string& command) const {
  if (!ok_) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) Become(uid_, gid_, command);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return Status(status);
}

pid_t OtherUser::Start(const std::string& command) const {
  if (!ok_) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setpgid(0, 0);
    Become(uid_, gid_, command);
  }
  // Set on both sides of the fork, so the group exists by the time the caller can pass the pid to
  // Stop.
  setpgid(pid, pid);
  return pid;
}

void OtherUser::Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace e2e
