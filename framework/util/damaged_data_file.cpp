/*
 * Keeps one record of damaged files behind a mutex: TellDamagedDataFile warns and adds to it, and
 * TakeDamagedData hands it over and leaves it blank.
 */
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

DamagedData& Told() {
  static DamagedData told;
  return told;
}

}  // namespace

void TellDamagedDataFile(const std::string& path, const std::string& kind, bool world_data) {
  std::string shown = path;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  platform::Warn("data file \"" + shown + "\" is damaged: it does not read as a " + kind);
  std::lock_guard<std::mutex> hold(Lock());
  // Later files keep the first path but can still turn world_data on.
  if (Told().path.empty()) Told().path = shown;
  Told().world_data = Told().world_data || world_data;
}

DamagedData TakeDamagedData() {
  std::lock_guard<std::mutex> hold(Lock());
  DamagedData taken;
  // The swap empties the record, so the next file told counts as first again.
  std::swap(taken, Told());
  return taken;
}

std::string TakeDamagedDataFile() { return TakeDamagedData().path; }

bool DamagedDataFileTold() {
  std::lock_guard<std::mutex> hold(Lock());
  return !Told().path.empty();
}

}  // namespace Quib
