#include "framework/util/parse_int_in_range.h"

#include <charconv>
#include <system_error>

namespace Quib {

bool ParseIntInRange(const std::string& text, long long low, long long high, long long* out) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a '-' but no '+' and no blanks, as wanted.
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value, 10);
  if (error != std::errc() || end != last || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace Quib
