#include "platform/crash_handler.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace platform {
namespace {

constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL};

std::atomic<CrashFilter> current_filter{nullptr};
std::atomic<bool> crashing{false};

// Room to run the filter when the crash is a stack overflow.
alignas(16) char alternate_stack[256 * 1024];

const void* instruction_of(const void* context) {
  if (!context) return nullptr;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

void die_by_default(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached for the crash signals
}

void run_filter(const CrashReport& report) {
  CrashFilter filter = current_filter.load();
  if (filter && filter(report) == CrashFilterResult::Handled) _exit(128 + report.signal);
}

void on_signal(int signal, siginfo_t* info, void* context) {
  // A second crash while the filter runs goes straight to the default action.
  if (!crashing.exchange(true)) {
    CrashReport report;
    report.signal = signal;
    report.code = info ? info->si_code : 0;
    report.faultAddress = info ? info->si_addr : nullptr;
    report.context = context;
    report.instruction = instruction_of(context);
    report.description = CrashSignalName(signal);
    run_filter(report);
  }
  die_by_default(signal);
}

const char* terminate_reason() {
  static thread_local char reason[256];
  std::exception_ptr current = std::current_exception();
  if (!current) return "std::terminate called without an active exception";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    const char* text = e.what();
    std::size_t n = 0;
    for (const char* prefix = "unhandled exception: "; *prefix; ++prefix) reason[n++] = *prefix;
    while (text && *text && n + 1 < sizeof reason) reason[n++] = *text++;
    reason[n] = 0;
    return reason;
  } catch (...) {
  }
  return "unhandled exception of unknown type";
}

[[noreturn]] void on_terminate() {
  if (!crashing.exchange(true)) {
    CrashReport report;
    report.description = terminate_reason();
    run_filter(report);
  }
  die_by_default(SIGABRT);
  std::_Exit(128 + SIGABRT);
}

void install_handlers() {
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (int signal : crash_signals) {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  std::set_terminate(on_terminate);
}

}  // namespace

CrashFilter SetCrashFilter(CrashFilter filter) {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
  return current_filter.exchange(filter);
}

CrashFilter CurrentCrashFilter() { return current_filter.load(); }

const char* CrashSignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
  }
  return "signal";
}

}  // namespace platform
