#pragma once
// The game's small player files (profiles, their registry, slot lists) as
// object streams: written whole to a temporary file that replaces the old
// one by rename, read with every failure answered rather than thrown.

#include <functional>
#include <string>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

// The stream header followed by what `write` puts after it.
std::string record_bytes(const std::function<void(io::OStream&)>& write);

// Writes the record into a temporary file beside `path` and renames it over
// `path`, making the folders first. False, with the old file untouched, when
// the record could not be made or put in place.
bool write_record_file(const std::string& path, const std::function<void(io::OStream&)>& write);

// Opens the file, checks its header and lets `read` take the content. False
// when the file is missing, is not an object stream, or a read failed; no
// exception leaves.
bool read_record_file(const std::string& path, const std::function<void(io::IStream&)>& read);

// The same over bytes in memory (the header included).
bool read_record_bytes(const std::string& bytes, const std::function<void(io::IStream&)>& read);

}  // namespace orvan::velmora
