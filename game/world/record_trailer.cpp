/*
 * Appends and checks the eight bytes that end a record file. The check sum covers the tag as well
 * as the record, so writer and checker must both count the tag in. Checking only reports where the
 * content ends; the taking form also cuts the bytes there.
 */
#include "game/world/record_trailer.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace orvan::velmora {

namespace {

constexpr char tag[4] = {'V', 'C', 'R', 'C'};

}  // namespace

std::uint32_t crc_of(const char* data, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as a 32-bit count.
  while (size > 0) {
    // Pieces of at most 1 GiB carry the running sum on, so 2.5 GiB goes in as 1, 1 and 0.5 with
    // the same result as one pass.
    const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), piece);
    data += piece;
    size -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

void add_record_trailer(std::string& bytes) {
  bytes.append(tag, sizeof tag);
  const std::uint32_t crc = crc_of(bytes.data(), bytes.size());
  // The lowest byte goes first: 0x11223344 is stored as 44 33 22 11.
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<char>((crc >> shift) & 0xFF));
}

RecordTrailer check_record_trailer(std::string_view bytes, std::size_t& content) {
  if (bytes.size() < record_trailer_size) return RecordTrailer::absent;
  const std::size_t tag_at = bytes.size() - record_trailer_size;
  if (std::memcmp(bytes.data() + tag_at, tag, sizeof tag) != 0) return RecordTrailer::absent;
  std::uint32_t stored = 0;
  // Going from the last byte down rebuilds the number, and the unsigned cast keeps bytes above
  // 0x7F from spreading their sign.
  for (int i = 3; i >= 0; --i)
    stored = (stored << 8) | static_cast<unsigned char>(bytes[tag_at + sizeof tag + i]);
  if (stored != crc_of(bytes.data(), tag_at + sizeof tag)) return RecordTrailer::damaged;
  content = tag_at;
  return RecordTrailer::good;
}

RecordTrailer take_record_trailer(std::string& bytes) {
  std::size_t content = bytes.size();
  const RecordTrailer trailer = check_record_trailer(bytes, content);
  // Without a good trailer the size is unchanged and this does nothing.
  bytes.resize(content);
  return trailer;
}

}  // namespace orvan::velmora
