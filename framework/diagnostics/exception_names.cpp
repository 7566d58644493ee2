/*
 * Turns a crash described by a POSIX signal into a Windows-style exception code, and such a code
 * into a readable name. ExceptionCodeOf decides from the signal, its si_code and, for a
 * segmentation fault, the distance between fault address and stack pointer. ExceptionName is a
 * separate table lookup, which also knows codes that no signal here leads to.
 */
#include "framework/diagnostics/exception_names.h"

#include <signal.h>
#include <ucontext.h>

namespace Quib {
namespace {

struct NamedCode {
  uint32_t code;
  const char* name;
};

// Searched from the start; the codes are distinct, so their order does not matter.
constexpr NamedCode named_codes[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

// Neither of these two codes is in the table, so ExceptionName answers null for them.
constexpr uint32_t cpp_exception_code = 0xE06D7363;
constexpr uint32_t fatal_app_exit_code = 0x40000015;

// A write fault this close to the stack pointer is the stack running out.
bool is_stack_overflow(const platform::CrashReport& report) {
#if defined(__x86_64__)
  // Without a register context the stack pointer is unknown, and the fault stays an access
  // violation.
  if (!report.context) return false;
  const auto* uc = static_cast<const ucontext_t*>(report.context);
  const auto sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  const auto fault = reinterpret_cast<uintptr_t>(report.faultAddress);
  constexpr uintptr_t reach = 64 * 1024;
  // Adding on both sides avoids an unsigned subtraction that could wrap. A fault 32 KiB below the
  // stack pointer counts, one 128 KiB below does not.
  return fault + reach >= sp && fault <= sp + reach;
#else
  (void)report;
  return false;
#endif
}

}  // namespace

uint32_t ExceptionCodeOf(const platform::CrashReport& report) {
  const int code = report.code;
  switch (report.signal) {
    case 0:
      return cpp_exception_code;
    case SIGSEGV:
      // A positive si_code comes from the kernel. A signal sent by raise() has none and no real
      // fault address, so it is an access violation without the stack check.
      return code > 0 && is_stack_overflow(report) ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
      return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
      return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGINT:
      return 0xC000013A;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return 0xC0000094;
        case FPE_INTOVF:
          return 0xC0000095;
        case FPE_FLTDIV:
          return 0xC000008E;
        case FPE_FLTOVF:
          return 0xC0000091;
        case FPE_FLTUND:
          return 0xC0000093;
        case FPE_FLTRES:
          return 0xC000008F;
        case FPE_FLTSUB:
          return 0xC000008C;
        // Also takes a SIGFPE that was sent by a process and has no arithmetic cause.
        default:
          return 0xC0000090;
      }
  }
  return fatal_app_exit_code;  // SIGABRT and the rest
}

// Zero is a named code here ("Wait 0"), so it cannot serve as a mark for "no code".
const char* ExceptionName(uint32_t code) {
  for (const NamedCode& named : named_codes) {
    if (named.code == code) return named.name;
  }
  return nullptr;
}

}  // namespace Quib
