#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "framework/ddimage/critical_section_holder.h"

namespace Quib {

// Live allocations by block address, for a leak report when the program ends.
class LeakTracker {
 public:
  struct Allocation {
    std::string file;
    int line = 0;
    int size = 0;
  };

  LeakTracker() = default;
  ~LeakTracker();
  LeakTracker(const LeakTracker&) = delete;
  LeakTracker& operator=(const LeakTracker&) = delete;

  void Add(uintptr_t address, const char* file, int line, int size);
  void Remove(uintptr_t address);

  // Writes "mem_leaks.txt" in the current folder and the same lines to the
  // debugger output; nothing when inactive or when the file cannot be made.
  void WriteReport();

  bool active = true;
  bool reportAtExit = false;

 private:
  CriticalSectionHolder lock_;
  std::map<uintptr_t, Allocation> allocations_;
};

}  // namespace Quib
