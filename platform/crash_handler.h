#pragma once
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

namespace platform {

// The raw state of the crashing thread, taken inside the signal handler into
// memory set aside in advance: nothing there allocates, formats or locks.
struct CrashCapture {
  static constexpr int max_frames = 64;
  long thread_id = 0;  // the kernel's id of the crashing thread
  // Return addresses from the unwinder, innermost first; frames[0] is the
  // stopped instruction when the capture had the thread's context.
  int frame_count = 0;
  void* frames[max_frames] = {};
  // The frame-pointer chain from the context: program counter and frame.
  int chain_count = 0;
  std::uintptr_t chain_pc[max_frames] = {};
  std::uintptr_t chain_frame[max_frames] = {};
};

// What a crash filter is told about the failure: the stand-in for the
// system's exception pointers. The filter runs after the signal handler has
// returned (outside the signal context, on a stack of its own), so it may
// allocate, format and use files.
struct CrashReport {
  int signal = 0;                      // 0 when std::terminate was called
  int code = 0;                        // the signal's si_code
  const void* faultAddress = nullptr;  // si_addr
  const void* instruction = nullptr;   // where the thread stopped, when known
  const void* context = nullptr;       // a copy of the thread's ucontext_t, or null
  const char* description = "";        // "SIGSEGV" ..., or the terminate reason
  const CrashCapture* capture = nullptr;  // the thread's stack as it crashed
};

enum class CrashFilterResult {
  ContinueSearch,  // the system's own handling follows (the signal kills the process)
  Handled,         // the process ends quietly with exit code 128 + signal
};

using CrashFilter = CrashFilterResult (*)(const CrashReport& report);

// Sets the filter called when the process crashes (SIGSEGV, SIGBUS, SIGABRT,
// SIGFPE, SIGILL, or std::terminate) and answers the previous one. The first
// call installs the handlers, once for the process; a null filter leaves them
// in place but calls nothing. Only the current filter is called.
CrashFilter SetCrashFilter(CrashFilter filter);
CrashFilter CurrentCrashFilter();

// Runs inside the signal handler of a crash, before the filter: the crashed
// thread may hold a lock the filter needs (the allocator's, after heap
// damage), so the writer saves what must not be lost with plain system calls
// only (open, write, close, mkdir; nothing that allocates). Null: none.
// Answers the previous one.
using CrashEarlyWriter = void (*)(const CrashReport& report);
CrashEarlyWriter SetCrashEarlyWriter(CrashEarlyWriter writer);

// "SIGSEGV", "SIGBUS", "SIGABRT", "SIGFPE", "SIGILL", else "signal".
const char* CrashSignalName(int signal);

// The filter runs under a watchdog: when it has not called
// DisarmCrashWatchdog within this many seconds (default 10) the process ends
// by the crash's own signal. It bounds a filter that blocks on a lock the
// crashed thread held (the heap's, for a crash inside malloc).
void SetCrashWatchdogSeconds(int seconds);
// Called by the filter once the part that may block is done (before waiting
// for a person, for example).
void DisarmCrashWatchdog();

// Gives the calling thread an alternate signal stack of its own, so a stack
// overflow on it still reaches the crash handler. Kept until the thread ends;
// calling it again does nothing.
void PrepareThreadForCrashes();

// std::thread whose body runs after PrepareThreadForCrashes.
template <class F, class... Args>
std::thread StartThread(F&& body, Args&&... args) {
  return std::thread(
      [](auto&& fn, auto&&... a) {
        PrepareThreadForCrashes();
        std::invoke(std::forward<decltype(fn)>(fn), std::forward<decltype(a)>(a)...);
      },
      std::forward<F>(body), std::forward<Args>(args)...);
}

}  // namespace platform
