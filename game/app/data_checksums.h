#pragma once
// The list of the program's data that the build writes beside it: every
// entry of "main.pak" and "xml.pak" and every file of the data tree, each
// with its size and the CRC-32 of its bytes (as the game reads them). The
// start holds the data it finds against it, before anything is played.
//
// The text: a first line naming the form, one line per file in name order,
// "<crc32, 8 hex digits> <size> <name>" (names with '/'), and a last line
// "end <crc32 of every byte before it>" so that a damaged list is told
// apart from damaged data.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Quib {
class PakInterface;
}

namespace orvan::velmora {

// Its name in the data folder.
inline constexpr const char* data_checksums_file = "checksums.txt";
// The first line of the list.
inline constexpr std::string_view data_checksums_form = "velmora data checksums 1";
// Far larger than the list of the game's data ever is.
inline constexpr std::size_t data_checksums_limit = std::size_t{8} << 20;

struct DataChecksum {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

using DataChecksums = std::map<std::string, DataChecksum>;

// zlib's CRC-32 of the bytes.
std::uint32_t data_crc(const void* bytes, std::size_t size);

// The list's text for the files.
std::string data_checksums_text(const DataChecksums& files);

// Reads the list's text into `files`; false with `why` (for the player)
// when it is not a whole list.
bool read_data_checksums(std::string_view text, DataChecksums& files, std::string& why);

// Holds the data in the current folder against the list beside it: the
// entries each archive mounted in `paks` serves, and every listed file of
// the tree that is there (a folder standing in for a missing archive must
// hold all of its entries). What is wrong, for the player, naming the
// archive and the entry or the file; empty when the data is as built. A
// stop asked (platform::StopRequested) ends it between two files: its
// answer is then no verdict.
std::string data_checksums_fault(const Quib::PakInterface& paks);

}  // namespace orvan::velmora
