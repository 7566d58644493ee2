/*
 * Starts a program with posix_spawn and polls it until it ends. A pid from SpawnProgram is to be
 * passed once to WaitForEnd, which collects the exit status through Eventually and kills the
 * program when time runs out.
 */
#include "platform/testing/spawned_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace platform::test_support {

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra, const std::vector<std::string>& drop,
                   const std::string& output) {
  // To replace an inherited variable, name it in `drop` as well; otherwise both entries are passed
  // on.
  std::vector<std::string> env = extra;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    // The "=" keeps a dropped "HOME" from also matching "HOMEPAGE=x".
    for (const std::string& name : drop) dropped = dropped || entry.rfind(name + "=", 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, since growing it could move the strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  std::vector<std::string> args = arguments;
  std::vector<char*> argv = {path.data()};
  for (std::string& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Duplicating the descriptor makes both streams share one file offset, so neither overwrites the
  // other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

bool Eventually(const std::function<bool()>& check, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One more check after the deadline, so even 0 seconds gets one.
  return check();
}

int WaitForEnd(pid_t pid, int seconds) {
  int status = 0;
  // With WNOHANG, waitpid answers 0 while the program still runs.
  const bool ended = Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!ended) {
    kill(pid, SIGKILL);
    // Collects the killed program so that no zombie stays behind.
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace platform::test_support
