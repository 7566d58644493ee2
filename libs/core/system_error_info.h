#pragma once
#include <cstdint>

#include "libs/core/exception.h"

namespace orvan {

// Error information carrying a system error code (errno). A code of 0 stands
// for the calling thread's last system error at that moment.
class SystemErrorInfo : public ErrorInfo {
 public:
  explicit SystemErrorInfo(std::uint32_t code = 0, const char* name = nullptr,
                           const ErrorInfo* detail = nullptr);
  void set_code(std::uint32_t code);
  std::uint32_t code() const { return code_; }

  // The system's text for the code without trailing line breaks, then what
  // the base prints.
  int print(char* buffer, int size) const override;

 private:
  std::uint32_t code_;
};

}  // namespace orvan
