#include "platform/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace platform {
namespace {

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

std::atomic<CrashFilter> current_filter{nullptr};
std::atomic<CrashEarlyWriter> early_writer{nullptr};
// The kernel id of the thread that crashed first, 0 before any crash.
std::atomic<long> crashing_thread{0};
std::atomic<int> watchdog_seconds{10};

// Everything the handler writes lives here, set aside before any crash.
CrashCapture captured_stack;
ucontext_t captured_context;
CrashReport captured_report;
// A pipe that reads memory for the handler: write() answers EFAULT for an
// address that is not mapped instead of faulting.
int probe_pipe[2] = {-1, -1};

// Room to run the handler when the crash is a stack overflow.
alignas(16) char alternate_stack[256 * 1024];
// The filter's own stack: it runs there once the handler has returned.
alignas(16) char filter_stack[1024 * 1024];

long current_thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

std::uintptr_t instruction_of(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

std::uintptr_t frame_of(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EBP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.regs[29]);
#else
  (void)uc;
  return 0;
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

int ending_signal() { return captured_report.signal ? captured_report.signal : SIGABRT; }

void on_watchdog(int) {
  static const char text[] = "crash report timed out\n";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
  die_by_default(ending_signal());
}

void arm_watchdog() {
  struct sigaction action {};
  action.sa_handler = on_watchdog;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(static_cast<unsigned>(watchdog_seconds.load()));
}

void run_filter(const CrashReport& report) {
  CrashFilter filter = current_filter.load();
  if (filter && filter(report) == CrashFilterResult::Handled) _exit(128 + report.signal);
}

// Copies `size` bytes at `address` into `out` without faulting.
bool read_memory(std::uintptr_t address, void* out, std::size_t size) {
  if (probe_pipe[0] < 0) return false;
  if (write(probe_pipe[1], reinterpret_cast<const void*>(address), size) !=
      static_cast<ssize_t>(size))
    return false;
  return read(probe_pipe[0], out, size) == static_cast<ssize_t>(size);
}

void capture_frame_chain(std::uintptr_t pc, std::uintptr_t frame) {
  CrashCapture& c = captured_stack;
  while (c.chain_count < CrashCapture::max_frames) {
    c.chain_pc[c.chain_count] = pc;
    c.chain_frame[c.chain_count] = frame;
    ++c.chain_count;
    std::uintptr_t words[2];
    if (frame == 0 || !read_memory(frame, words, sizeof words)) break;
    const std::uintptr_t next = words[0];
    if (next % sizeof(void*) != 0 || next <= frame) break;
    pc = words[1];
    frame = next;
  }
}

// Keeps the unwinder's frames from the stopped instruction on; the ones
// before it are the handler's own.
void capture_unwound_frames(std::uintptr_t instruction) {
  CrashCapture& c = captured_stack;
  void* all[CrashCapture::max_frames + 8];
  const int count = backtrace(all, CrashCapture::max_frames + 8);
  int first = -1;
  for (int i = 0; i < count && instruction; ++i) {
    if (reinterpret_cast<std::uintptr_t>(all[i]) == instruction) {
      first = i;
      break;
    }
  }
  c.frame_count = 0;
  if (first < 0) {
    // The unwinder could not cross the fault (a jump to a bad address):
    // only the stopped instruction is certain.
    if (instruction) c.frames[c.frame_count++] = reinterpret_cast<void*>(instruction);
    return;
  }
  for (int i = first; i < count && c.frame_count < CrashCapture::max_frames; ++i)
    c.frames[c.frame_count++] = all[i];
}

[[noreturn]] void continue_after_crash() {
  run_filter(captured_report);
  die_by_default(ending_signal());
  std::_Exit(128 + ending_signal());
}

void on_signal(int signal, siginfo_t* info, void* context) {
  const long self = current_thread_id();
  long expected = 0;
  if (!crashing_thread.compare_exchange_strong(expected, self)) {
    // A crash inside the filter ends the process at once; a crash on another
    // thread waits for the first report to finish.
    if (expected == self) die_by_default(signal);
    for (;;) pause();
  }
  CrashReport& report = captured_report;
  report.signal = signal;
  report.code = info ? info->si_code : 0;
  report.faultAddress = info ? info->si_addr : nullptr;
  report.description = CrashSignalName(signal);
  report.capture = &captured_stack;
  captured_stack.thread_id = self;
  std::uintptr_t instruction = 0;
  if (context) {
    std::memcpy(&captured_context, context, sizeof captured_context);
#if defined(__x86_64__) || defined(__i386__)
    captured_context.uc_mcontext.fpregs = nullptr;  // it points into the signal frame
#endif
    report.context = &captured_context;
    instruction = instruction_of(&captured_context);
    report.instruction = reinterpret_cast<const void*>(instruction);
    capture_frame_chain(instruction, frame_of(&captured_context));
  }
  capture_unwound_frames(instruction);
  arm_watchdog();
  if (CrashEarlyWriter write = early_writer.load()) write(report);
#if defined(__x86_64__)
  if (context) {
    // Returning from the handler resumes the thread in the filter, on a stack
    // of its own, outside the signal context.
    auto* uc = static_cast<ucontext_t*>(context);
    std::uintptr_t top = reinterpret_cast<std::uintptr_t>(filter_stack + sizeof filter_stack);
    top = (top & ~std::uintptr_t{15}) - sizeof(void*);  // as after a call
    *reinterpret_cast<std::uintptr_t*>(top) = 0;        // no return address
    uc->uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(top);
    uc->uc_mcontext.gregs[REG_RBP] = 0;
    uc->uc_mcontext.gregs[REG_RIP] =
        static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(&continue_after_crash));
    return;
  }
#endif
  run_filter(report);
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
  const long self = current_thread_id();
  long expected = 0;
  if (crashing_thread.compare_exchange_strong(expected, self)) {
    CrashReport& report = captured_report;
    report.description = terminate_reason();
    report.capture = &captured_stack;
    captured_stack.thread_id = self;
    // The unwinder's frames from the caller of this function on.
    void* all[CrashCapture::max_frames + 1];
    const int count = backtrace(all, CrashCapture::max_frames + 1);
    for (int i = 1; i < count; ++i) captured_stack.frames[captured_stack.frame_count++] = all[i];
    arm_watchdog();
    run_filter(report);
  } else if (expected != self) {
    for (;;) pause();
  }
  die_by_default(SIGABRT);
  std::_Exit(128 + SIGABRT);
}

void install_handlers() {
  // The first backtrace loads the unwinder; done here so the handler never does.
  void* warm[1];
  [[maybe_unused]] int warmed = backtrace(warm, 1);
  if (pipe2(probe_pipe, O_CLOEXEC | O_NONBLOCK) != 0) probe_pipe[0] = probe_pipe[1] = -1;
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

// A thread's own alternate signal stack, given back when the thread ends.
class ThreadAlternateStack {
 public:
  ThreadAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= size)
      return;  // one big enough is in place
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (sigaltstack(&stack, &previous_) != 0) {
      munmap(memory, size);
      return;
    }
    memory_ = memory;
  }
  ~ThreadAlternateStack() {
    if (!memory_) return;
    // The stack that was there before (a sanitizer's) goes back in place.
    if (previous_.ss_flags & SS_DISABLE) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    } else {
      sigaltstack(&previous_, nullptr);
    }
    munmap(memory_, size);
  }
  ThreadAlternateStack(const ThreadAlternateStack&) = delete;
  ThreadAlternateStack& operator=(const ThreadAlternateStack&) = delete;

 private:
  static constexpr std::size_t size = 128 * 1024;
  void* memory_ = nullptr;
  stack_t previous_{};
};

}  // namespace

CrashFilter SetCrashFilter(CrashFilter filter) {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
  return current_filter.exchange(filter);
}

CrashFilter CurrentCrashFilter() { return current_filter.load(); }

CrashEarlyWriter SetCrashEarlyWriter(CrashEarlyWriter writer) { return early_writer.exchange(writer); }

const char* CrashSignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
  }
  return "signal";
}

void SetCrashWatchdogSeconds(int seconds) { watchdog_seconds = seconds > 0 ? seconds : 1; }

void DisarmCrashWatchdog() { alarm(0); }

void PrepareThreadForCrashes() { thread_local ThreadAlternateStack stack; }

}  // namespace platform
