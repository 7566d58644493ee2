#include "platform/warning.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/debugger.h"

namespace platform {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

WarningSink& Sink() {
  static WarningSink sink;
  return sink;
}

WarningSink& Log() {
  static WarningSink log;
  return log;
}

void WriteLine(std::string_view text) {
  std::string line = "warning: ";
  line.append(text);
  line.push_back('\n');
  std::fputs(line.c_str(), stderr);
}

// False the second time the same text is asked about.
bool FirstTime(std::string_view text) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> said;
  std::lock_guard<std::mutex> lock(mutex);
  return said.emplace(text).second;
}

// The sink and the log, taken under the lock; they run outside it, so that
// they may warn again or install another sink.
std::pair<WarningSink, WarningSink> Destinations() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return {Sink(), Log()};
}

}  // namespace

void Warn(std::string_view text) {
  const auto [sink, log] = Destinations();
  if (sink) return sink(text);
  // The log copies its warnings to stderr when a developer asks for it.
  if (log) return log(text);
  WriteLine(text);
}

void WarnPlayer(std::string_view text) {
  const auto [sink, log] = Destinations();
  if (sink) return sink(text);
  if (log) {
    log(text);
    if (DebugOutputOnStderr()) return;  // the log copied it
  }
  if (FirstTime(text)) WriteLine(text);
}

WarningSink SetWarningSink(WarningSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return std::exchange(Sink(), std::move(sink));
}

void SetWarningLog(WarningSink log) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Log() = std::move(log);
}

}  // namespace platform
