#pragma once
// Helpers shared by the application tests.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "platform/clock.h"
#include "platform/headless/headless_window_backend.h"

namespace Quib::test {

// A fresh folder that is removed again, with the current folder moved into it
// while the object lives when asked.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name, bool enter = false) {
    path_ = std::filesystem::temp_directory_path() /
            ("quib-app-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    if (enter) {
      old_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchFolder() {
    if (!old_.empty()) std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

// Sets an environment variable for the object's lifetime.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The virtual clock installed for the object's lifetime.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(uint64_t start_ms) : clock_(start_ms) {
    platform::SetVirtualClock(&clock_);
  }
  ~ScopedVirtualClock() { platform::SetVirtualClock(nullptr); }
  platform::VirtualClock& operator*() { return clock_; }
  platform::VirtualClock* operator->() { return &clock_; }

 private:
  platform::VirtualClock clock_;
};

}  // namespace Quib::test
