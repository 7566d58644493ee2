#pragma once
#include <map>
#include <optional>
#include <string>

namespace Quib {

// The multipart form of a crash report upload.
struct CrashUploadForm {
  std::map<std::string, std::string> extraFields;  // the application's own, sent first
  std::string product;
  std::string version;
  std::string userText;
  std::string errorTitle;
  std::string errorText;
  std::optional<std::string> demo;  // the demo file's bytes, when one is sent
};

inline constexpr const char* kCrashUploadBoundary = "---------------------------7d3e1f30eec";
inline constexpr const char* kCrashUploadPath = "/vantor_error.php";

// The form's body: one part per field, then the demo as a file part, then
// the closing boundary.
std::string BuildCrashUploadBody(const CrashUploadForm& form);

// The whole POST request for `host` ("name" or "name:port") carrying `body`.
std::string BuildCrashUploadRequest(const std::string& host, const std::string& body);

}  // namespace Quib
