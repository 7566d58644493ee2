#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quib {

// A named section's totals. The name is the text object instrumented code
// passes; sections are told apart by that object, not by its characters.
struct ProfilerSection {
  const char* name = nullptr;
  uint64_t startStamp = 0;  // of the current outermost entry
  uint64_t totalCycles = 0;
  double totalMs = 0.0;
  double longest = 0.0;  // cycles while profiling, milliseconds after the stop
  int32_t depth = 0;
  int32_t calls = 0;
};

struct ProfilerEvent {
  const char* name = nullptr;
  uint64_t stamp = 0;
  bool enter = false;
};

// Program-wide profiling on the time-stamp counter: the debug key starts and
// stops it, and instrumented code enters and leaves named sections between.
// Used from the main thread only.
class Profiler {
 public:
  // Discards the last profile; unless `resetOnly`, starts a new one.
  static void Start(bool resetOnly);
  static void Stop();
  static bool IsRunning();
  // "Total Time: ..." and one line per section, in the order of the map.
  static std::string GetReport();
  // Time-stamp cycles per second, measured once; never below 1.
  static int64_t GetCPUSpeed();

  // What instrumented code calls; nothing while not running.
  static void EnterSection(const char* name);
  static void LeaveSection(const char* name);

  // The profile's results after Stop.
  static double GetTotalTime();
  static const std::map<const char*, ProfilerSection>& GetSections();

  // The counter the profiler reads: the virtual clock's microseconds when one is
  // installed (so tests and replays are exact), else the processor's counter.
  static uint64_t TimeStamp();

 private:
  static void FlushEvents();
  static void ApplyEvent(const ProfilerEvent& event);
  static int64_t MeasureCPUSpeed();
};

// Enters a section for the lifetime of the object.
class ProfilerScope {
 public:
  explicit ProfilerScope(const char* name) : name_(name) { Profiler::EnterSection(name); }
  ~ProfilerScope() { Profiler::LeaveSection(name_); }
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;

 private:
  const char* name_;
};

}  // namespace Quib
