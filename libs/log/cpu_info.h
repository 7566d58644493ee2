#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvan {

// The identification leaves of the processor. Registers are kept in the order
// EAX, EBX, EDX, ECX, so leaf 0 holds the vendor text in bytes 4 to 15.
struct CpuidTable {
  uint32_t max_standard = 0;
  uint32_t max_extended = 0;  // 0 when the processor has no extended leaves
  std::vector<std::array<uint32_t, 4>> standard;
  std::vector<std::array<uint32_t, 4>> extended;
};

// What the processor offers, probed once on a thread bound to one processor.
class CpuInfo {
 public:
  enum : uint8_t {
    flag_fpu = 1,
    flag_tsc = 2,  // time-stamp counter usable
    flag_fast_syscall = 4,
    flag_fast_fp_save = 8,
    flag_sse = 16,
  };
  enum : int { probe_table = 1, probe_frequency = 2 };

  // A negative processor probes on the calling thread.
  CpuInfo(int processor, int probe_flags);
  ~CpuInfo();
  CpuInfo(const CpuInfo&) = delete;
  CpuInfo& operator=(const CpuInfo&) = delete;

  int family() const { return family_; }
  int vendor() const { return vendor_; }
  uint64_t frequency() const { return frequency_; }
  const CpuidTable* cpuid_table() const { return table_.get(); }
  uint8_t flags() const { return flags_; }

  // The vendor number of a 12-character vendor text, -1 when unknown.
  static int vendor_from_text(const char* text);

 private:
  void probe(int probe_flags);

  int family_ = -1;
  int vendor_ = -1;
  uint64_t frequency_ = 0;
  std::unique_ptr<CpuidTable> table_;
  uint8_t flags_ = 0;
};

// The time-stamp counter's frequency in Hz measured against the performance
// counter; 100,000,000 when the counter is not usable or cannot be measured.
uint64_t measure_tsc_frequency(bool tsc_usable);

// The global probe, built for processor 0 on first use.
const CpuInfo& cpu_info();

}  // namespace orvan
