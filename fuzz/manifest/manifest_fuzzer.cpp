// Parses the input as a resource manifest, then walks what was declared:
// counts, look-ups and group use counts (nothing is loaded, so no file named
// by the input is opened).
#include <cstddef>
#include <cstdint>

#include "framework/resources/resource_manager.h"
#include "fuzz/support/memory_file.h"

// The input is parsed from a file held in memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::MemoryFile file("manifest_fuzz");
  Quib::ResourceManager manager(nullptr);
  (void)manager.ParseResourcesFile(file.Hold(data, size));
  int total = 0;
  for (const auto& [name, list] : manager.groups) {
    total += manager.GetNumResources(name);
    // The empty name counts every record, of every group.
    if (!name.empty() && static_cast<size_t>(manager.GetNumResources(name)) > list.size())
      __builtin_trap();
    manager.StartLoadResources(name);
    manager.UnloadGroup(name);
  }
  for (const auto& [id, record] : manager.imageMap) {
    if (manager.GetImage(id).GetImage() != nullptr) __builtin_trap();
    try {
      (void)manager.GetImageThrow(id);
      __builtin_trap();
    } catch (const Quib::ResourceManagerException&) {
    }
  }
  for (const auto& [id, record] : manager.fontMap)
    if (manager.GetFont(id) != nullptr) __builtin_trap();
  return total & 0;
}
