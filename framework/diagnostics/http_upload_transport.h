#pragma once
#include "framework/diagnostics/crash_handler.h"
#include "framework/http/http_transfer.h"

namespace Quib {

// Carries a crash report's upload over an HTTP transfer.
class HTTPUploadTransport : public CrashUploadTransport {
 public:
  explicit HTTPUploadTransport(HTTPTransfer& transfer) : transfer_(transfer) {}

  void SendRequest(const std::string& address, const std::string& request) override;
  void Abort() override;
  void Reset() override;
  int GetResultCode() override;

 private:
  HTTPTransfer& transfer_;
};

}  // namespace Quib
