#include "libs/log/cpu_info.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/crash_handler.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define ORVAN_CPU_X86_64 1
#endif

namespace orvan {
namespace {

constexpr uint64_t fallback_frequency = 100000000;
// Guards against a nonsensical highest leaf (some hypervisors report garbage).
constexpr uint32_t max_leaves = 256;

#ifdef ORVAN_CPU_X86_64

std::array<uint32_t, 4> read_leaf(uint32_t leaf) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, 0, a, b, c, d);
  return {a, b, d, c};
}

// True when the given flags-register bit can be changed.
bool flags_bit_toggles(uint64_t bit) {
  uint64_t original = __builtin_ia32_readeflags_u64();
  __builtin_ia32_writeeflags_u64(original ^ bit);
  uint64_t changed = __builtin_ia32_readeflags_u64();
  __builtin_ia32_writeeflags_u64(original);
  return ((original ^ changed) & bit) != 0;
}

// Division leaves the arithmetic flags alone only on one old vendor's parts.
bool division_keeps_flags() {
  uint64_t after = 0;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"  // step over the red zone before pushing
      "pushfq\n\t"
      "andq $-2262, (%%rsp)\n\t"  // clear CF PF AF ZF SF OF (0x8D5)
      "popfq\n\t"
      "movl $5, %%eax\n\t"
      "movb $2, %%cl\n\t"
      "divb %%cl\n\t"
      "pushfq\n\t"
      "popq %0\n\t"
      "lea 128(%%rsp), %%rsp\n\t"
      : "=r"(after)
      :
      : "rax", "rcx", "cc", "memory");
  return (after & 0x8D5) == 0;
}

bool fpu_answers() {
  uint16_t status = 0xFFFF;
  uint16_t control = 0;
  asm volatile(
      "fninit\n\t"
      "fnstsw %0\n\t"
      "fnstcw %1\n\t"
      : "=m"(status), "=m"(control));
  return status == 0 && (control & 0x103F) == 0x3F;
}

bool sse_runs() {
  // Read and restore the SIMD control register; on this architecture the
  // instructions are always present, so no fault guard is needed.
  uint32_t control = 0;
  asm volatile("stmxcsr %0" : "=m"(control));
  asm volatile("ldmxcsr %0" : : "m"(control));
  return true;
}

std::unique_ptr<CpuidTable> read_table() {
  auto table = std::make_unique<CpuidTable>();
  std::array<uint32_t, 4> leaf0 = read_leaf(0);
  table->max_standard = leaf0[0];
  uint32_t standard_count = std::min(table->max_standard, max_leaves - 1) + 1;
  for (uint32_t leaf = 0; leaf < standard_count; ++leaf) table->standard.push_back(read_leaf(leaf));

  std::array<uint32_t, 4> ext0 = read_leaf(0x80000000u);
  bool has_extended = ext0[0] >= 0x80000000u && ext0 != table->standard.back();
  if (has_extended) {
    table->max_extended = ext0[0];
    uint32_t count = std::min(ext0[0] - 0x80000000u, max_leaves - 1) + 1;
    for (uint32_t i = 0; i < count; ++i) table->extended.push_back(read_leaf(0x80000000u + i));
  }
  return table;
}

#endif  // ORVAN_CPU_X86_64

}  // namespace

int CpuInfo::vendor_from_text(const char* text) {
  static const struct {
    const char* text;
    int vendor;
  } vendors[] = {
      {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1},
      {"CyrixInstead", 2}, {"CentaurHauls", 3}, {"UMC UMC UMC ", 4},
      {"NexGenDriven", 5}, {"RiseRiseRise", 6}, {"GenuineTMx86", 7},
  };
  if (text == nullptr) return -1;
  for (const auto& v : vendors) {
    if (std::memcmp(text, v.text, 12) == 0) return v.vendor;
  }
  return -1;
}

uint64_t measure_tsc_frequency(bool tsc_usable) {
#ifdef ORVAN_CPU_X86_64
  uint64_t perf_frequency = platform::PerformanceFrequency();
  if (!tsc_usable || perf_frequency == 0) return fallback_frequency;
  unsigned __int128 sum = 0;
  for (int pass = 0; pass < 20; ++pass) {
    uint64_t perf_start = platform::PerformanceCounter();
    uint64_t tsc_start = __rdtsc();
    uint64_t perf_end = perf_start;
    for (int i = 0; i < 1000; ++i) perf_end = platform::PerformanceCounter();
    uint64_t tsc_end = __rdtsc();
    // A counter that did not move (or ran backwards) cannot be measured against.
    if (perf_end <= perf_start || tsc_end <= tsc_start) return fallback_frequency;
    sum += static_cast<unsigned __int128>(tsc_end - tsc_start) * perf_frequency /
           (perf_end - perf_start);
  }
  return static_cast<uint64_t>(sum / 20);
#else
  (void)tsc_usable;
  return fallback_frequency;
#endif
}

void CpuInfo::probe(int probe_flags) {
#ifdef ORVAN_CPU_X86_64
  family_ = 3;
  bool has_cpuid = false;
  if (flags_bit_toggles(1u << 18)) {
    family_ = 4;
    has_cpuid = flags_bit_toggles(1u << 21);
  }
  if (family_ == 4 && has_cpuid && division_keeps_flags()) vendor_ = 2;

  if (probe_flags & (probe_table | probe_frequency)) {
    if (has_cpuid) table_ = read_table();
    if (table_) {
      uint32_t eax1 = table_->standard.size() > 1 ? table_->standard[1][0] : 0;
      uint32_t edx1 = table_->standard.size() > 1 ? table_->standard[1][2] : 0;
      if (edx1 & 1u) flags_ |= flag_fpu;
      if (edx1 & (1u << 4)) {
        (void)__rdtsc();
        flags_ |= flag_tsc;
      }
      vendor_ = vendor_from_text(reinterpret_cast<const char*>(table_->standard[0].data()) + 4);
      if (edx1 & (1u << 11)) {
        uint32_t stepping = eax1 & 0xF;
        uint32_t model = (eax1 >> 4) & 0xF;
        uint32_t cpu_family = (eax1 >> 8) & 0xF;
        // Early parts of one family report fast system calls they do not have.
        if (!(vendor_ == 0 && cpu_family == 6 && model < 3 && stepping < 3))
          flags_ |= flag_fast_syscall;
      }
      if (edx1 & (1u << 25)) {
        if (edx1 & (1u << 24)) flags_ |= flag_fast_fp_save;
        if (sse_runs()) flags_ |= flag_sse;
      }
    } else if (fpu_answers()) {
      flags_ |= flag_fpu;
    }
  }
#endif
  if (probe_flags & probe_frequency) frequency_ = measure_tsc_frequency((flags_ & flag_tsc) != 0);
}

CpuInfo::CpuInfo(int processor, int probe_flags) {
  if (processor < 0) {
    probe(probe_flags);
    return;
  }
  // The thread binds itself before probing; when binding fails it ends
  // without a probe.
  std::thread worker = platform::StartThread([this, processor, probe_flags] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor % 32, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof(set), &set) != 0) return;
    // Time-critical priority where the system allows it; without the right it
    // runs at normal priority.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    probe(probe_flags);
  });
  worker.join();
}

CpuInfo::~CpuInfo() = default;

const CpuInfo& cpu_info() {
  static const CpuInfo info(0, CpuInfo::probe_table | CpuInfo::probe_frequency);
  return info;
}

}  // namespace orvan
