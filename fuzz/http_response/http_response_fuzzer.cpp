// Feeds arbitrary bytes to the HTTP reply parser as a socket would deliver
// them: the first input byte picks the size of the pieces, and the server
// closes the connection after the last one.
#include <cstddef>
#include <cstdint>

#include "framework/http/http_response_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] == 0 ? size : data[0];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t count = size - 1;
  Quib::HttpResponseParser parser;
  using Outcome = Quib::HttpResponseParser::Outcome;
  Outcome outcome = Outcome::kNeedMore;
  for (size_t i = 0; i < count; i += piece) {
    const size_t n = count - i < piece ? count - i : piece;
    outcome = parser.Feed(bytes + i, n);
  }
  const Outcome last = parser.Finish();
  // Once given, an outcome stays; the body never holds more than was received.
  if (outcome != Outcome::kNeedMore && last != outcome) __builtin_trap();
  if (last == Outcome::kNeedMore) __builtin_trap();
  if (parser.Content().size() > count) __builtin_trap();
  return 0;
}
