/*
 * Keeps a table of live allocations keyed by block address and prints it as a leak report. Add,
 * Remove and WriteReport take the same lock, so the table can't change while a report walks it.
 * The destructor writes the report if asked to, while the table still exists.
 */
#include "framework/ddimage/leak_tracker.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "framework/graphics/scoped_crit_lock.h"
#include "platform/debugger.h"
#include "platform/file_names.h"

namespace Quib {

LeakTracker::~LeakTracker() {
  // This has to come before active is cleared, because WriteReport returns at once when inactive.
  if (reportAtExit) WriteReport();
  active = false;
}

void LeakTracker::Add(uintptr_t address, const char* file, int line, int size) {
  ScopedCritLock lock(lock_.Get());
  // Adding an address again replaces its record, and a null file name is stored as an empty
  // string.
  allocations_[address] = {file != nullptr ? file : "", line, size};
}

void LeakTracker::Remove(uintptr_t address) {
  ScopedCritLock lock(lock_.Get());
  allocations_.erase(address);
}

void LeakTracker::WriteReport() {
  if (!active) return;
  ScopedCritLock lock(lock_.Get());
  std::FILE* file = platform::OpenFile("mem_leaks.txt", "w");
  if (file == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  asctime_r(&local, when);
  char line[1024];
  std::snprintf(line, sizeof line, "Memory Leak Report for %s\n", when);
  std::fputs(line, file);
  platform::OutputDebugText("\n");
  platform::OutputDebugText(line);
  long long total = 0;
  for (const auto& [address, record] : allocations_) {
    std::snprintf(line, sizeof line, "%s(%d) : Leak %d byte%s\n", record.file.c_str(), record.line,
                  record.size, record.size < 2 ? "" : "s");
    platform::OutputDebugText(line);
    std::fputs(line, file);
    total += record.size;
  }
  const std::string hyphens = std::string(59, '-') + "\n";
  std::fputs(hyphens.c_str(), file);
  platform::OutputDebugText(hyphens);
  // Kilobytes are whole and rounded down, so 3001 bytes print as 2KB.
  std::snprintf(line, sizeof line, "Total Unfreed: %d bytes (%dKB)\n\n", static_cast<int>(total),
                static_cast<int>(total / 1024));
  platform::OutputDebugText(line);
  std::fputs(line, file);
  // Closed here so the report is complete even if the process dies later.
  std::fclose(file);
}

}  // namespace Quib
