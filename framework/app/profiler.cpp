/*
 * Collects how often and how long named sections run between Start and Stop. EnterSection and
 * LeaveSection only append stamped events to a shared buffer; FlushEvents later applies them to
 * the section totals and adds its own time to the overhead. Stop flushes the rest and converts
 * cycles to milliseconds, so the times in GetReport are meaningful only after it.
 */
#include "framework/app/profiler.h"

#include <chrono>

#include "framework/util/string_utils.h"
#include "platform/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Quib {

namespace {

// Events are applied in batches so entering a section stays cheap.
constexpr size_t kEventBatch = 4096;

struct ProfilerState {
  bool running = false;
  uint64_t startStamp = 0;
  uint64_t overhead = 0;
  double totalTime = 0.0;
  int64_t cpuSpeed = 0;
  std::map<const char*, ProfilerSection> sections;
  std::vector<ProfilerEvent> events;
};

ProfilerState& State() {
  static ProfilerState state;
  return state;
}

// The unit differs by processor, which is why cycles are converted with a measured rate.
uint64_t ProcessorCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace

uint64_t Profiler::TimeStamp() {
  if (platform::VirtualClock* clock = platform::GetVirtualClock()) return clock->NowUs();
  return ProcessorCounter();
}

// With `resetOnly` a profile already running goes on from empty totals. The start is stamped last,
// so clearing is not timed.
void Profiler::Start(bool resetOnly) {
  ProfilerState& s = State();
  s.sections.clear();
  s.events.clear();
  s.overhead = 0;
  if (!resetOnly) s.running = true;
  s.startStamp = TimeStamp();
}

void Profiler::Stop() {
  // Taken first so that the speed measurement below, which can wait about 10 ms, is not counted.
  const uint64_t end = TimeStamp();
  ProfilerState& s = State();
  // A second Stop must not get further, since `longest` is converted in place and would be scaled
  // twice.
  if (!s.running) return;
  FlushEvents();
  s.running = false;
  const double cps = static_cast<double>(GetCPUSpeed());
  const uint64_t spent = end - s.startStamp;
  // The subtraction is unsigned and would wrap if the overhead were the larger.
  const uint64_t measured = spent > s.overhead ? spent - s.overhead : 0;
  s.totalTime = static_cast<double>(measured) * 1000.0 / cps;
  // A section still open here has its calls counted, but not the time of its unfinished entry.
  for (auto& [name, section] : s.sections) {
    section.totalMs = static_cast<double>(section.totalCycles) * 1000.0 / cps;
    section.longest = section.longest * 1000.0 / cps;
  }
}

bool Profiler::IsRunning() { return State().running; }

double Profiler::GetTotalTime() { return State().totalTime; }

const std::map<const char*, ProfilerSection>& Profiler::GetSections() { return State().sections; }

void Profiler::EnterSection(const char* name) {
  ProfilerState& s = State();
  if (!s.running) return;
  // Flushing before the stamp is taken keeps the flush out of the new section's time.
  if (s.events.size() >= kEventBatch) FlushEvents();
  s.events.push_back({name, TimeStamp(), true});
}

void Profiler::LeaveSection(const char* name) {
  ProfilerState& s = State();
  if (!s.running) return;
  if (s.events.size() >= kEventBatch) FlushEvents();
  s.events.push_back({name, TimeStamp(), false});
}

void Profiler::FlushEvents() {
  ProfilerState& s = State();
  const uint64_t t0 = TimeStamp();
  for (const ProfilerEvent& event : s.events) ApplyEvent(event);
  s.events.clear();
  s.overhead += TimeStamp() - t0;
}

// Only the outermost entry is timed, so recursion is not counted twice: enters at 100 and 150 with
// leaves at 180 and 300 give 2 calls and 200 cycles.
void Profiler::ApplyEvent(const ProfilerEvent& event) {
  auto& sections = State().sections;
  if (event.enter) {
    ProfilerSection& section = sections[event.name];
    section.name = event.name;
    ++section.calls;
    if (++section.depth == 1) section.startStamp = event.stamp;
    return;
  }
  const auto found = sections.find(event.name);
  if (found == sections.end()) return;
  ProfilerSection& section = found->second;
  // A leave without its enter (the profile started inside the section) is not counted.
  if (section.depth == 0) return;
  if (--section.depth != 0) return;
  const uint64_t elapsed = event.stamp - section.startStamp;
  section.totalCycles += elapsed;
  if (static_cast<double>(elapsed) > section.longest) section.longest = static_cast<double>(elapsed);
}

std::string Profiler::GetReport() {
  const ProfilerState& s = State();
  std::string report = Format("Total Time: %.2f\n", s.totalTime);
  for (const auto& [name, section] : s.sections) {
    // An inner section's time also counts in the sections around it, so shares can add up to more
    // than 100. The percent sign is printed before the number, as in "%50.00 time".
    const double share = s.totalTime > 0 ? section.totalMs / s.totalTime * 100.0 : 0.0;
    const double average = section.calls > 0 ? section.totalMs / section.calls : 0.0;
    report += Format("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n",
                     name != nullptr ? name : "", section.calls, share, section.totalMs, average,
                     section.longest);
  }
  return report;
}

int64_t Profiler::GetCPUSpeed() {
  // On the virtual clock the stamps are the performance counter itself.
  if (platform::GetVirtualClock() != nullptr)
    return static_cast<int64_t>(platform::PerformanceFrequency());
  ProfilerState& s = State();
  if (s.cpuSpeed <= 0) {
    s.cpuSpeed = MeasureCPUSpeed();
    // Callers divide by the speed, so a failed measurement becomes 1 and not 0.
    if (s.cpuSpeed <= 0) s.cpuSpeed = 1;
  }
  return s.cpuSpeed;
}

// Busy-waits for a hundredth of a second and multiplies by 100: 30000000 cycles in that time mean
// 3000000000 per second. It reads ProcessorCounter directly, since TimeStamp may answer from a
// virtual clock.
int64_t Profiler::MeasureCPUSpeed() {
  const uint64_t frequency = platform::PerformanceFrequency();
  if (frequency == 0) return 0;
  const uint64_t target = platform::PerformanceCounter() + frequency / 100;
  const uint64_t t0 = ProcessorCounter();
  while (platform::PerformanceCounter() < target) {
  }
  return static_cast<int64_t>((ProcessorCounter() - t0) * 100);
}

}  // namespace Quib
