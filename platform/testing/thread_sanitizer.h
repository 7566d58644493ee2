#pragma once

namespace platform::test_support {

// Whether this is a ThreadSanitizer build. A few tests cannot run under it:
// it holds back signals while a thread waits for a lock, and it cannot follow
// a process that forks once threads run and starts threads in the child.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// Why a death test skips under it when it forks while a thread of the test
// (a server) runs and the child starts threads of its own (an upload).
inline constexpr const char* kForkBesideThreads =
    "the child is forked beside a running server thread and starts threads: ThreadSanitizer "
    "cannot follow threads started after such a fork";

}  // namespace platform::test_support
