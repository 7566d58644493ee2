#include "platform/testing/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::test_support {

XvfbDisplay::XvfbDisplay() {
  const char* existing = std::getenv("DISPLAY");
  if (existing != nullptr && *existing != '\0' && std::getenv("VELMORA_OWN_XVFB") == nullptr) {
    display_ = existing;
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    reason_ = "no pipe for Xvfb";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    // Xvfb writes the display number it took to this descriptor once it accepts clients.
    const int fd = ::dup(fds[1]);
    const std::string number = std::to_string(fd);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    reason_ = "Xvfb cannot be started";
    return;
  }
  std::string number;
  pollfd waiting{fds[0], POLLIN, 0};
  char c;
  // At most ten seconds for the server to come up.
  while (::poll(&waiting, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    reason_ = "Xvfb did not start (is it installed?)";
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  if (existing != nullptr) old_ = existing;
  hadOld_ = existing != nullptr;
  changed_ = true;
  display_ = ":" + number;
  ::setenv("DISPLAY", display_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (changed_) {
    if (hadOld_)
      ::setenv("DISPLAY", old_.c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

int XvfbDisplay::Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::test_support
