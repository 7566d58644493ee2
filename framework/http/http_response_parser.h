#pragma once
#include <cstddef>
#include <string>

namespace Quib {

// Reads one HTTP/1.x reply as its bytes arrive: the status line, the headers
// it acts on ("Content-Length", "Transfer-Encoding") and the body, whose
// chunked encoding it removes. Header names are compared without regard to case.
class HttpResponseParser {
 public:
  enum class Outcome {
    kNeedMore,     // the reply is not complete yet
    kDone,         // the whole body was received
    kNotFound,     // status "404"
    kOtherStatus,  // a status other than "200" and "404"
    kMalformed,    // the reply broke its own framing or ended early
  };

  // Appends received bytes and parses as far as they go. Once an outcome
  // other than kNeedMore was given, further bytes are ignored.
  Outcome Feed(const char* data, size_t size);
  // The server closed the connection: a body delimited by the close is complete;
  // anything else still missing makes the reply malformed.
  Outcome Finish();

  Outcome outcome() const { return outcome_; }
  // The body received so far, chunked encoding removed.
  const std::string& Content() const { return content_; }
  // The value of the last "Content-Length" header, 0 without one.
  int ContentLength() const { return contentLength_; }
  bool Chunked() const { return chunked_; }

  // A header section larger than this is refused as malformed.
  static constexpr size_t kMaxHeaderBytes = 64 * 1024;

 private:
  enum class Body { kUntilClose, kLength, kChunkSize, kChunkData, kChunkEnd };

  void Parse();
  void ParseHeaderLine(const std::string& line);
  // Consumes one chunk size line; false when none is complete yet.
  bool ParseChunkSize();
  void End(Outcome outcome) { outcome_ = outcome; }
  size_t Available() const { return buffer_.size() - pos_; }

  std::string buffer_;
  size_t pos_ = 0;
  size_t headerBytes_ = 0;
  bool headersDone_ = false;
  bool chunked_ = false;
  bool haveLength_ = false;
  bool sawStatus_ = false;
  int contentLength_ = 0;
  size_t remaining_ = 0;
  Body body_ = Body::kUntilClose;
  Outcome outcome_ = Outcome::kNeedMore;
  std::string content_;
};

}  // namespace Quib
