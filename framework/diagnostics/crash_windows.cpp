#include "framework/diagnostics/crash_windows.h"

#include <cstdio>
#include <mutex>

namespace Quib {
namespace {

std::mutex& responder_lock() {
  static std::mutex lock;
  return lock;
}

CrashWindowResponder& responder() {
  static CrashWindowResponder current;
  return current;
}

const char* kind_name(CrashWindowKind kind) {
  switch (kind) {
    case CrashWindowKind::Report:
      return "report";
    case CrashWindowKind::Submit:
      return "submit";
    case CrashWindowKind::Progress:
      return "progress";
    case CrashWindowKind::ConnectionFailed:
      return "connection failed";
  }
  return "window";
}

}  // namespace

CrashWindowResponder SetCrashWindowResponder(CrashWindowResponder next) {
  std::lock_guard<std::mutex> guard(responder_lock());
  std::swap(responder(), next);
  return next;
}

CrashWindowAnswer ShowCrashWindow(const CrashWindowRequest& request) {
  CrashWindowResponder current;
  {
    std::lock_guard<std::mutex> guard(responder_lock());
    current = responder();
  }
  if (!current) {
    if (request.kind != CrashWindowKind::Progress)
      std::fprintf(stderr, "crash window (%s) closed: nobody to answer it\n",
                   kind_name(request.kind));
    return {};
  }
  CrashWindowAnswer answer = current(request);
  for (const CrashWindowButton& button : request.buttons) {
    if (button.label == answer.button) {
      if (!button.enabled) answer.button.clear();
      return answer;
    }
  }
  answer.button.clear();  // a label the window does not have
  return answer;
}

}  // namespace Quib
