/*
 * Writes and reads the 32-bit count that precedes a container's elements, and streams
 * text-to-number maps through the map templates.
 */
#include "libs/io/container_io.h"

namespace orvan::io::container_detail {

bool write_count(OStream& out, std::size_t count) {
  if (count > 0xFFFFFFFFu) {
    out.setstate(Stream::failbit);
    return false;
  }
  return out.write_raw4(static_cast<std::uint32_t>(count));
}

bool read_count(IStream& in, std::uint32_t& count, bool announced) {
  if (!in.read_raw4(count)) return false;
  // For sequences, 0xFFFFFFFE (-2) is replaced by the next u32; for sets and maps it stays a
  // count.
  if (announced && count == announced_count && !in.read_raw4(count)) return false;
  return !in.refuse_excess(count);
}

}  // namespace orvan::io::container_detail

namespace orvan::io {

OStream& io_write_container(OStream& out, const std::map<std::string, int>& items) {
  return write_map(out, items);
}

IStream& io_read_container(IStream& in, std::map<std::string, int>& items) {
  return read_map(in, items);
}

}  // namespace orvan::io
