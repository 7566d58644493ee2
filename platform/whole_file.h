#pragma once
#include <cstdint>
#include <string>

namespace platform {

// How reading a whole file went.
enum class WholeFileRead { Ok, Missing, NotAFile, TooLarge, Unreadable };

// Reads the file whole into `bytes`, its size learnt first: a file of more
// than `limit` bytes is refused before any of it is read, and one that is not
// a regular file (a pipe, a device) is never waited on. `bytes` is empty
// unless Ok.
WholeFileRead ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit);

}  // namespace platform
