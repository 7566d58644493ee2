#pragma once
// What the crash report tests share: the reporter installed in a child
// process with an application that leaves its traces in files of the current
// folder (the player's folder there), for the test's own process to read after the child died.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "framework/diagnostics/crash_handler.h"
#include "framework/http/loopback_http_server.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "platform/testing/temp_folder.h"

namespace Quib::test {

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// The application as the crash reporter sees it.
class FileHost : public CrashReportHost {
 public:
  std::mutex* blockOn = nullptr;  // the header waits for this lock
  bool recording = true;
  long mainThread = ThreadId();

  void HideWindow() override { WriteFile("hidden.txt", "yes"); }
  std::string GetCrashReportHeader() override {
    if (blockOn) std::lock_guard<std::mutex> wait(*blockOn);
    return Format("Product: Farm\r\nPrimary ThreadId: %lX\r\n", mainThread);
  }
  void CopyToClipboard(const std::string& text) override { WriteFile("clipboard.txt", text); }
  std::string GetProductName() override { return "Farm"; }
  std::string GetProductVersion() override { return "1.0.0.0"; }
  void AddCrashReportFields(std::map<std::string, std::string>& fields) override {
    fields["level"] = "3";
  }
  std::string GetCrashDemoFileName() override { return {}; }
  bool FinishDemoForCrash(std::string& fileName) override {
    if (!recording) return false;
    fileName = "farm.dmo";
    WriteFile(fileName, std::string("DMO\0\x01\xff", 6));
    return true;
  }
  bool ReadFileForUpload(const std::string& fileName, std::string& bytes) override {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    bytes = ReadFile(fileName);
    return true;
  }
};

// The reporter with the file host, in the child.
inline void InstallReporter(FileHost& host, CrashUploadTransport* transport,
                            const std::string& server) {
  new CrashHandler;  // lives until the child dies
  CrashHandler::SetApplication(&host);
  CrashHandler::SetUploadTransport(transport);
  CrashHandler::SetServerHost(server);
  platform::SetCrashWatchdogSeconds(3);
}

// crash.txt as the report: the line feed written after it, then every
// CR CR LF of a text-mode file, back to the report's own CR LF.
inline std::string ReportOf(std::string file) {
  EXPECT_GE(file.size(), 2u);
  if (file.size() < 2) return {};
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  file.resize(file.size() - 2);
  std::string report;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file.compare(i, 3, "\r\r\n") == 0) continue;
    report += file[i];
  }
  return report;
}

// The request the server must receive for the report in "crash.txt", written
// out byte by byte rather than by the code under test.
inline std::string ExpectedRequest(const std::string& host, const std::string& userText) {
  const std::string report = ReportOf(ReadFile("crash.txt"));
  const std::string logical = report.substr(report.find("Logical Address: ") + 17, 13);
  const std::string b = "-----------------------------7d3e1f30eec";
  auto part = [&](const char* name, const std::string& value) {
    return b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  const std::string body =
      part("level", "3") + part("prod", "Farm") + part("version", "1.0.0.0") +
      part("usertext", userText) + part("errortitle", "Exception at " + logical) +
      part("errortext", report) + b +
      "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tandel.dmo\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
      std::string("DMO\0\x01\xff", 6) + "\r\n" + b + "--\r\n";
  return "POST /vantor_error.php HTTP/1.1\r\n"
         "Content-Type: multipart/form-data; boundary=---------------------------7d3e1f30eec\r\n"
         "User-Agent: Mozilla/4.0 (compatible; tandel)\r\n"
         "Host: " +
         host + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// A server that is down for a moment: the first upload gets an error, the
// ones after it are taken.
inline LoopbackHttpServer::Reply DownOnceThenOk() {
  auto served = std::make_shared<std::atomic<int>>(0);
  return [served](int connection, const std::string&) {
    LoopbackHttpServer::SendAll(connection, ++*served == 1
                                                ? "HTTP/1.1 503 Service Unavailable\r\n\r\n"
                                                : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  };
}

inline std::string HostOf(const LoopbackHttpServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

// Each test in a fresh current folder, which is the player's folder too:
// the report is read from there.
class CrashReportDeathTest : public testing::Test {
 protected:
  CrashReportDeathTest() { SetDataFolder(folder_.Path()); }
  ~CrashReportDeathTest() override { SetDataFolder(std::string()); }
  platform::test_support::TempFolder folder_{"crash"};
  platform::test_support::ScopedCurrentFolder current_{folder_.Path()};
};

}  // namespace Quib::test
