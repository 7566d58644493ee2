/*
 * Reads files out of mounted archives and falls back to the disk for other names. Mounting maps an
 * archive, walks its directory once and files the entries in an ordered map by upper-cased name;
 * open and find turn their argument into such a key. A handle then holds either a pointer into
 * that map with a position, or a disk stream, and the operations branch on which is set. Bytes
 * stay masked in the mapping and are unmasked while being copied out. The map and the archive list
 * have no lock, so a mount must not overlap other calls on the same instance.
 */
#include "framework/util/pak_interface.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "framework/util/pak_mount_fault.h"
#include "framework/util/string_utils.h"
#include "platform/mapped_file.h"
#include "platform/warning.h"

namespace Quib {

// Entries reach their bytes through a raw pointer to this object, so it stays in paks_ until the
// interface is destroyed, even when later mounts have taken over its names.
class MountedPak {
 public:
  platform::MappedFile file;
  std::string name;
  // The lookup keys of the entries it served when mounted.
  std::vector<std::string> keys;
};

struct PakSearch {
  // Null while archive names are being listed; once set, later steps come from the disk alone.
  platform::FileSearch* disk = nullptr;
  bool returnedAny = false;
  std::string lastKey;
  std::string pattern;
  // Folder names already met below the prefix, so a folder with many entries is reported at most
  // once.
  std::set<std::string> folders;
};

namespace {

std::atomic<PakInterfaceBase*> gPublished{nullptr};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Modes an archive can serve. "r+" does not match, so opening for update goes to the disk like "w"
// and "a".
bool IsReadMode(const char* mode) {
  return strcasecmp(mode, "r") == 0 || strcasecmp(mode, "rb") == 0 || strcasecmp(mode, "rt") == 0;
}

// Worked out on each use, because a later mount can overwrite the entry in place while a handle
// still points at it.
const uint8_t* EntryBytes(const PakEntry* entry) { return entry->pak->file.Data() + entry->start; }

// A disk file holds 16-bit units as two little-endian bytes.
uint16_t ReadDiskWideChar(FILE* file) {
  // Bytes 0x34 0x12 give 0x1234. A lone last byte is consumed and answered as 0xFFFF, the same
  // value as the end.
  int lo = std::fgetc(file);
  if (lo == EOF) return 0xFFFF;
  int hi = std::fgetc(file);
  if (hi == EOF) return 0xFFFF;
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Reader over the unmasked bytes of a mapped archive. Every read checks what is
// left; one that does not fit reads nothing, answers zeros and marks the reader
// failed for good.
class DirectoryReader {
 public:
  DirectoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Pos() const { return pos_; }
  size_t Left() const { return size_ - pos_; }
  bool Failed() const { return failed_; }
  void SkipRest() { pos_ = size_; }
  uint8_t U8() { return Fits(1) ? Byte() : 0; }
  uint32_t U32() {
    if (!Fits(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    // Checked for eight bytes up front, so a value cut in half fails whole instead of giving its
    // low half.
    if (!Fits(8)) return 0;
    uint64_t lo = U32();
    uint64_t hi = U32();
    return lo | (hi << 32);
  }
  std::string Text(size_t n) {
    if (!Fits(n)) return {};
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(Byte());
    return s;
  }

 private:
  bool Fits(size_t n) {
    if (!failed_ && n <= Left()) return true;
    failed_ = true;
    return false;
  }
  // Does no check itself: callers must have passed Fits for the bytes they take.
  uint8_t Byte() { return static_cast<uint8_t>(data_[pos_++] ^ PakMaskByte); }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Says why an archive, or one of its entries, is not served.
void WarnPak(const std::string& archive, const std::string& why) {
  platform::Warn("pak archive \"" + archive + "\" " + why);
}

// The first fault of the last mount of each archive name.
std::map<std::string, std::string>& MountFaults() {
  // Built on the first call, so a mount during static initialization finds it ready. Callers hold
  // MountFaultsLock while they use the map.
  static std::map<std::string, std::string> faults;
  return faults;
}
std::mutex& MountFaultsLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

PakInterfaceBase::~PakInterfaceBase() = default;

PakFileHandle* PakInterfaceBase::OpenReserved(const char*, const char*) { return nullptr; }

char* PakInterfaceBase::GetLineReserved(char* dest, int, PakFileHandle*) { return dest; }

PakInterfaceBase* GetPakInterface() { return gPublished.load(std::memory_order_acquire); }

PakInterface::PakInterface() {
  PakInterfaceBase* expected = nullptr;
  gPublished.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
}

PakInterface::~PakInterface() {
  // Later calls then take the plain-file path instead of a dead interface.
  PakInterfaceBase* expected = this;
  // Succeeds only when this instance is the published one, so destroying another changes nothing.
  // A second instance still alive is not promoted.
  gPublished.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

// Strips the current folder, then builds the key in one pass, taking a part off again when ".."
// follows it: "Data/images//Sub/../A.PNG" becomes "DATA\IMAGES\A.PNG".
bool NormalizePakPath(const char* path, std::string& out) {
  out.clear();
  if (!path) return false;
  std::string_view in(path);

  bool absolute = (!in.empty() && IsSeparator(in[0])) || (in.size() >= 2 && in[1] == ':');
  if (absolute) {
    char cwd[PakMaxCurrentDir];
    // A current folder that does not fit is not used to shorten the name.
    if (::getcwd(cwd, sizeof(cwd)) != nullptr) {
      std::string prefix(cwd);
      // The closing separator makes the match end at a folder boundary: under "/work", "/work/a"
      // is shortened but "/workshop/a" is not.
      if (prefix.empty() || !IsSeparator(prefix.back())) prefix += '/';
      bool under = in.size() >= prefix.size();
      for (size_t i = 0; under && i < prefix.size(); ++i) {
        char a = in[i], b = prefix[i];
        under =
            (IsSeparator(a) && IsSeparator(b)) || std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b));
      }
      if (under) in.remove_prefix(prefix.size());
    }
  }
  // Tested after the prefix is gone, so a long absolute name can still fit. The loop below adds no
  // more characters than it reads, which keeps the key within the limit too.
  if (in.size() >= PakMaxPath) return false;

  bool afterSeparator = false;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (IsSeparator(c)) {
      if (!afterSeparator) out += '\\';
      afterSeparator = true;
    } else if (c == '.' && afterSeparator && i + 1 < in.size() && in[i + 1] == '.') {
      if (out.empty()) {
        // Nothing is left to climb out of: keep the part.
        out += "..";
        afterSeparator = false;
      } else {
        // "A\B\" becomes "A\B" and then "A\"; "A\" becomes empty. afterSeparator stays true, so
        // the separator behind the ".." is not added a second time.
        if (out.back() == '\\') out.pop_back();
        size_t prev = out.rfind('\\');
        out.erase(prev == std::string::npos ? 0 : prev + 1);
      }
      ++i;
    } else {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      afterSeparator = false;
    }
  }
  return true;
}

// Reads the whole directory before touching names_, so a refusal leaves the instance as it was and
// the local unique_ptr drops the mapping. After that point bad entries are left out one by one and
// the mount still succeeds.
bool PakInterface::MountPak(const std::string& name) {
  // The first fault is kept for whoever must know whether the archive is whole.
  bool faulty = false;
  const auto warn = [&](const std::string& why) {
    WarnPak(name, why);
    std::lock_guard<std::mutex> lock(MountFaultsLock());
    if (!faulty) MountFaults()[name] = why;
    faulty = true;
  };
  {
    std::lock_guard<std::mutex> lock(MountFaultsLock());
    // Forgets the fault of an earlier mount under this name, so the record describes this attempt
    // alone.
    MountFaults().erase(name);
  }
  auto pak = std::make_unique<MountedPak>();
  if (!pak->file.Open(name)) {
    warn("is not mounted: it cannot be opened and mapped");
    return false;
  }
  const size_t fileSize = pak->file.Size();
  // Positions are signed 32-bit values.
  if (fileSize > static_cast<size_t>(INT32_MAX)) {
    warn("is not mounted: it is larger than 2 GB");
    return false;
  }

  DirectoryReader reader(pak->file.Data(), fileSize);
  const uint32_t signature = reader.U32();
  const uint32_t version = reader.U32();
  if (reader.Failed()) {
    warn("is not mounted: its header is cut short");
    return false;
  }
  if (signature != PakSignature) {
    warn("is not mounted: it is not a pak archive (wrong signature)");
    return false;
  }
  if (version != PakVersion) {
    warn("is not mounted: version " + std::to_string(version) + " is not known");
    return false;
  }

  std::vector<PakEntry> entries;
  // The directory stores sizes but no offsets: data lies back to back in directory order, so an
  // entry starts at the sum of the sizes before it. Sizes 3 and 2 start at 0 and 3. The 64-bit sum
  // does not wrap on large stored sizes.
  uint64_t running = 0;
  bool ended = false;
  while (reader.Left() > 0) {
    const uint8_t flags = reader.U8();
    if (flags & PakEndMarker) {
      ended = true;
      break;
    }
    const size_t length = reader.U8();
    PakEntry entry;
    entry.pak = pak.get();
    entry.name = reader.Text(length);
    const uint32_t size = reader.U32();
    entry.fileTime = reader.U64();
    if (reader.Failed()) {
      // The directory is cut off inside this entry: no data area is left.
      reader.SkipRest();
      break;
    }
    entry.size = static_cast<int32_t>(size);
    // Start counted from the data area for now; the offset is checked below.
    entry.start = static_cast<int32_t>(std::min<uint64_t>(running, INT32_MAX));
    running += size;
    // The sum is not wound back, so the entries after an oversized one are refused with it.
    if (running > fileSize) entry.start = -1;  // runs past the end of the archive
    entries.push_back(std::move(entry));
  }
  if (reader.Failed())
    warn("has a directory cut off inside an entry; the entries before it are served");
  else if (!ended && !entries.empty())
    warn("has a directory without an end marker");
  // After a cut directory this equals the file size, so of the entries before the cut just those
  // of size 0 pass the check below.
  const uint64_t dataStart = reader.Pos();

  // The archive's own name serves its whole content (unmasked).
  PakEntry& self = names_[ToUpper(name)];
  self = PakEntry{pak.get(), name, 0, 0, static_cast<int32_t>(fileSize)};
  for (PakEntry& entry : entries) {
    const uint64_t start = dataStart + static_cast<uint64_t>(std::max(entry.start, 0));
    // A stored size above INT32_MAX has turned negative by now. An entry may end exactly at the
    // last byte of the file.
    if (entry.start < 0 || entry.size < 0 || start + static_cast<uint64_t>(entry.size) > fileSize) {
      // Named as every other message names a file: with "/".
      warn("entry \"" + platform::DiskName(entry.name) +
           "\" is not served: its data runs past the end of the archive");
      continue;
    }
    entry.start = static_cast<int32_t>(start);
    pak->keys.push_back(ToUpper(entry.name));
    // An existing key has its entry replaced inside the map node: handles open on that name see
    // the new archive, start and size but keep their position. Names in one archive that differ in
    // case alone share a key, and the last one wins.
    names_[pak->keys.back()] = std::move(entry);
  }
  pak->name = name;
  paks_.push_back(std::move(pak));
  return true;
}

std::vector<const PakEntry*> PakInterface::ServedEntries(const std::string& name) const {
  std::vector<const PakEntry*> served;
  // Searched from the back, so the newer mount is used when a name was mounted twice.
  const auto pak = std::find_if(paks_.rbegin(), paks_.rend(),
                                [&](const std::unique_ptr<MountedPak>& p) { return p->name == name; });
  if (pak == paks_.rend()) return served;
  for (const std::string& key : (*pak)->keys) {
    // A later archive may serve the name instead.
    const auto it = names_.find(key);
    if (it != names_.end() && it->second.pak == pak->get()) served.push_back(&it->second);
  }
  std::sort(served.begin(), served.end(),
            [](const PakEntry* a, const PakEntry* b) { return a->name < b->name; });
  // A key repeated in the archive gave the same pointer twice; sorting by name has put the two
  // side by side.
  served.erase(std::unique(served.begin(), served.end()), served.end());
  return served;
}

const uint8_t* PakEntryStoredBytes(const PakEntry& entry) { return EntryBytes(&entry); }

// Empty both after a mount without faults and for a name that was not mounted at all.
std::string PakMountFault(const std::string& name) {
  std::lock_guard<std::mutex> lock(MountFaultsLock());
  const auto it = MountFaults().find(name);
  return it == MountFaults().end() ? std::string() : it->second;
}

// A name too long for a key falls through to the disk in its original spelling. The handle points
// into names_, whose nodes keep their address when more names are added. The caller owns the
// handle until Close.
PakFileHandle* PakInterface::Open(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  if (IsReadMode(mode)) {
    std::string key;
    if (NormalizePakPath(name, key)) {
      auto it = names_.find(key);
      if (it != names_.end()) return new PakFileHandle{&it->second, 0, nullptr};
    }
  }
  FILE* file = platform::OpenFile(name, mode);
  if (!file) return nullptr;
  return new PakFileHandle{nullptr, 0, file};
}

int PakInterface::Close(PakFileHandle* file) {
  if (!file) return EOF;
  if (file->file) std::fclose(file->file);
  delete file;
  return 0;
}

int PakInterface::Seek(PakFileHandle* file, int32_t offset, int origin) {
  if (!file) return -1;
  if (!file->entry) return file->file ? std::fseek(file->file, offset, origin) : -1;
  // Worked out in 64 bits: INT32_MAX added to position 8 does not wrap but is clamped to the size.
  int64_t pos = file->pos;
  const int64_t size = file->entry->size;
  switch (origin) {
    case SEEK_SET:
      pos = offset;
      break;
    case SEEK_CUR:
      pos += offset;
      break;
    case SEEK_END:
      pos = size + offset;
      break;
    default:
      break;
  }
  file->pos = static_cast<int32_t>(std::clamp<int64_t>(pos, 0, size));
  return 0;
}

int32_t PakInterface::Tell(PakFileHandle* file) {
  if (!file) return -1;
  if (!file->entry) return file->file ? static_cast<int32_t>(std::ftell(file->file)) : -1;
  return file->pos;
}

// The result counts whole elements while the position moves by bytes: 3 elements of 4 bytes from a
// ten-byte entry copy 10 bytes, answer 2 and leave the position at 10. Carriage returns are kept.
size_t PakInterface::Read(void* dest, size_t elemSize, size_t count, PakFileHandle* file) {
  if (!file || !dest) return 0;
  if (!file->entry) return file->file ? std::fread(dest, elemSize, count, file->file) : 0;
  if (elemSize == 0 || count == 0) return 0;
  // A later mount may have given the entry a smaller size than this position.
  if (file->pos >= file->entry->size) return 0;
  size_t wanted = count > SIZE_MAX / elemSize ? SIZE_MAX : elemSize * count;
  size_t n = std::min(wanted, static_cast<size_t>(file->entry->size - file->pos));
  const uint8_t* src = EntryBytes(file->entry) + file->pos;
  uint8_t* out = static_cast<uint8_t*>(dest);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(src[i] ^ PakMaskByte);
  file->pos += static_cast<int32_t>(n);
  return n / elemSize;
}

// Drops '\r' wherever it stands, not just before '\n'. A result from an entry is 0 to 255, so byte
// 0xFF is not mistaken for EOF.
int PakInterface::GetChar(PakFileHandle* file) {
  if (!file) return EOF;
  if (!file->entry) return file->file ? std::fgetc(file->file) : EOF;
  const uint8_t* bytes = EntryBytes(file->entry);
  while (file->pos < file->entry->size) {
    int ch = bytes[file->pos++] ^ PakMaskByte;
    if (ch != '\r') return ch;
  }
  return EOF;
}

uint16_t PakInterface::GetWideChar(PakFileHandle* file) {
  if (!file) return 0xFFFF;
  if (!file->entry) return file->file ? ReadDiskWideChar(file->file) : 0xFFFF;
  const uint8_t* bytes = EntryBytes(file->entry);
  // A lone last byte is left unread, so the position stays short of the size and AtEof still
  // answers 0.
  while (file->entry->size - file->pos >= 2) {
    uint16_t unit =
        static_cast<uint16_t>((bytes[file->pos] | (bytes[file->pos + 1] << 8)) ^ 0xA9A9);
    file->pos += 2;
    if (unit != '\r') return unit;
  }
  return 0xFFFF;
}

// For an entry this only steps back one byte: ch is not stored, and the next read gives the
// archive's own byte. At position 0 nothing moves, yet ch is still answered.
int PakInterface::UngetChar(int ch, PakFileHandle* file) {
  if (!file) return EOF;
  if (!file->entry) return file->file ? std::ungetc(ch, file->file) : EOF;
  if (file->pos > 0) --file->pos;
  return ch;
}

// Dropped carriage returns take no room in dest. With size 4, "abcdef\n" comes out as "abc", "def"
// and "\n". When nothing but carriage returns is left, the result is an empty string, not null.
char* PakInterface::GetLine(char* dest, int size, PakFileHandle* file) {
  // A size of 0 or less leaves no room even for the terminator.
  if (!file || !dest || size <= 0) return nullptr;
  if (!file->entry) return file->file ? std::fgets(dest, size, file->file) : nullptr;
  if (file->pos >= file->entry->size) return nullptr;
  const uint8_t* bytes = EntryBytes(file->entry);
  int stored = 0;
  while (stored < size - 1 && file->pos < file->entry->size) {
    char ch = static_cast<char>(bytes[file->pos++] ^ PakMaskByte);
    if (ch == '\r') continue;
    dest[stored++] = ch;
    if (ch == '\n') break;
  }
  dest[stored] = '\0';
  return dest;
}

// An entry is at its end as soon as the position reaches the size; a disk stream says so after a
// read has hit the end.
int PakInterface::AtEof(PakFileHandle* file) {
  if (!file) return 1;
  if (!file->entry) return file->file ? std::feof(file->file) : 1;
  return file->pos >= file->entry->size ? 1 : 0;
}

bool PakInterface::Exists(const char* name) {
  if (!name) return false;
  std::string key;
  if (NormalizePakPath(name, key) && names_.count(key) != 0) return true;
  return platform::FileNameExists(name);
}

// Gives one archive match per call. The pattern is split at its first star, so "DATA\*.PNG" walks
// the keys starting with "DATA\" and tests what follows against ".PNG".
bool PakInterface::FindStep(PakSearch* search, platform::FindData* data) {
  const std::string& pattern = search->pattern;
  size_t star = pattern.find('*');
  if (star == std::string::npos) return false;
  const std::string prefix = pattern.substr(0, star);
  const std::string suffix = pattern.substr(star + 1);

  // Keys sharing the prefix are contiguous in the ordered map.
  auto it = search->returnedAny ? names_.upper_bound(search->lastKey) : names_.lower_bound(prefix);
  for (; it != names_.end(); ++it) {
    const std::string& key = it->first;
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    std::string rest = key.substr(prefix.size());
    bool folder = false;
    size_t slash = rest.find('\\');
    if (slash != std::string::npos) {
      rest.erase(slash);
      // The first key inside a folder stands for the folder, and its size and times are reported;
      // later keys in it are skipped here.
      if (!search->folders.insert(rest).second) continue;
      folder = true;
    }
    // The suffix may stand anywhere in the name, so "*E" finds README.TXT. ".*" also accepts names
    // without a dot.
    if (!(suffix.empty() || suffix == ".*" || rest.find(suffix) != std::string::npos)) continue;

    const PakEntry& entry = it->second;
    data->attributes = folder ? platform::FileAttributeDirectory : 0;
    data->fileName = rest;
    data->fileSizeLow = static_cast<uint32_t>(entry.size);
    data->creationTime = entry.fileTime;
    data->lastAccessTime = entry.fileTime;
    data->lastWriteTime = entry.fileTime;
    search->lastKey = key;
    search->returnedAny = true;
    return true;
  }
  return false;
}

// A search that is returned belongs to the caller until FindEnd; on the null paths the unique_ptr
// frees it. The disk is asked with the normalized pattern, not the caller's spelling.
PakSearch* PakInterface::FindFirst(const char* pattern, platform::FindData* data) {
  if (!pattern || !data) return nullptr;
  auto search = std::make_unique<PakSearch>();
  if (!NormalizePakPath(pattern, search->pattern)) return nullptr;
  if (FindStep(search.get(), data)) return search.release();
  search->disk = platform::FindFirst(search->pattern, *data);
  if (!search->disk) return nullptr;
  return search.release();
}

// Moves on to the disk in the same call that runs out of archive names, so the caller sees one
// list. A name present in both places can appear twice.
bool PakInterface::FindNext(PakSearch* search, platform::FindData* data) {
  if (!search || !data) return false;
  if (search->disk) return platform::FindNext(search->disk, *data);
  if (FindStep(search, data)) return true;
  search->disk = platform::FindFirst(search->pattern, *data);
  return search->disk != nullptr;
}

bool PakInterface::FindEnd(PakSearch* search) {
  if (search) {
    if (search->disk) platform::FindClose(search->disk);
    delete search;
  }
  return true;
}

// Without a published interface every call goes to the buffered-file calls.

PakFileHandle* PakFileOpen(const char* name, const char* mode) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->Open(name, mode);
  if (!name || !mode) return nullptr;
  FILE* file = platform::OpenFile(name, mode);
  if (!file) return nullptr;
  return new PakFileHandle{nullptr, 0, file};
}

// A handle on an archive entry has no stream. Once the interface is gone, these functions answer
// failure or end for it without touching the entry, which was destroyed with the map; closing
// still deletes the handle.
int PakFileClose(PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->Close(file);
  if (!file) return EOF;
  int result = file->file ? std::fclose(file->file) : EOF;
  delete file;
  return result;
}

int PakFileSeek(PakFileHandle* file, int32_t offset, int origin) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->Seek(file, offset, origin);
  return file && file->file ? std::fseek(file->file, offset, origin) : -1;
}

int32_t PakFileTell(PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->Tell(file);
  return file && file->file ? static_cast<int32_t>(std::ftell(file->file)) : -1;
}

size_t PakFileRead(void* dest, size_t elemSize, size_t count, PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->Read(dest, elemSize, count, file);
  return file && file->file && dest ? std::fread(dest, elemSize, count, file->file) : 0;
}

int PakFileGetC(PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->GetChar(file);
  return file && file->file ? std::fgetc(file->file) : EOF;
}

uint16_t PakFileGetWC(PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->GetWideChar(file);
  return file && file->file ? ReadDiskWideChar(file->file) : 0xFFFF;
}

int PakFileUnGetC(int ch, PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->UngetChar(ch, file);
  return file && file->file ? std::ungetc(ch, file->file) : EOF;
}

char* PakFileGetS(char* dest, int size, PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->GetLine(dest, size, file);
  if (!dest || size <= 0 || !file || !file->file) return nullptr;
  return std::fgets(dest, size, file->file);
}

int PakFileEof(PakFileHandle* file) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->AtEof(file);
  return file && file->file ? std::feof(file->file) : 1;
}

bool PakFileExists(const char* name) {
  if (PakInterfaceBase* pak = GetPakInterface()) return pak->Exists(name);
  return name && platform::FileNameExists(name);
}

}  // namespace Quib
