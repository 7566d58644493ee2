#pragma once
// The game's player files (profiles, their registry, slot lists, saved
// games, score tables) as object streams: written whole to a temporary file
// that replaces the old one by rename, read with every failure answered
// rather than thrown. Every file ends in a CRC-32 trailer (record_trailer.h);
// a file whose trailer does not match, or that holds bytes after its
// record, is damaged.

#include <cstdint>
#include <functional>
#include <string>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

// The stream header followed by what `write` puts after it; empty when the
// record could not be made.
std::string record_bytes(const std::function<void(io::OStream&)>& write);
// The same with the file's trailer: what a player file holds.
std::string record_file_bytes(const std::function<void(io::OStream&)>& write);

// A write of a player file that failed: what it kept ("game" a saved
// game, "profile", "players" the list of players, "slots" a slot list,
// "scores", "notices" what is kept to be told), the folder the file was to
// go in and the system's reason.
struct WriteFailure {
  std::string folder;
  std::string reason;
  std::string what;
};
// What a player file of that name keeps, as `WriteFailure::what` names it.
std::string kept_by_file(const std::string& path);
// The failure of a write of `path` that the atomic write described as `why`.
WriteFailure write_failure(const std::string& path, const std::string& why);

// Writes the record with its trailer into a temporary file beside `path`
// and renames it over `path`, making the folders first; a file that holds
// those bytes already is left untouched. False, with the old
// file untouched and `failure` (when given) saying why, when the record
// could not be made or put in place.
bool write_record_file(const std::string& path, const std::function<void(io::OStream&)>& write,
                       WriteFailure* failure = nullptr);

// The largest file of each kind the game reads, far above what it writes:
// a larger file is refused before any of it is read. A profile, a list of
// players or slots, the notices: a few kilobytes. A saved game: some
// hundred kilobytes.
inline constexpr std::uint64_t small_record_limit = std::uint64_t{1} << 20;
inline constexpr std::uint64_t game_record_limit = std::uint64_t{64} << 20;

// How reading a record file went.
struct RecordRead {
  bool ok = false;
  // No file at the path (nothing damaged).
  bool missing = false;
  // Why not, naming the file; empty after a success.
  std::string error;

  explicit operator bool() const { return ok; }
};

// Reads the file whole, checks its trailer and header and lets `read` take
// the record, which must end where the file does. A file larger than
// `limit` bytes is refused unread. An exception `read` raises is answered
// with its text.
RecordRead read_record(const std::string& path, const std::function<void(io::IStream&)>& read,
                       std::uint64_t limit = small_record_limit);
// True when `read_record` succeeded.
bool read_record_file(const std::string& path, const std::function<void(io::IStream&)>& read,
                      std::uint64_t limit = small_record_limit);

// The same over a file's bytes in memory (the header included, the trailer
// optional). Empty when the record was read whole, else why not.
std::string read_record_data(const std::string& bytes,
                             const std::function<void(io::IStream&)>& read);
bool read_record_bytes(const std::string& bytes, const std::function<void(io::IStream&)>& read);

// The whole file, its size learnt first; false when it cannot be read or
// is not a regular file of at most `limit` bytes (`too_large`, when given,
// then says whether its size was the reason).
bool read_file_bytes(const std::string& path, std::string& bytes, std::uint64_t limit,
                     bool* too_large = nullptr);
// Whether the file at `path` holds exactly `bytes` (so that writing them
// again would change nothing).
bool file_holds(const std::string& path, const std::string& bytes);

// Whether the name is that of a temporary file a write of `base` left
// behind when it was cut short: `base` in the program's own temporary form
// (platform::IsTemporaryLeftover).
bool is_temporary_leftover(const std::string& name, const std::string& base);
// Removes the regular files in `folder` that are temporary leftovers of a
// file `is_own` accepts the name of; answers how many went.
int remove_temporary_leftovers(const std::string& folder,
                               const std::function<bool(const std::string& base)>& is_own);

}  // namespace orvan::velmora
