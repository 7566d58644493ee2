#include "framework/app/program_objects.h"

#include "framework/app/app_transfer_demo.h"
#include "framework/diagnostics/http_upload_transport.h"

namespace Quib {
namespace {

// Transfers record into and replay from the application's demo while the
// program-wide objects live, the upload transfer included.
struct TransferDemoInstaller {
  AppTransferDemo demo;
  TransferDemoInstaller() { HTTPTransfer::SetDemo(&demo); }
  ~TransferDemoInstaller() { HTTPTransfer::SetDemo(nullptr); }
};

// The crash reporter sends over the upload transfer until that is destroyed.
struct UploadTransportInstaller {
  HTTPUploadTransport transport;
  explicit UploadTransportInstaller(HTTPTransfer& transfer) : transport(transfer) {
    CrashHandler::SetUploadTransport(&transport);
  }
  ~UploadTransportInstaller() { CrashHandler::SetUploadTransport(nullptr); }
};

}  // namespace

CrashHandler gCrashHandler;
PerfTimer gFrameRateTimer;
namespace {
TransferDemoInstaller gTransferDemo;
}  // namespace
HTTPTransfer gUploadTransfer;
namespace {
UploadTransportInstaller gUploadTransport(gUploadTransfer);
}  // namespace

void LinkProgramObjects() {}

}  // namespace Quib
