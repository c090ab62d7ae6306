#pragma once
// A program run as a whole process by the benches that time processes: started straight from
// the bench (no shell), its input nothing, its output to a file or nowhere, its errors nowhere.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct SpawnOptions {
  std::string out = "/dev/null";  // where its standard output goes
  std::string dir;                // the directory it runs in; empty: this process's
  // The environment: this process's, without the variables named here (a name ending in "_"
  // drops every variable it begins) and with these NAME=value added.
  std::vector<std::string> drop, add;
};

// Runs args[0] with args; true when it exited with 0.
inline bool Spawn(const std::vector<std::string>& args, const SpawnOptions& o = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool dropped = false;
    for (const std::string& d : o.drop) {
      const bool prefix = !d.empty() && d.back() == '_';
      dropped = dropped || (prefix ? std::strncmp(*e, d.c_str(), d.size()) == 0
                                   : std::strncmp(*e, (d + "=").c_str(), d.size() + 1) == 0);
    }
    if (!dropped) env.emplace_back(*e);
  }
  env.insert(env.end(), o.add.begin(), o.add.end());
  std::vector<char*> envp, argv;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (std::string& x : a)
    argv.push_back(x.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!o.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
