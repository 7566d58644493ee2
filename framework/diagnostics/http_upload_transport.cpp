/*
 * Forwards each upload call unchanged to an HTTP transfer that it does not own and that must
 * outlive it.
 */
#include "framework/diagnostics/http_upload_transport.h"

namespace Quib {

void HTTPUploadTransport::SendRequest(const std::string& address, const std::string& request) {
  transfer_.SendRequest(address, request);
}

void HTTPUploadTransport::Abort() { transfer_.Abort(); }

void HTTPUploadTransport::Reset() { transfer_.Reset(); }

int HTTPUploadTransport::GetResultCode() { return transfer_.GetResultCode(); }

}  // namespace Quib
