/*
 * Collects files in memory and serialises them as one masked archive: signature, version, a
 * directory of names, sizes and times, an end marker, then the file contents. AddFolder feeds
 * AddFile, which checks the limits the format imposes; WriteTo saves what Build returns. No
 * offsets are stored, so directory and contents must keep the same order. A failing call leaves
 * its reason in error_, which a later success does not clear.
 */
#include "framework/util/pak_writer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/util/pak_interface.h"
#include "platform/file_names.h"

namespace Quib {
namespace {

namespace fs = std::filesystem;

void PutByte(std::string& out, uint8_t b) { out += static_cast<char>(b ^ PakMaskByte); }

// Least significant byte first: 0x01020304 goes out as 04 03 02 01, each byte then masked.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) PutByte(out, static_cast<uint8_t>(v >> (8 * i)));
}

void PutU64(std::string& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}

// The clock's nanoseconds are cut to 100-ns ticks and moved from the 1970 epoch to the 1601 one. A
// time that cannot be read gives 0.
uint64_t FileTimeOf(const fs::path& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  auto sys = std::chrono::file_clock::to_sys(written);
  int64_t ticks =
      std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count() / 100;
  return static_cast<uint64_t>(ticks + static_cast<int64_t>(platform::FileTimeUnixEpoch));
}

}  // namespace

bool PakWriter::AddFile(const std::string& name, const std::string& data, uint64_t fileTime) {
  std::string stored = name;
  std::replace(stored.begin(), stored.end(), '/', '\\');
  if (stored.empty()) {
    error_ = "empty file name";
    return false;
  }
  // The directory holds the name length in a single byte.
  if (stored.size() > 255) {
    error_ = "file name longer than 255 bytes: " + name;
    return false;
  }
  if (data.size() > static_cast<size_t>(INT32_MAX)) {
    error_ = "file of 2 GB or more: " + name;
    return false;
  }
  entries_.push_back(Entry{stored, data, fileTime});
  return true;
}

bool PakWriter::AddFolder(const std::string& folder) {
  std::error_code ec;
  fs::path root(platform::ResolveFileName(folder));
  if (!fs::is_directory(root, ec)) {
    error_ = "not a folder: " + folder;
    return false;
  }
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) {
    error_ = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  std::vector<std::pair<std::string, fs::path>> named;
  for (const fs::path& file : files)
    named.emplace_back(file.lexically_relative(root).generic_string(), file);
  // Directory iteration has no defined order; sorting gives the same tree the same archive layout.
  std::sort(named.begin(), named.end());
  for (const auto& [name, path] : named) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream buffer directly and leave the stream state alone, so this
    // catches a file that failed to open.
    if (!in.good() && !in.eof()) {
      error_ = "cannot read " + path.string();
      return false;
    }
    if (!AddFile(name, data, FileTimeOf(path))) return false;
  }
  return true;
}

std::string PakWriter::Build() const {
  // Signature and version take 8 bytes, the end marker 1. Each entry adds a lead byte, a length
  // byte, the name, 4 bytes of size and 8 of time, then its data: "a.txt" with 10 bytes makes 9 +
  // 2 + 5 + 12 + 10 = 38.
  uint64_t total = 8 + 1;
  for (const Entry& e : entries_) total += 2 + e.name.size() + 12 + e.data.size();
  if (total > static_cast<uint64_t>(INT32_MAX)) {
    error_ = "archive of 2 GB or more";
    return std::string();
  }
  std::string out;
  out.reserve(static_cast<size_t>(total));
  PutU32(out, PakSignature);
  PutU32(out, PakVersion);
  for (const Entry& e : entries_) {
    PutByte(out, 0);
    PutByte(out, static_cast<uint8_t>(e.name.size()));
    for (char c : e.name) PutByte(out, static_cast<uint8_t>(c));
    PutU32(out, static_cast<uint32_t>(e.data.size()));
    PutU64(out, e.fileTime);
  }
  PutByte(out, PakEndMarker);
  for (const Entry& e : entries_)
    for (char c : e.data) PutByte(out, static_cast<uint8_t>(c));
  return out;
}

bool PakWriter::WriteTo(const std::string& path) const {
  std::string bytes = Build();
  // Even an archive without entries has 9 bytes, so empty can only mean that Build failed and set
  // error_.
  if (bytes.empty()) return false;
  std::string target = platform::ResolveFileName(path);
  std::string temp = target + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error_ = "cannot create " + temp;
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the expression so that it runs even after a short write; buffered
  // bytes may also fail only here.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    error_ = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace Quib
