#pragma once
#include <map>
#include <string>

#include "platform/crash_handler.h"

namespace Quib {

// What the crash reporter asks of the application. The application registers
// one with CrashHandler::SetApplication; without one the report has no
// header, nothing goes to the clipboard, no demo is closed and the upload
// cannot be started.
class CrashReportHost {
 public:
  virtual ~CrashReportHost() = default;
  virtual void HideWindow() = 0;
  // Lines ending in "\r\n", possibly empty.
  virtual std::string GetCrashReportHeader() = 0;
  virtual void CopyToClipboard(const std::string& text) = 0;
  virtual std::string GetProductName() = 0;
  virtual std::string GetProductVersion() = 0;
  // Extra upload fields, name to value.
  virtual void AddCrashReportFields(std::map<std::string, std::string>& fields) = 0;
  // A demo file to send in any case; empty for none.
  virtual std::string GetCrashDemoFileName() = 0;
  // While a demo is recorded: ends it with the crash record and writes its
  // file, answering true and the file's name. Recording and playback stop.
  virtual bool FinishDemoForCrash(std::string& fileName) = 0;
  // A file's bytes through the application's demo-aware reading, with the
  // recording left out; false when it cannot be read.
  virtual bool ReadFileForUpload(const std::string& fileName, std::string& bytes) = 0;
};

// The transfer that carries the upload (the HTTP transfer's operations).
class CrashUploadTransport {
 public:
  virtual ~CrashUploadTransport() = default;
  virtual void SendRequest(const std::string& address, const std::string& request) = 0;
  virtual void Abort() = 0;
  virtual void Reset() = 0;
  // 0 done, 1 idle, 2 running, 5 aborted, anything else a failure.
  virtual int GetResultCode() = 0;
};

// The framework's crash reporter. Constructing the one program-wide object
// makes its filter the process's crash filter; destroying it puts the
// previous filter back. The filter runs after the crash is captured, outside
// the signal context: it writes the report to "crash.txt" in the player's
// folder, closes a demo being recorded and shows the crash window, from
// which the report can be sent when a server host is set.
class CrashHandler {
 public:
  CrashHandler();
  ~CrashHandler();
  CrashHandler(const CrashHandler&) = delete;
  CrashHandler& operator=(const CrashHandler&) = delete;

  static void SetApplication(CrashReportHost* host);
  static CrashReportHost* GetApplication();
  // The host (optionally ":port") the report is sent to; empty (the start
  // value) offers no upload.
  static void SetServerHost(const std::string& host);
  static void SetUploadTransport(CrashUploadTransport* transport);
  // Symbol names of the stack (on by default). Without them the stack is
  // walked by its frame chain and no ".map" file is applied.
  static void SetSymbolsEnabled(bool enabled);

  static platform::CrashFilterResult ExceptionFilter(const platform::CrashReport& report);
  static void HandleException(const platform::CrashReport& report);

  // The report text (lines end in "\r\n") and the error title, before the
  // ".map" names.
  static std::string BuildReport(const platform::CrashReport& report, std::string& errorTitle);
  static std::string WalkStackWithSymbols(const platform::CrashCapture& capture);
  static std::string WalkStackByFrames(const platform::CrashCapture& capture);
  static std::string GetRegisters(const void* context);
  static std::string GetSystemInfo();
  // "crash.txt" in the player's folder (GetDataFolder; the standard error
  // without one), each "\n" written as "\r\n".
  static void WriteCrashFile(const std::string& report);

  static void ShowReportWindow(const std::string& errorTitle, const std::string& report);
  // Builds the upload request and hands it to the transport.
  static void UploadThreadProc();

  // The upload's texts, for tests and the upload thread.
  static const std::string& GetErrorTitle();
  static const std::string& GetErrorText();
  static const std::string& GetUserText();

 private:
  static void ShowSubmitWindow();
  static void ShowProgressWindow();

  platform::CrashFilter previous_ = nullptr;
};

}  // namespace Quib
