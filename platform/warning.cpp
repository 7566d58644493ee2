#include "platform/warning.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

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

}  // namespace

void Warn(std::string_view text) {
  WarningSink sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  // The sink runs outside the lock so that it may warn again or install another sink.
  if (sink) {
    sink(text);
  } else {
    std::string line = "warning: ";
    line.append(text);
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
  }
}

WarningSink SetWarningSink(WarningSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return std::exchange(Sink(), std::move(sink));
}

}  // namespace platform
