/*
 * Builds the bytes of a crash report upload: a multipart body with a part per form field, an
 * optional demo file and a closing boundary, then the HTTP POST request around it. The body must
 * be finished first, because its size becomes the Content-Length. Nothing is sent here.
 */
#include "framework/diagnostics/crash_upload.h"

namespace Quib {
namespace {

void add_part(std::string& body, const std::string& name, const std::string& value) {
  body += "--";
  body += kCrashUploadBoundary;
  body += "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
  body += value;
  body += "\r\n";
}

}  // namespace

std::string BuildCrashUploadBody(const CrashUploadForm& form) {
  std::string body;
  // The map yields its names in sorted order, whatever order they were added in.
  for (const auto& [name, value] : form.extraFields) add_part(body, name, value);
  add_part(body, "prod", form.product);
  add_part(body, "version", form.version);
  add_part(body, "usertext", form.userText);
  add_part(body, "errortitle", form.errorTitle);
  add_part(body, "errortext", form.errorText);
  // A demo that is present but empty still gets its part, with no bytes in it.
  if (form.demo) {
    body += "--";
    body += kCrashUploadBoundary;
    body +=
        "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tandel.dmo\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    body += *form.demo;
    body += "\r\n";
  }
  body += "--";
  body += kCrashUploadBoundary;
  body += "--\r\n";
  return body;
}

std::string BuildCrashUploadRequest(const std::string& host, const std::string& body) {
  std::string request = "POST ";
  request += kCrashUploadPath;
  request += " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=";
  request += kCrashUploadBoundary;
  request += "\r\nUser-Agent: Mozilla/4.0 (compatible; tandel)\r\nHost: " + host +
             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  request += body;
  return request;
}

}  // namespace Quib
