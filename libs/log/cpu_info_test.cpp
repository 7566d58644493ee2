/*
 * Checks the vendor lookup, the frequency measurement and the probe on whatever processor runs the
 * tests. What depends on the machine is compared with the operating system's answer or guarded by
 * a skip. A virtual clock that stands still forces the measurement onto its fallback. That clock
 * is installed through a global setter, so a test takes it off again before its local clock object
 * goes out of scope.
 */
#include "libs/log/cpu_info.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/clock.h"

namespace orvan {
namespace {

// Asks for the calling thread's affinity mask (0 means the caller). A mask that cannot be read
// counts as not allowed.
bool processor_allowed(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
  return CPU_ISSET(processor, &set);
}

// Takes the first "vendor_id" line; colon + 2 steps over the colon and the blank after it. The
// result is empty when there is no such line, and the caller then leaves out its comparison.
std::string vendor_id_of_system() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("vendor_id", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos && colon + 2 <= line.size()) return line.substr(colon + 2);
    }
  }
  return {};
}

TEST(CpuInfoTest, VendorTexts) {
  const struct {
    const char* text;
    int vendor;
  } cases[] = {
      {"GenuineIntel", 0}, {"AuthenticAMD", 1},  {"AMD ISBETTER", 1},  {"CyrixInstead", 2},
      {"CentaurHauls", 3}, {"UMC UMC UMC ", 4},  {"NexGenDriven", 5},  {"RiseRiseRise", 6},
      {"GenuineTMx86", 7}, {"HygonGenuine", -1}, {"genuineintel", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuInfo::vendor_from_text(c.text), c.vendor) << c.text;
  EXPECT_EQ(CpuInfo::vendor_from_text(nullptr), -1);
}

TEST(CpuInfoTest, FrequencyFallsBackWhenItCannotBeMeasured) {
  EXPECT_EQ(measure_tsc_frequency(false), 100000000u);
  // A performance counter that does not move must not divide by zero.
  platform::VirtualClock clock(500);
  platform::SetVirtualClock(&clock);
  EXPECT_EQ(measure_tsc_frequency(true), 100000000u);
  platform::SetVirtualClock(nullptr);
}

TEST(CpuInfoTest, FailedBindingSkipsTheProbe) {
  if (processor_allowed(31)) GTEST_SKIP() << "processor 31 exists here";
  CpuInfo info(31, CpuInfo::probe_table | CpuInfo::probe_frequency);
  EXPECT_EQ(info.family(), -1);
  EXPECT_EQ(info.vendor(), -1);
  EXPECT_EQ(info.frequency(), 0u);
  EXPECT_EQ(info.cpuid_table(), nullptr);
  EXPECT_EQ(info.flags(), 0);
  // Processor numbers wrap at 32.
  CpuInfo wrapped(63, 0);
  // With flags 0 a probe that ran on x86-64 would have set the family to 3 or 4, so -1 shows that
  // 63 was bound as 63 % 32 = 31 and failed likewise.
  EXPECT_EQ(wrapped.family(), -1);
}

#if defined(__x86_64__)
TEST(CpuInfoTest, ProbeOnCallingThreadWithoutTable) {
  CpuInfo info(-1, 0);
  // The family comes from toggling flags-register bits, which needs neither probe flag.
  EXPECT_EQ(info.family(), 4);
  EXPECT_EQ(info.cpuid_table(), nullptr);
  EXPECT_EQ(info.flags(), 0);
  EXPECT_EQ(info.frequency(), 0u);
}

TEST(CpuInfoTest, TableAndFlagsOnThisProcessor) {
  CpuInfo info(-1, CpuInfo::probe_table);
  ASSERT_NE(info.cpuid_table(), nullptr);
  const CpuidTable& table = *info.cpuid_table();
  // Leaf 0 counts too: a highest leaf of 22 gives 23 entries, and a reported 1000 is held to 256.
  EXPECT_EQ(table.standard.size(), std::min<size_t>(table.max_standard, 255) + 1);
  if (table.max_extended != 0) {
    EXPECT_GE(table.max_extended, 0x80000000u);
  }

  std::string vendor(reinterpret_cast<const char*>(table.standard[0].data()) + 4, 12);
  std::string expected = vendor_id_of_system();
  if (!expected.empty()) {
    EXPECT_EQ(vendor, expected);
  }
  EXPECT_EQ(info.vendor(), CpuInfo::vendor_from_text(vendor.c_str()));

  // Every processor of this architecture has these.
  EXPECT_TRUE(info.flags() & CpuInfo::flag_fpu);
  EXPECT_TRUE(info.flags() & CpuInfo::flag_tsc);
  EXPECT_TRUE(info.flags() & CpuInfo::flag_sse);
  EXPECT_EQ(info.frequency(), 0u);
}

TEST(CpuInfoTest, ProbeOnProcessorZeroUnderVirtualClock) {
  if (!processor_allowed(0)) GTEST_SKIP() << "processor 0 is not available";
  platform::VirtualClock clock(1000);
  platform::SetVirtualClock(&clock);
  // The probe runs on a worker thread, but the constructor joins it, so the clock can be taken off
  // as soon as the object exists.
  CpuInfo info(0, CpuInfo::probe_table | CpuInfo::probe_frequency);
  platform::SetVirtualClock(nullptr);
  EXPECT_EQ(info.family(), 4);
  EXPECT_NE(info.cpuid_table(), nullptr);
  EXPECT_TRUE(info.flags() & CpuInfo::flag_tsc);
  // The counter stood still, so the frequency could not be measured.
  EXPECT_EQ(info.frequency(), 100000000u);
}
#endif

}  // namespace
}  // namespace orvan
