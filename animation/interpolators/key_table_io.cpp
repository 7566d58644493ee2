#include "animation/interpolators/key_table_io.h"

#include <algorithm>

#include "libs/io/stream_primitives.h"

namespace orvan::g {

bool read_key_count(io::IStream& in, std::int32_t& count, bool escape) {
  count = 0;
  std::int32_t stored = 0;
  if (!io::stream_ok(io::read_int32(in, stored))) return false;
  if (escape && stored == announced_count && !io::stream_ok(io::read_int32(in, stored)))
    return false;
  count = std::max(stored, 0);
  return true;
}

std::size_t reservation_for(io::IStream& in, std::int32_t count, std::size_t element_size) {
  if (count <= 0) return 0;
  const std::int64_t left = in.bytes_left();
  // A stream that cannot tell what is left gets room for a modest table; the
  // rest grows as the elements come.
  const std::size_t cap =
      left < 0 ? 1024 : static_cast<std::size_t>(left) / std::max<std::size_t>(element_size, 1);
  return std::min(static_cast<std::size_t>(count), cap);
}

}  // namespace orvan::g
