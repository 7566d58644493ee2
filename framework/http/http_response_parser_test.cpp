/*
 * Checks HttpResponseParser against replies paired with the outcome, body and length they have to
 * give. A table holds the framing cases, and its replies run whole and in small pieces, so that a
 * result depending on where the bytes are split shows up. Separate tests cover calls after the
 * outcome, header sections past the size limit and bodies long enough to make the parser drop
 * consumed bytes from its buffer. Each reply gets a parser of its own, because a parser does not
 * leave a final outcome.
 */
#include "framework/http/http_response_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Quib {
namespace {

using Outcome = HttpResponseParser::Outcome;

// One reply and what it has to give. content is the body up to the point where parsing stopped, so
// a malformed reply can still expect some; contentLength is the header's value even when chunked
// framing decided the body.
struct ReplyCase {
  const char* name;
  std::string bytes;
  bool serverCloses;  // Finish after the bytes
  Outcome outcome;
  std::string content;
  int contentLength;
};

// Ends after the status line, so a case appends its headers and the empty line itself.
const std::string kOk = "HTTP/1.1 200 OK\r\n";

// In "chunked before a length" the size line "A" means ten bytes, so all of "0123456789" is the
// body although the length says 3, and ContentLength still reports 3. Cases that expect kMalformed
// without a close break the framing themselves; those with a close just stop too early.
std::vector<ReplyCase> Cases() {
  return {
      {"length", kOk + "Content-Length: 5\r\n\r\nhello", false, Outcome::kDone, "hello", 5},
      {"length ignores bytes after the body", kOk + "Content-Length: 2\r\n\r\nhello", false,
       Outcome::kDone, "he", 2},
      {"last length wins", kOk + "Content-Length: 9\r\nContent-Length: 3\r\n\r\nabcdef", false,
       Outcome::kDone, "abc", 3},
      {"header names without regard to case", kOk + "content-LENGTH:4\r\n\r\nwxyz", false,
       Outcome::kDone, "wxyz", 4},
      {"zero length is an empty body", kOk + "Content-Length: 0\r\n\r\n", false, Outcome::kDone, "",
       0},
      {"length cut short", kOk + "Content-Length: 10\r\n\r\nabc", true, Outcome::kMalformed, "abc",
       10},
      {"close-delimited", kOk + "Server: x\r\n\r\nuntil close", true, Outcome::kDone, "until close",
       0},
      {"negative length reads until close", kOk + "Content-Length: -4\r\n\r\nabc", true,
       Outcome::kDone, "abc", -4},
      {"identity is not chunked", kOk + "Transfer-Encoding: identity\r\n\r\n5\r\nhello", true,
       Outcome::kDone, "5\r\nhello", 0},
      {"chunked", kOk + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n",
       false, Outcome::kDone, "Wikipedia", 0},
      {"chunked before a length",
       kOk + "Content-Length: 3\r\ntransfer-encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
       false, Outcome::kDone, "0123456789", 3},
      {"other codings read chunked", kOk + "Transfer-Encoding: gzip\r\n\r\n 2 \r\nab\r\n0\r\n",
       false, Outcome::kDone, "ab", 0},
      {"chunk extension", kOk + "Transfer-Encoding: chunked\r\n\r\n3;name=\"v\"\r\nabc\r\n0;x\r\n",
       false, Outcome::kDone, "abc", 0},
      {"chunk size not hexadecimal", kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\n",
       false, Outcome::kMalformed, "ab", 0},
      {"chunk size empty", kOk + "Transfer-Encoding: chunked\r\n\r\n;x\r\n", false,
       Outcome::kMalformed, "", 0},
      {"chunk data not followed by its line end",
       kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY", false, Outcome::kMalformed, "ab", 0},
      {"chunked cut short", kOk + "Transfer-Encoding: chunked\r\n\r\n8\r\nabc", true,
       Outcome::kMalformed, "abc", 0},
      {"chunked without its last chunk", kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n", true,
       Outcome::kMalformed, "a", 0},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", false,
       Outcome::kNotFound, "", 0},
      {"server error", "HTTP/1.0 500 Oops\r\n\r\n", false, Outcome::kOtherStatus, "", 0},
      {"interim status", "HTTP/1.1 100 Continue\r\n\r\n" + kOk + "\r\n", false,
       Outcome::kOtherStatus, "", 0},
      {"short status line", "HTTP/1.1 2\r\n\r\n", false, Outcome::kOtherStatus, "", 0},
      {"no status line", "Content-Length: 1\r\n\r\nx", false, Outcome::kMalformed, "", 1},
      {"closed inside the headers", kOk + "Content-Le", true, Outcome::kMalformed, "", 0},
      {"closed before anything", "", true, Outcome::kMalformed, "", 0},
  };
}

// Keeps feeding after a final outcome, so the last return value also shows that later pieces did
// not change it. An empty reply makes no Feed call and gets its outcome from Finish alone.
Outcome ParseAll(HttpResponseParser& parser, const ReplyCase& c, size_t piece) {
  Outcome outcome = Outcome::kNeedMore;
  for (size_t i = 0; i < c.bytes.size(); i += piece)
    outcome = parser.Feed(c.bytes.data() + i, std::min(piece, c.bytes.size() - i));
  if (c.serverCloses) outcome = parser.Finish();
  return outcome;
}

TEST(HttpResponseParserTest, RepliesWholeAndByteByByte) {
  for (const ReplyCase& c : Cases()) {
    // The first size passes a reply in a single Feed; 1 splits every "\r\n" and every number of
    // several digits, and 3 puts the cuts at shifting places.
    for (size_t piece : {c.bytes.size() + 1, size_t{1}, size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      HttpResponseParser parser;
      EXPECT_EQ(ParseAll(parser, c, piece), c.outcome);
      EXPECT_EQ(parser.outcome(), c.outcome);
      // These outcomes are set at the status line, before any header or body is read, so there is
      // no content or length to compare.
      if (c.outcome != Outcome::kNotFound && c.outcome != Outcome::kOtherStatus) {
        EXPECT_EQ(parser.Content(), c.content);
        EXPECT_EQ(parser.ContentLength(), c.contentLength);
      }
    }
  }
}

TEST(HttpResponseParserTest, NothingChangesAfterTheOutcome) {
  HttpResponseParser parser;
  const std::string reply = kOk + "Content-Length: 2\r\n\r\nok";
  ASSERT_EQ(parser.Feed(reply.data(), reply.size()), Outcome::kDone);
  // Both calls return at their first line: "more" never reaches the buffer, and the close does not
  // turn a finished reply into a malformed one.
  EXPECT_EQ(parser.Feed("more", 4), Outcome::kDone);
  EXPECT_EQ(parser.Finish(), Outcome::kDone);
  EXPECT_EQ(parser.Content(), "ok");
}

TEST(HttpResponseParserTest, EndlessHeadersAreRefused) {
  // The first filler starts a plausible header and the second has no colon; the limit has to stop
  // both, since neither line ever ends.
  for (const char* filler : {"X-Long: ", "no line end at all "}) {
    SCOPED_TRACE(filler);
    HttpResponseParser parser;
    std::string reply = kOk + filler;
    Outcome outcome = parser.Feed(reply.data(), reply.size());
    const std::string chunk(1000, 'a');
    // The 17 bytes of kOk, the filler and 66 pieces of 1000 pass the 65536 allowed, so 100 rounds
    // are enough and also end the loop if nothing is refused.
    for (int i = 0; i < 100 && outcome == Outcome::kNeedMore; ++i)
      outcome = parser.Feed(chunk.data(), chunk.size());
    EXPECT_EQ(outcome, Outcome::kMalformed);
  }
  // Many short header lines add up the same way.
  HttpResponseParser parser;
  Outcome outcome = parser.Feed(kOk.data(), kOk.size());
  const std::string line = "X-A: b\r\n";
  for (int i = 0; i < 20000 && outcome == Outcome::kNeedMore; ++i)
    outcome = parser.Feed(line.data(), line.size());
  EXPECT_EQ(outcome, Outcome::kMalformed);
}

TEST(HttpResponseParserTest, LargeBodiesArriveWhole) {
  std::string body;
  // 7000 is no multiple of 26, so neighbouring chunks start at different letters and a lost or
  // swapped one changes the body.
  for (int i = 0; i < 200000; ++i) body += static_cast<char>('a' + i % 26);
  std::string chunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";
  for (size_t i = 0; i < body.size(); i += 7000) {
    const std::string part = body.substr(i, 7000);
    char size[16];
    // Chunk sizes are written in hexadecimal: 28 chunks of 7000 bytes as "1b58", then the last
    // 4000 as "fa0".
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunked += std::string(size) + "\r\n" + part + "\r\n";
  }
  chunked += "0\r\n\r\n";
  const std::string sized =
      kOk + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (const std::string& reply : {chunked, sized}) {
    HttpResponseParser parser;
    Outcome outcome = Outcome::kNeedMore;
    // After three pieces pos_ is at 4500, past the 4096 threshold, so from the fourth Feed on the
    // buffer is also shortened in mid-body.
    for (size_t i = 0; i < reply.size(); i += 1500)
      outcome = parser.Feed(reply.data() + i, std::min<size_t>(1500, reply.size() - i));
    EXPECT_EQ(outcome, Outcome::kDone);
    EXPECT_EQ(parser.Content(), body);
  }
}

}  // namespace
}  // namespace Quib
