#include <sys/syscall.h>
#include <unistd.h>

#include "framework/app/program_objects.h"
#include "framework/app/quib_app_base.h"
#include "framework/util/string_utils.h"

namespace Quib {
namespace {

// The crash reporter's view of the application.
class AppCrashReportHost : public CrashReportHost {
 public:
  explicit AppCrashReportHost(QuibAppBase& app) : app_(app) {}

  void HideWindow() override { app_.HideWindow(); }
  std::string GetCrashReportHeader() override { return app_.GetCrashReportHeader(); }
  void CopyToClipboard(const std::string& text) override { app_.CopyToClipboard(text); }
  std::string GetProductName() override { return app_.productName; }
  std::string GetProductVersion() override { return app_.productVersion; }
  void AddCrashReportFields(std::map<std::string, std::string>& fields) override {
    app_.AddCrashReportFields(fields);
  }
  std::string GetCrashDemoFileName() override { return app_.GetCrashDemoFileName(); }

  bool FinishDemoForCrash(std::string& fileName) override {
    const bool recorded = app_.recording;
    if (recorded) {
      // The pending time step, then the crash record: long kind, type 31.
      app_.WriteDemoTimeStamp();
      app_.demoBuffer.WriteBits(0, 1);
      app_.demoBuffer.WriteBits(31, 5);
      app_.WriteDemoFile();
      fileName = app_.demoFileName;
    }
    app_.recording = false;
    app_.playing = false;
    return recorded;
  }

  bool ReadFileForUpload(const std::string& fileName, std::string& bytes) override {
    Buffer buffer;
    if (!app_.ReadBufferFromFile(fileName, buffer, true)) return false;
    bytes.assign(reinterpret_cast<const char*>(buffer.Data()),
                 static_cast<size_t>(buffer.SizeInBytes()));
    return true;
  }

 private:
  QuibAppBase& app_;
};

}  // namespace

void QuibAppBase::RegisterWithCrashHandler() {
  LinkProgramObjects();
  primaryThreadId = static_cast<long>(::syscall(SYS_gettid));
  crashReportHost = std::make_unique<AppCrashReportHost>(*this);
  CrashHandler::SetApplication(crashReportHost.get());
}

void QuibAppBase::UnregisterFromCrashHandler() {
  if (CrashHandler::GetApplication() == crashReportHost.get()) CrashHandler::SetApplication(nullptr);
}

std::string QuibAppBase::GetCrashReportHeader() {
  const uint32_t seconds = (TimeGetTime() - constructionTick) / 1000;
  return "Product: " + productName + "\r\nVersion: " + productVersion + "\r\nTime Loaded: " +
         Format("%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60) +
         "\r\nFullscreen: " + (windowed ? "No" : "Yes") +
         Format("\r\nPrimary ThreadId: %lX\r\n", primaryThreadId);
}

}  // namespace Quib
