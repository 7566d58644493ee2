/*
 * Collects the segments between separators in one pass; n separators give n + 1 segments, so an
 * empty text gives one empty segment.
 */
#include "libs/core/split_text.h"

namespace orvan {

std::vector<std::string> split_text(const std::string& text, char separator) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    // Without a further separator the length is huge, and substr cuts it to the rest.
    segments.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return segments;
    start = at + 1;
  }
}

}  // namespace orvan
