/*
 * Writes and reads the list of checksums, and holds the archives and the data tree against it.
 * data_checksums_fault() drives the check: it loads the list, has read_data_checksums() validate
 * it as a whole, compares the entries served from each archive that is present, then the files of
 * the tree. Findings gather in one vector, archives first, and the first is told with a count of
 * the rest. Writer and reader both rely on the sorted order of the map. Paths are relative, so the
 * current folder must be the data folder.
 */
#include "game/app/data_checksums.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "framework/util/pak_interface.h"
#include "platform/file_names.h"
#include "platform/start_gate.h"

namespace orvan::velmora {
namespace {

// Each archive with the folder of the tree it packs.
constexpr std::array<std::pair<const char*, const char*>, 2> packed = {
    {{"xml.pak", "xml"}, {"main.pak", "data"}}};

constexpr std::size_t piece = 1 << 16;

std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Takes lower-case digits alone, the form hex8() writes, so each checksum has a single spelling.
bool read_hex8(std::string_view text, std::uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// A size as the build writes it: decimal, no sign, no leading zero, below 2^40.
bool read_size(std::string_view text, std::uint64_t& value) {
  // 2^40 is 1099511627776, 13 digits long, so the length limit keeps the value far from
  // overflowing 64 bits and the last test settles the 13-digit cases. A lone "0" passes; "012"
  // does not.
  if (text.empty() || text.size() > 13 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value < (std::uint64_t{1} << 40);
}

// A name read below the data folder: relative, its parts plain.
bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/' || name.back() == '/') return false;
  for (const char c : name)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  std::size_t from = 0;
  // For "a/b" the parts are [0, 1) and [2, 3). The last find() gives npos, min() turns it into the
  // size 3, and from becomes 4, which ends the loop.
  while (from <= name.size()) {
    const std::size_t to = std::min(name.find('/', from), name.size());
    const std::string_view part = name.substr(from, to - from);
    if (part.empty() || part == "." || part == "..") return false;
    from = to + 1;
  }
  return true;
}

// The list file's bytes, read by its size; false with `why`.
bool read_list_file(std::string& text, std::string& why) {
  std::uint64_t size = 0;
  const int fd = platform::OpenRegularFile(data_checksums_file, O_RDONLY, &size);
  if (fd < 0) {
    why = errno == ENOENT                       ? "is missing"
          : (errno == ENXIO || errno == EISDIR) ? "is not a file"
                                                : std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  // Checked before the resize, so the file's size cannot ask for more than 8 MiB of memory.
  if (size > data_checksums_limit) {
    why = "is damaged: it is far larger than the list of the game's data";
    ok = false;
  } else {
    text.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    // One read() may be interrupted or return fewer bytes than asked, hence the loop. An early end
    // of file leaves got short, which is reported as a failure.
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ok = got == text.size();
    if (!ok) why = "cannot be read whole";
  }
  ::close(fd);
  return ok;
}

// Checks one file of the tree against its line; "" when it matches, else
// what is wrong ("missing" when there is none).
std::string file_fault(const std::string& name, const DataChecksum& listed) {
  std::uint64_t size = 0;
  const int fd = platform::OpenRegularFile(name.c_str(), O_RDONLY, &size);
  if (fd < 0)
    return errno == ENOENT ? "missing" : (errno == ENXIO || errno == EISDIR) ? "not a file" : "unreadable";
  std::string fault;
  if (size != listed.size) {
    fault = "damaged";
  } else {
    // Kept per thread between calls so that each file does not allocate its own 64 KiB.
    static thread_local std::vector<unsigned char> bytes(piece);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t total = 0;
    for (;;) {
      const ssize_t n = ::read(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fault = "unreadable";
      if (n <= 0) break;
      crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
      total += static_cast<std::uint64_t>(n);
      // A file that grew after its size was taken is given up here; total then differs from the
      // listed size, so it counts as damaged.
      if (total > listed.size) break;
    }
    if (fault.empty() && (total != listed.size || crc != listed.crc)) fault = "damaged";
  }
  ::close(fd);
  return fault;
}

// The CRC-32 of an entry's bytes as the game reads them (unmasked).
std::uint32_t entry_crc(const Quib::PakEntry& entry) {
  const std::uint8_t* stored = Quib::PakEntryStoredBytes(entry);
  std::array<unsigned char, piece> bytes;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0, size = static_cast<std::size_t>(entry.size); at < size;) {
    const std::size_t n = std::min(piece, size - at);
    // The stored bytes are unmasked into a local buffer, piece by piece, so the archive's own
    // bytes stay as they are.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = stored[at + i] ^ Quib::PakMaskByte;
    crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
    at += n;
  }
  return static_cast<std::uint32_t>(crc);
}

bool is_file(const char* name) {
  struct stat about {};
  return ::stat(name, &about) == 0 && S_ISREG(about.st_mode);
}

// The faults of one archive's entries against the listed files of its folder.
void archive_faults(const Quib::PakInterface& paks, const char* archive, const std::string& folder,
                    const DataChecksums& files, std::vector<std::string>& faults) {
  const std::string damaged = std::string(archive) + " is damaged: its entry \"";
  std::set<std::string> served;
  for (const Quib::PakEntry* entry : paks.ServedEntries(archive)) {
    // Returns rather than breaks: served would be incomplete, and the pass below would report the
    // entries not yet seen as missing.
    if (platform::StopRequested()) return;
    std::string name = entry->name;
    std::replace(name.begin(), name.end(), '\\', '/');
    served.insert(name);
    const auto listed = files.find(name);
    if (listed == files.end()) {
      faults.push_back(damaged + name + "\" is not one it was built with");
    } else if (static_cast<std::uint64_t>(entry->size) != listed->second.size ||
               entry_crc(*entry) != listed->second.crc) {
      faults.push_back(damaged + name + "\" is not as it was built");
    }
  }
  // The map is sorted, so names with the prefix "xml/" stand together: the walk starts at the
  // first of them and ends at the first name without it.
  for (auto it = files.lower_bound(folder); it != files.end() && it->first.rfind(folder, 0) == 0;
       ++it)
    if (served.count(it->first) == 0) faults.push_back(damaged + it->first + "\" is missing");
}

}  // namespace

std::uint32_t data_crc(const void* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    // zlib takes the length as uInt, commonly narrower than size_t, so the bytes go in pieces of
    // at most 1 GiB. Carrying crc along gives the same result as one piece would.
    const std::size_t n = std::min<std::size_t>(size, 1u << 30);
    crc = crc32(crc, at, static_cast<uInt>(n));
    at += n;
    size -= n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string data_checksums_text(const DataChecksums& files) {
  std::string text = std::string(data_checksums_form) + "\n";
  for (const auto& [name, sum] : files)
    text += hex8(sum.crc) + " " + std::to_string(sum.size) + " " + name + "\n";
  return text + "end " + hex8(data_crc(text.data(), text.size())) + "\n";
}

bool read_data_checksums(std::string_view text, DataChecksums& files, std::string& why) {
  files.clear();
  const auto fail = [&](std::string what) {
    files.clear();
    why = std::move(what);
    return false;
  };
  if (text.empty() || text.back() != '\n') return fail("it breaks off");
  // Skips the final newline to find the one ahead of the last line. For a text of one newline the
  // position wraps to npos, the newline at 0 is found, and end comes out empty, which is refused
  // below.
  const std::size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string_view::npos) return fail("it holds no files");
  const std::string_view body = text.substr(0, last + 1);
  const std::string_view end = text.substr(last + 1, text.size() - last - 2);
  std::uint32_t sum = 0;
  if (end.substr(0, 4) != "end " || !read_hex8(end.substr(4), sum)) return fail("it breaks off");
  if (data_crc(body.data(), body.size()) != sum) return fail("its checksum does not match");
  std::size_t at = body.find('\n');
  if (body.substr(0, at) != data_checksums_form) return fail("its first line is not known");
  std::string previous;
  for (int line = 2; ++at < body.size(); ++line) {
    const std::size_t next = body.find('\n', at);
    const std::string_view row = body.substr(at, next - at);
    at = next;
    // Position 9 is where the size starts. In "0123abcd 12 data/a b.png" this finds 11, so the
    // size is "12" and the name runs from 12 on, spaces included.
    const std::size_t space = row.find(' ', 9);
    DataChecksum file;
    // The shortest row has 12 characters: 8 digits, a space, one digit of size, a space and one
    // character of name. Testing the length first keeps row[8] in range.
    if (row.size() < 12 || row[8] != ' ' || space == std::string_view::npos ||
        !read_hex8(row.substr(0, 8), file.crc) || !read_size(row.substr(9, space - 9), file.size))
      return fail("line " + std::to_string(line) + " is not a checksum, a size and a name");
    const std::string name(row.substr(space + 1));
    if (!plain_name(name)) return fail("line " + std::to_string(line) + " names no data file");
    // Names must rise strictly, which refuses duplicates too and keeps the end() hint below
    // correct.
    if (!files.empty() && name <= previous)
      return fail("line " + std::to_string(line) + " is out of order");
    files.emplace_hint(files.end(), name, file);
    previous = name;
  }
  if (files.empty()) return fail("it holds no files");
  return true;
}

std::string data_checksums_fault(const Quib::PakInterface& paks) {
  const std::string list = std::string("its list of checksums \"") + data_checksums_file + "\" ";
  std::string text, why;
  DataChecksums files;
  if (!read_list_file(text, why)) return list + why;
  if (!read_data_checksums(text, files, why)) return list + "is damaged: " + why;

  std::vector<std::string> faults;
  for (const auto& [archive, folder] : packed)
    if (is_file(archive)) archive_faults(paks, archive, std::string(folder) + "/", files, faults);
  for (const auto& file : files) {
    if (platform::StopRequested()) return {};
    const std::string& name = file.first;
    // The added '/' keeps a name such as "database/x" from counting as part of "data".
    const auto in = std::find_if(packed.begin(), packed.end(), [&](const auto& p) {
      return name.rfind(std::string(p.second) + "/", 0) == 0;
    });
    // A file the archive serves may be absent from the tree beside it.
    const bool stands_in = in != packed.end() && !is_file(in->first);
    const std::string fault = file_fault(name, file.second);
    // A missing file is a fault when its archive is absent too. With the archive present, or for a
    // name outside the packed folders, it is passed over; a damaged or unreadable file is reported
    // in either case.
    if (fault.empty() || (fault == "missing" && !stands_in)) continue;
    if (stands_in)
      faults.push_back(std::string("the folder \"") + in->second + "\" in the place of " +
                       in->first +
                       (fault == "missing"   ? " lacks \"" + name + "\""
                        : fault == "damaged" ? " holds \"" + name + "\" damaged"
                                             : " holds \"" + name + "\", which is " + fault));
    else
      faults.push_back("its data file \"" + name + "\" is " + fault);
  }
  if (faults.empty()) return {};
  std::string told = faults.front();
  if (faults.size() > 1)
    told += " (and " + std::to_string(faults.size() - 1) + " more " +
            (faults.size() == 2 ? "file differs" : "files differ") + " from the list)";
  return told;
}

}  // namespace orvan::velmora
