#include "framework/util/damaged_data_file.h"

#include <algorithm>
#include <mutex>

#include "platform/warning.h"

namespace Quib {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::string& First() {
  static std::string first;
  return first;
}

}  // namespace

void TellDamagedDataFile(const std::string& path, const std::string& kind) {
  std::string shown = path;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  platform::Warn("data file \"" + shown + "\" is damaged: it does not read as a " + kind);
  std::lock_guard<std::mutex> hold(Lock());
  if (First().empty()) First() = shown;
}

std::string TakeDamagedDataFile() {
  std::lock_guard<std::mutex> hold(Lock());
  std::string first;
  first.swap(First());
  return first;
}

}  // namespace Quib
