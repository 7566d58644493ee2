#pragma once
// The end of every file the game writes: a tag and the CRC-32 of every byte
// before it, so that a file changed on the disk is told from a good one. A
// file without the tag (written before the trailer existed) still reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvan::velmora {

// "VCRC" followed by the CRC-32 (little-endian) of everything before it.
constexpr std::size_t record_trailer_size = 8;

// The CRC-32 of the bytes.
std::uint32_t crc_of(const char* data, std::size_t size);

// Appends the trailer to the bytes.
void add_record_trailer(std::string& bytes);

enum class RecordTrailer {
  absent,   // no tag: an older file, read as it is
  good,     // the tag and a matching CRC: removed from the bytes
  damaged,  // the tag with a CRC that does not match
};
// Checks the bytes' trailer; `content` becomes the size of what precedes a
// good one (else it is left alone).
RecordTrailer check_record_trailer(std::string_view bytes, std::size_t& content);
// Checks the bytes' trailer and, when it is good, cuts it off.
RecordTrailer take_record_trailer(std::string& bytes);

}  // namespace orvan::velmora
