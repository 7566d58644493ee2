#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace platform {

namespace {

std::mutex gOpenerLock;
ShellOpener gOpener;

bool OpenWithSystem(const std::string& target) {
  // The shell starts the opener in the background and ends at once, so the
  // opener is nobody's child to wait for; the target is a parameter, never
  // part of the script.
  static const char kScript[] =
      "command -v xdg-open >/dev/null 2>&1 || exit 127\n"
      "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &\n";
  const char* argv[] = {"sh", "-c", kScript, "sh", target.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ShellOpener SetShellOpener(ShellOpener opener) {
  std::lock_guard<std::mutex> lock(gOpenerLock);
  ShellOpener previous = std::move(gOpener);
  gOpener = std::move(opener);
  return previous;
}

bool ShellOpen(const std::string& target) {
  if (target.empty() || target[0] == '-') return false;
  if (target.find('\0') != std::string::npos) return false;
  ShellOpener opener;
  {
    std::lock_guard<std::mutex> lock(gOpenerLock);
    opener = gOpener;
  }
  if (opener) return opener(target);
  return OpenWithSystem(target);
}

}  // namespace platform
