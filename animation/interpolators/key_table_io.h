#pragma once
// Counts and values of key tables on object streams.
#include <cstdint>

#include "libs/io/istream.h"

namespace orvan::g {

// A count of -2 announces the real count in the next int32.
inline constexpr std::int32_t announced_count = -2;

// Reads an int32 count; with `escape`, -2 is followed by the real count.
// False when the stream failed; a negative count reads as 0.
bool read_key_count(io::IStream& in, std::int32_t& count, bool escape);

// How many elements of `element_size` bytes to reserve room for: the count,
// but never more than the bytes left in the stream can hold.
std::size_t reservation_for(io::IStream& in, std::int32_t count, std::size_t element_size);

}  // namespace orvan::g
