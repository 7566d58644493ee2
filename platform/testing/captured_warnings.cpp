/*
 * Puts a sink that stores texts in place of the current one and gives the old one back on
 * destruction, so nested objects must end in reverse order.
 */
#include "platform/testing/captured_warnings.h"

#include <utility>

namespace platform::test_support {

CapturedWarnings::CapturedWarnings() {
  previous_ = SetWarningSink([this](std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.emplace_back(text);
  });
}

CapturedWarnings::~CapturedWarnings() { SetWarningSink(std::move(previous_)); }

std::vector<std::string> CapturedWarnings::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made under the lock, so the caller can read it without one.
  return texts_;
}

bool CapturedWarnings::Contains(std::string_view part) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& text : texts_)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

void CapturedWarnings::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.clear();
}

}  // namespace platform::test_support
