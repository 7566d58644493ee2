#include "platform/testing/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace platform::test_support {

XvfbDisplay::XvfbDisplay(std::string screen) : screen_(std::move(screen)) {
  const char* existing = std::getenv("DISPLAY");
  const bool hasExisting = existing != nullptr && *existing != '\0';
  const char* watch = std::getenv("VELMORA_TEST_DISPLAY");
  if (hasExisting && watch != nullptr && *watch != '\0' && *watch != '0') {
    display_ = existing;
    return;
  }
  Start();
  if (display_.empty() && hasExisting) {
    // No Xvfb here: the display that is set will do.
    display_ = existing;
    reason_.clear();
    return;
  }
  if (display_.empty()) return;
  if (existing != nullptr) old_ = existing;
  hadOld_ = existing != nullptr;
  changed_ = true;
  ::setenv("DISPLAY", display_.c_str(), 1);
}

void XvfbDisplay::Start() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    reason_ = "no pipe for Xvfb";
    return;
  }
  // Xvfb writes the display number it took to this descriptor (one that
  // survives exec) once it accepts clients. Everything the child needs is
  // made before the fork: another thread may hold the allocator's lock.
  const int kept = ::fcntl(fds[1], F_DUPFD, 3);
  const std::string descriptor = std::to_string(kept);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = kept >= 0 ? ::fork() : -1;
  if (pid_ == 0) {
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", screen_.c_str(),
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (kept >= 0) ::close(kept);
  if (null >= 0) ::close(null);
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    reason_ = "Xvfb cannot be started";
    return;
  }
  std::string number;
  pollfd waiting{fds[0], POLLIN, 0};
  char c;
  // A loaded machine may take long to start the server; one that is not
  // installed closes the pipe at once.
  while (::poll(&waiting, 1, 120000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    reason_ = "Xvfb did not start (is it installed?)";
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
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
