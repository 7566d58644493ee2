#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/warning.h"

namespace platform::test_support {

// Keeps every platform warning sent while it lives, instead of writing it to stderr;
// the sink installed before comes back at the end.
class CapturedWarnings {
 public:
  CapturedWarnings();
  ~CapturedWarnings();
  CapturedWarnings(const CapturedWarnings&) = delete;
  CapturedWarnings& operator=(const CapturedWarnings&) = delete;

  // The warnings so far, oldest first.
  std::vector<std::string> Texts() const;
  // True when some warning contains the part.
  bool Contains(std::string_view part) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  WarningSink previous_;
};

}  // namespace platform::test_support
