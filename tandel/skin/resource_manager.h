#pragma once
// The layer's resource manager: the framework's manager with two additions.
// Every resource file is first looked for in the current language's folder
// ("data/" + skin postfix + the rest of the path), and a group can be loaded
// one resource per call while another thread reads the counts as progress.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "framework/resources/resource_manager.h"

namespace Quib {
class DDImage;
class QuibAppBase;
}  // namespace Quib

namespace orvan::tandel {

class ResourceManager : public Quib::ResourceManager {
 public:
  explicit ResourceManager(Quib::QuibAppBase* app);
  ~ResourceManager() override;

  // Clears the error and starts the group; answers its number of resources.
  // Resources of the group loaded already count as loaded.
  int start_loading(const std::string& group);
  // Loads one more resource of the started group: true when one was loaded,
  // false once the group is complete (it is then marked loaded, and the
  // loaded count is the total). A resource that fails raises "Can't load
  // resources"; the framework's own text stays in GetErrorText.
  bool load_next();

  // The step loading keeps its own place in its group, and these take the
  // same lock, so another thread may load or unload other groups meanwhile.
  bool LoadResources(const std::string& group) override;
  void UnloadGroup(const std::string& group) override;

  // Written by the loading thread, read by any other without a lock.
  int loaded_count() const { return loaded_.load(std::memory_order_acquire); }
  int total_count() const { return total_.load(std::memory_order_acquire); }

  // An image file from the language's folder, else from the path itself.
  Quib::DDImage* load_image_file(const std::string& path);

  bool LoadImageRes(ImageRes* record) override;
  bool LoadFontRes(FontRes* record) override;
  bool LoadSoundRes(SoundRes* record) override;

 private:
  // Points the record at the language's copy of its file when one exists.
  void localize_(BaseRes* record) const;

  std::atomic<int> total_{0};
  std::atomic<int> loaded_{0};
  std::string loading_group_;
  std::recursive_mutex lock_;
  ResList* step_list_ = nullptr;
  std::size_t step_cursor_ = 0;
};

// True when a file of the path exists; a name without an extension matches
// the same name with any extension. Mounted pak archives count as the disk.
bool resource_file_exists(const std::string& path);
// A file name or a pattern ("name.*") found in a mounted pak archive or on
// the disk, through the pak file interface.
bool data_file_exists(const std::string& pattern);

}  // namespace orvan::tandel
