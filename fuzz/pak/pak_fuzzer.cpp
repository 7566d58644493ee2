// Mounts the input as a pak archive and reads every entry it serves in every
// way the interface offers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/util/pak_interface.h"
#include "platform/warning.h"
#include "fuzz/support/memory_file.h"
#include "fuzz/support/scratch_folder.h"

namespace {

// A name the archive does not hold is looked for on the disk: only names
// that stay inside the scratch folder are tried, never absolute ones or ones
// that climb out of it.
bool StaysInside(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
    return false;
  size_t from = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", from);
    if (name.compare(from, end == std::string::npos ? std::string::npos : end - from, "..") == 0)
      return false;
    if (end == std::string::npos) return true;
    from = end + 1;
  }
}

void ReadEntry(Quib::PakInterface& pak, const std::string& name) {
  if (!StaysInside(name)) return;
  Quib::PakFileHandle* f = pak.Open(name.c_str(), "rb");
  if (!f) return;
  char buf[97];
  while (pak.Read(buf, 3, sizeof(buf) / 3, f) > 0) {
  }
  pak.Seek(f, 0, SEEK_SET);
  while (pak.GetLine(buf, sizeof(buf), f)) {
  }
  pak.Seek(f, -7, SEEK_END);
  while (pak.GetChar(f) != -1) pak.AtEof(f);
  pak.Seek(f, 1, SEEK_SET);
  while (pak.GetWideChar(f) != 0xFFFF) {
  }
  pak.UngetChar('x', f);
  pak.Tell(f);
  pak.Close(f);
}

// A folder is listed by the pattern "<folder>*", so it is walked only when
// its name is a plain name in that pattern: a wildcard in it matches other
// folders too, and the lookup key folds a separator or a ".." in it into
// another folder (a sibling, or its parent's level again), so an archive of
// a few such folders made each level list every folder once more.
bool ListableFolder(const std::string& folder) {
  if (folder.find_first_of("*?") != std::string::npos) return false;
  std::string key;
  return Quib::NormalizePakPath(folder.c_str(), key) && key == folder;
}

void Walk(Quib::PakInterface& pak, const std::string& folder, int depth) {
  if (depth > 8 || (!folder.empty() && !StaysInside(folder))) return;
  platform::FindData data;
  Quib::PakSearch* search = pak.FindFirst((folder + "*").c_str(), &data);
  if (!search) return;
  do {
    const std::string& name = data.fileName;
    if (name.empty() || name == "." || name == "..") continue;
    const std::string path = folder + name;
    // Any other folder is only looked up by its name.
    if ((data.attributes & platform::FileAttributeDirectory) && ListableFolder(path + "\\"))
      Walk(pak, path + "\\", depth + 1);
    else
      ReadEntry(pak, path);
  } while (pak.FindNext(search, &data));
  pak.FindEnd(search);
}

}  // namespace

// The archive is held in memory and the current folder is an empty one of
// its own, so disk searches that follow the archive's matches find nothing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::EnterScratchFolder(argc, argv, "pak_fuzz");
  // Refused archives warn on every run: quiet, or the log outgrows the run.
  platform::SetWarningSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::MemoryFile archive("pak_fuzz");
  Quib::PakInterface pak;
  // A refused archive still leaves the disk side to walk.
  const std::string& name = archive.Hold(data, size);
  static_cast<void>(pak.MountPak(name));
  Walk(pak, "", 0);
  // Every entry the archive serves lies inside it (the start's check sums them all).
  uint8_t sum = 0;
  for (const Quib::PakEntry* entry : pak.ServedEntries(name)) {
    if (entry->start < 0 || entry->size < 0 ||
        static_cast<size_t>(entry->start) + static_cast<size_t>(entry->size) > size)
      __builtin_trap();
    const uint8_t* bytes = Quib::PakEntryStoredBytes(*entry);
    for (int32_t i = 0; i < entry->size; ++i) sum ^= bytes[i];
  }
  asm volatile("" : : "r"(sum));
  return 0;
}
