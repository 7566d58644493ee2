/*
 * Turns the bytes of one reply into an outcome and a decoded body, whatever sizes the pieces
 * arrive in. Feed appends to one buffer and Parse consumes it from pos_: header lines up to the
 * empty one, which picks the body state, then body bytes that move to content_. A step that lacks
 * bytes returns with pos_ at the start of the unread part, so the next Feed resumes there. Once
 * outcome_ leaves kNeedMore, Feed and Finish only repeat it.
 */
#include "framework/http/http_response_parser.h"

#include <strings.h>
#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/util/string_utils.h"

namespace Quib {

namespace {

// The value after "name:" when the line is that header (name without regard to case).
bool HeaderValue(const std::string& line, const char* name, std::string& value) {
  const size_t n = std::strlen(name);
  // The size test comes first because line[n] is read next. The colon has to follow the name
  // directly, so "Content-Length : 5" does not match.
  if (line.size() <= n || line[n] != ':' || strncasecmp(line.c_str(), name, n) != 0) return false;
  value = TrimSpace(line.substr(n + 1));
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

HttpResponseParser::Outcome HttpResponseParser::Feed(const char* data, size_t size) {
  if (outcome_ != Outcome::kNeedMore) return outcome_;
  // Drop what was consumed so a long body does not keep its bytes twice.
  if (pos_ > 4096 && pos_ * 2 > buffer_.size()) {
    // Waiting until over half the buffer is consumed keeps the moved rest smaller than what is
    // freed. pos_ indexes buffer_, so the two change together.
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  buffer_.append(data, size);
  Parse();
  return outcome_;
}

HttpResponseParser::Outcome HttpResponseParser::Finish() {
  if (outcome_ != Outcome::kNeedMore) return outcome_;
  if (headersDone_ && body_ == Body::kUntilClose) {
    content_.append(buffer_, pos_, std::string::npos);
    pos_ = buffer_.size();
    End(Outcome::kDone);
  } else {
    End(Outcome::kMalformed);
  }
  return outcome_;
}

void HttpResponseParser::ParseHeaderLine(const std::string& line) {
  std::string value;
  if (line.compare(0, 7, "HTTP/1.") == 0) {
    sawStatus_ = true;
    // The code follows the nine characters of "HTTP/1.1 ". A line too short for it gives an empty
    // or partial code, which ends as kOtherStatus.
    const std::string status = line.size() > 9 ? line.substr(9, 3) : std::string();
    if (status == "404") {
      End(Outcome::kNotFound);
      return;
    }
    if (status != "200") {
      End(Outcome::kOtherStatus);
      return;
    }
  } else if (HeaderValue(line, "Transfer-Encoding", value)) {
    // Any coding but "identity" selects chunked reading; a later header of this name replaces the
    // choice.
    chunked_ = strcasecmp(value.c_str(), "identity") != 0;
  } else if (HeaderValue(line, "Content-Length", value)) {
    // Decimal digits as atoi reads them; a value past the 32-bit range is
    // kept at its maximum, which the connection then cannot satisfy.
    size_t i = (!value.empty() && (value[0] == '+' || value[0] == '-')) ? 1 : 0;
    const bool negative = i == 1 && value[0] == '-';
    // Capping after each digit keeps length * 10 far inside long long however many digits come.
    long long length = 0;
    const size_t digitsStart = i;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
      length = std::min<long long>(length * 10 + (value[i] - '0'), INT_MAX);
    if (i == digitsStart) length = 0;
    contentLength_ = static_cast<int>(negative ? -length : length);
    // "-4" leaves contentLength_ at -4 but does not delimit the body, which then runs until the
    // close.
    haveLength_ = i > digitsStart && !negative;
  } else if (line.empty()) {
    headersDone_ = true;
    if (!sawStatus_) {
      End(Outcome::kMalformed);
      return;
    }
    // The choice waits for the empty line, so chunked wins over a length in whichever order the
    // two headers came.
    if (chunked_) {
      body_ = Body::kChunkSize;
    } else if (haveLength_) {
      body_ = Body::kLength;
      remaining_ = static_cast<size_t>(contentLength_);
      // Has to end here: the kLength state returns when it can take nothing and would wait for
      // bytes that never come.
      if (remaining_ == 0) {
        End(Outcome::kDone);
        return;
      }
    } else {
      body_ = Body::kUntilClose;
    }
  }
}

bool HttpResponseParser::ParseChunkSize() {
  const size_t eol = buffer_.find("\r\n", pos_);
  if (eol == std::string::npos) {
    if (Available() > kMaxHeaderBytes) End(Outcome::kMalformed);
    return false;
  }
  std::string line = buffer_.substr(pos_, eol - pos_);
  pos_ = eol + 2;
  // A chunk extension follows the size after ';'.
  const size_t semicolon = line.find(';');
  if (semicolon != std::string::npos) line.resize(semicolon);
  line = TrimSpace(line);
  // Fifteen hexadecimal digits are 60 bits, so stoull below can neither overflow nor fail to find
  // a number.
  if (line.empty() || line.size() > 15 || !std::all_of(line.begin(), line.end(), IsHexDigit)) {
    End(Outcome::kMalformed);
    return false;
  }
  remaining_ = std::stoull(line, nullptr, 16);
  if (remaining_ == 0) {
    End(Outcome::kDone);
    return false;
  }
  body_ = Body::kChunkData;
  return true;
}

void HttpResponseParser::Parse() {
  while (outcome_ == Outcome::kNeedMore) {
    if (!headersDone_) {
      const size_t eol = buffer_.find("\r\n", pos_);
      if (eol == std::string::npos) {
        // headerBytes_ counts finished lines only; adding the unread bytes bounds a line that
        // never ends.
        if (headerBytes_ + Available() > kMaxHeaderBytes) End(Outcome::kMalformed);
        return;
      }
      const std::string line = buffer_.substr(pos_, eol - pos_);
      headerBytes_ += eol + 2 - pos_;
      pos_ = eol + 2;
      if (headerBytes_ > kMaxHeaderBytes) {
        End(Outcome::kMalformed);
        return;
      }
      ParseHeaderLine(line);
      // Back to the loop's test, as the line may have set a final outcome.
      continue;
    }
    switch (body_) {
      case Body::kUntilClose:
        content_.append(buffer_, pos_, std::string::npos);
        pos_ = buffer_.size();
        return;
      case Body::kLength:
      case Body::kChunkData: {
        const size_t take = std::min(remaining_, Available());
        // remaining_ is above 0 in both states, so taking nothing means the buffer is used up.
        if (take == 0) return;
        content_.append(buffer_, pos_, take);
        pos_ += take;
        remaining_ -= take;
        if (remaining_ == 0) {
          if (body_ == Body::kLength)
            End(Outcome::kDone);
          else
            body_ = Body::kChunkEnd;
        }
        break;
      }
      case Body::kChunkEnd:
        // The two bytes may arrive in separate Feeds; nothing is consumed until both are there.
        if (Available() < 2) return;
        if (buffer_.compare(pos_, 2, "\r\n") != 0) {
          End(Outcome::kMalformed);
          return;
        }
        pos_ += 2;
        body_ = Body::kChunkSize;
        break;
      case Body::kChunkSize:
        if (!ParseChunkSize()) return;
        break;
    }
  }
}

}  // namespace Quib
