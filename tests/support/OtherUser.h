#pragma once
// A second user of the machine, for tests of what another user can do to a run: made with
// useradd under a name of its own (unique to the test process), removed with userdel when the
// object goes. Only root can make one (CI runs as root); elsewhere Ok() is false and Why()
// says why, for the test's skip.
//
//   e2e::OtherUser mallory;
//   if (!mallory.Ok()) GTEST_SKIP() << mallory.Why();
//   ASSERT_EQ(mallory.Sh("mkfifo '" + (dir / "plotix.dem").string() + "'"), 0);
#include <sys/types.h>

#include <string>

namespace e2e {

class OtherUser {
 public:
  OtherUser();
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }

  // Runs a shell command as this user (no supplementary groups, umask 022); its exit status,
  // -1 when it could not be run or was killed.
  int Sh(const std::string& command) const;
  // Starts a shell command as this user in a process group of its own; the pid (-1 on
  // failure). Stop ends the group and reaps it.
  pid_t Start(const std::string& command) const;
  static void Stop(pid_t pid);

 private:
  bool ok_ = false;
  std::string why_;
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace e2e
