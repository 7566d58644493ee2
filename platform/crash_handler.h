#pragma once

namespace platform {

// What a crash filter is told about the failure: the stand-in for the
// system's exception pointers.
struct CrashReport {
  int signal = 0;                      // 0 when std::terminate was called
  int code = 0;                        // the signal's si_code
  const void* faultAddress = nullptr;  // si_addr
  const void* instruction = nullptr;   // where the thread stopped, when known
  const void* context = nullptr;       // the thread's ucontext_t, or null
  const char* description = "";        // "SIGSEGV" ..., or the terminate reason
};

enum class CrashFilterResult {
  ContinueSearch,  // the system's own handling follows (the signal kills the process)
  Handled,         // the process ends quietly with exit code 128 + signal
};

using CrashFilter = CrashFilterResult (*)(const CrashReport& report);

// Sets the filter called when the process crashes (SIGSEGV, SIGABRT, SIGFPE,
// SIGILL, or std::terminate) and answers the previous one. The first call
// installs the handlers, once for the process; a null filter leaves them in
// place but calls nothing. Only the current filter is called.
CrashFilter SetCrashFilter(CrashFilter filter);
CrashFilter CurrentCrashFilter();

// "SIGSEGV", "SIGABRT", "SIGFPE", "SIGILL", else "signal".
const char* CrashSignalName(int signal);

}  // namespace platform
