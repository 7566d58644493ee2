/*
 * Compares the upload body and request, byte for byte, with text assembled from the test's own
 * literals, so a change to the boundary, path or header order in the code under test shows up as a
 * difference.
 */
#include "framework/diagnostics/crash_upload.h"

#include <gtest/gtest.h>

namespace Quib {
namespace {

TEST(CrashUpload, BodyAndRequestAreByteExact) {
  CrashUploadForm form;
  // Given out of order on purpose: the map sorts them, so "alpha" is expected before "zeta".
  form.extraFields = {{"zeta", "last"}, {"alpha", "first"}};
  form.product = "Farm";
  form.version = "1.2";
  form.userText = "It froze\r\nthen crashed";
  form.errorTitle = "Exception at 0001:00000010";
  form.errorText = "Exception: ...\r\n";
  // The explicit length keeps the bytes behind the zero, which would otherwise end the string. The
  // line end and 0xff inside must also arrive unchanged.
  form.demo = std::string("D\0\r\n\xff", 5);
  const std::string b = "-----------------------------7d3e1f30eec";  // "--" and the boundary
  auto part = [&](const std::string& name, const std::string& value) {
    return b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  const std::string expected =
      part("alpha", "first") + part("zeta", "last") + part("prod", "Farm") +
      part("version", "1.2") + part("usertext", "It froze\r\nthen crashed") +
      part("errortitle", "Exception at 0001:00000010") + part("errortext", "Exception: ...\r\n") +
      b + "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tandel.dmo\"\r\n" +
      "Content-Type: application/octet-stream\r\n\r\n" + std::string("D\0\r\n\xff", 5) + "\r\n" +
      b + "--\r\n";
  const std::string body = BuildCrashUploadBody(form);
  EXPECT_EQ(body, expected);

  // The port stays in the Host line, and the length counts the body alone, without the headers.
  EXPECT_EQ(BuildCrashUploadRequest("errors.example:8080", body),
            "POST /vantor_error.php HTTP/1.1\r\n"
            "Content-Type: multipart/form-data; boundary=---------------------------7d3e1f30eec\r\n"
            "User-Agent: Mozilla/4.0 (compatible; tandel)\r\n"
            "Host: errors.example:8080\r\n"
            "Content-Length: " +
                std::to_string(expected.size()) +
                "\r\n"
                "Connection: close\r\n\r\n" +
                expected);

  // Without a demo and extra fields: the five parts and the closing boundary.
  form.demo.reset();
  // The five fixed fields remain, and the closing boundary then follows "errortext" directly.
  form.extraFields.clear();
  EXPECT_EQ(BuildCrashUploadBody(form), part("prod", "Farm") + part("version", "1.2") +
                                            part("usertext", "It froze\r\nthen crashed") +
                                            part("errortitle", "Exception at 0001:00000010") +
                                            part("errortext", "Exception: ...\r\n") + b + "--\r\n");
}

}  // namespace
}  // namespace Quib
