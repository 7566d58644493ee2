/*
 * Detects an attached tracer from the kernel's status text of this process and routes developer
 * text accordingly. OutputDebugText hands the text to the registered log, then decides whether
 * stderr gets it too. The log function is shared between threads and is read and replaced under
 * one mutex.
 */
#include "platform/debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

int TracerPidFromStatus(std::string_view status) {
  constexpr std::string_view key = "TracerPid:";
  std::size_t at = 0;
  while (at < status.size()) {
    std::size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(at, end - at);
    if (line.substr(0, key.size()) == key) {
      int pid = 0;
      for (char c : line.substr(key.size())) {
        if (c == ' ' || c == '\t') continue;
        if (c < '0' || c > '9') break;
        // Tested before the multiplication, so the largest value formed is 100000000 * 10 + 9 =
        // 1000000009, which fits an int.
        if (pid > 100000000) return 0;  // not a pid
        pid = pid * 10 + (c - '0');
      }
      return pid;
    }
    at = end + 1;
  }
  return 0;
}

bool IsDebuggerPresent() {
  // Plain read(2): this is also asked from crash paths.
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > (1 << 16)) break;
  }
  ::close(fd);
  return TracerPidFromStatus(text) != 0;
}

bool DebugOutputOnStderr() {
  const char* asked = std::getenv("VELMORA_DEBUG_OUTPUT");
  if (asked != nullptr && *asked != '\0' && std::string_view(asked) != "0") return true;
  return IsDebuggerPresent();
}

namespace {

// Created on first use, so text written during static initialisation finds it ready.
std::mutex& DebugTextMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& DebugTextLog() {
  static std::function<void(std::string_view)> log;
  return log;
}

}  // namespace

void OutputDebugText(std::string_view text) {
  std::function<void(std::string_view)> log;
  {
    std::lock_guard<std::mutex> lock(DebugTextMutex());
    // Copied under the lock and called after its release, so a log that itself calls
    // OutputDebugText or SetDebugTextLog does not deadlock. A log just replaced may still be
    // called.
    log = DebugTextLog();
  }
  if (log) log(text);
  if (log && !DebugOutputOnStderr()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void SetDebugTextLog(std::function<void(std::string_view text)> log) {
  std::lock_guard<std::mutex> lock(DebugTextMutex());
  DebugTextLog() = std::move(log);
}

}  // namespace platform
