#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "framework/app/demo_file_writer.h"
#include "framework/app/program_objects.h"
#include "framework/app/quib_app_base.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "platform/crash_handler.h"
#include "platform/file_names.h"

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

// --- What a crash saves before anything else runs ---
// Plain system calls only, on fixed buffers: the crashed thread may hold the
// allocator's lock, which the full report would wait for.

std::atomic<QuibAppBase*> gCrashApp{nullptr};
// Where the report goes: the player's folder, noted (with "/" separators)
// while nothing has crashed. The current folder is the program's data,
// which takes no files.
char gCrashFolder[1024] = "";

// A file written in pieces; every failure is ignored (nothing else is left).
class RawFile {
 public:
  explicit RawFile(const char* path) {
    // Never into a pipe, a device or through a link to one: opened without
    // waiting, emptied only once it is known to be a regular file.
    fd_ = platform::OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr, 0644);
  }
  ~RawFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  void Bytes(const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (fd_ >= 0 && size > 0) {
      const ssize_t n = ::write(fd_, at, size);
      if (n <= 0) return;
      at += n;
      size -= static_cast<size_t>(n);
    }
  }
  void Text(const char* text) { Bytes(text, std::strlen(text)); }
  void Hex(unsigned long v) {
    char digits[17];
    int n = 0;
    do {
      digits[n++] = "0123456789ABCDEF"[v & 0xF];
      v >>= 4;
    } while (v != 0 && n < 16);
    while (n > 0) Bytes(&digits[--n], 1);
  }

 private:
  int fd_ = -1;
};

// The name with "/" separators into `out`; false when it does not fit.
bool CopyPath(const char* name, char* out, size_t size) {
  const size_t length = std::strlen(name);
  if (length + 1 > size) return false;
  for (size_t i = 0; i <= length; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
  return true;
}

void MakeParentFolders(char* path) {
  for (char* at = path + 1; *at != 0; ++at) {
    if (*at != '/') continue;
    *at = 0;
    (void)::mkdir(path, 0777);
    *at = '/';
  }
}

// The demo file as WriteDemoFile makes it, from the recording so far.
void WriteDemoRaw(const QuibAppBase& app) {
  if (!app.recording) return;
  char path[4096];
  if (!CopyPath(app.demoFileName.c_str(), path, sizeof path)) return;
  MakeParentFolders(path);
  struct FileSink final : DemoByteSink {
    explicit FileSink(const char* path) : file(path) {}
    void Put(const void* data, size_t size) override { file.Bytes(data, size); }
    RawFile file;
  } sink(path);
  WriteDemoBytes(app, sink);
}

// The report's first lines: what happened and the application's header.
void WriteReportHeaderRaw(const QuibAppBase& app, const platform::CrashReport& report) {
  char path[1100] = "";
  if (gCrashFolder[0] == 0 || std::strlen(gCrashFolder) + sizeof "crash.txt" > sizeof path) return;
  std::strcpy(path, gCrashFolder);
  std::strcat(path, "crash.txt");
  MakeParentFolders(path);
  RawFile file(path);
  file.Text("Exception: ");
  file.Text(platform::CrashSignalName(report.signal));
  file.Text("\r\n\r\nProduct: ");
  file.Text(app.productName.c_str());
  file.Text("\r\nVersion: ");
  file.Text(app.productVersion.c_str());
  file.Text(app.windowed ? "\r\nFullscreen: No" : "\r\nFullscreen: Yes");
  file.Text("\r\nPrimary ThreadId: ");
  file.Hex(static_cast<unsigned long>(app.primaryThreadId));
  file.Text("\r\n");
}

void WriteEarly(const platform::CrashReport& report) {
  const QuibAppBase* app = gCrashApp.load();
  if (app == nullptr) return;
  WriteDemoRaw(*app);
  WriteReportHeaderRaw(*app, report);
}

}  // namespace

void NoteCrashReportFolder() {
  const std::string folder = GetDataFolder();
  if (!CopyPath(folder.c_str(), gCrashFolder, sizeof gCrashFolder)) gCrashFolder[0] = 0;
}

void QuibAppBase::RegisterWithCrashHandler() {
  LinkProgramObjects();
  primaryThreadId = static_cast<long>(::syscall(SYS_gettid));
  crashReportHost = std::make_unique<AppCrashReportHost>(*this);
  CrashHandler::SetApplication(crashReportHost.get());
  gCrashApp.store(this);
  (void)platform::SetCrashEarlyWriter(&WriteEarly);
}

void QuibAppBase::UnregisterFromCrashHandler() {
  if (CrashHandler::GetApplication() == crashReportHost.get()) CrashHandler::SetApplication(nullptr);
  QuibAppBase* self = this;
  gCrashApp.compare_exchange_strong(self, nullptr);
}

std::string QuibAppBase::GetCrashReportHeader() {
  const uint32_t seconds = (TimeGetTime() - constructionTick) / 1000;
  return "Product: " + productName + "\r\nVersion: " + productVersion + "\r\nTime Loaded: " +
         Format("%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60) +
         "\r\nFullscreen: " + (windowed ? "No" : "Yes") +
         Format("\r\nPrimary ThreadId: %lX\r\n", primaryThreadId);
}

}  // namespace Quib
