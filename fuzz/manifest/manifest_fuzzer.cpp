// Parses the input as a resource manifest, then walks what was declared:
// counts, look-ups and group use counts (nothing is loaded, so no file named
// by the input is opened).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/resources/resource_manager.h"
#include "fuzz/support/scratch_folder.h"

// The input is written to a file of the scratch folder and parsed from there.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::EnterScratchFolder(argc, argv, "manifest_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("manifest.xml", "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  Quib::ResourceManager manager(nullptr);
  (void)manager.ParseResourcesFile("manifest.xml");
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
