#include "tandel/skin/resource_manager.h"

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/util/pak_interface.h"
#include "framework/util/path_utils.h"
#include "libs/config/path_manager.h"
#include "libs/core/standard_exceptions.h"

namespace orvan::tandel {

namespace {

bool has_extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos || dot > separator;
}

// Also finds files that lie only in a mounted pak archive.
bool opens_for_reading(const std::string& path) {
  Quib::PakFileHandle* file = Quib::PakFileOpen(path.c_str(), "r");
  if (file == nullptr) return false;
  Quib::PakFileClose(file);
  return true;
}

}  // namespace

bool data_file_exists(const std::string& pattern) {
  if (pattern.empty()) return false;
  Quib::PakInterfaceBase* pak = Quib::GetPakInterface();
  if (pak == nullptr) return Quib::FileExists(pattern);
  // The archive's search matches patterns only; a plain name is asked for.
  if (pattern.find_first_of("*?") == std::string::npos) return pak->Exists(pattern.c_str());
  platform::FindData data;
  Quib::PakSearch* search = pak->FindFirst(pattern.c_str(), &data);
  if (search == nullptr) return false;
  pak->FindEnd(search);
  return true;
}

bool resource_file_exists(const std::string& path) {
  if (path.empty()) return false;
  return data_file_exists(has_extension(path) ? path : path + ".*");
}

ResourceManager::ResourceManager(Quib::QuibAppBase* app) : Quib::ResourceManager(app) {}

ResourceManager::~ResourceManager() = default;

int ResourceManager::start_loading(const std::string& group) {
  errorText.clear();
  hadError = false;
  StartLoadResources(group);
  loading_group_ = group;
  loaded_.store(0, std::memory_order_release);
  const int total = GetNumResources(group);
  total_.store(total, std::memory_order_release);
  return total;
}

bool ResourceManager::load_next() {
  if (LoadNextResource()) {
    loaded_.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }
  if (HadError())
    raise_runtime_error({"ResourceManager", 72, "orvan::tandel::ResourceManager::load_next"},
                        "Can't load resources");
  MarkGroupLoaded(loading_group_);
  return false;
}

void ResourceManager::localize_(BaseRes* record) const {
  // "!program", "!ref:" and system fonts name no file.
  if (record->path.empty() || record->path[0] == '!') return;
  const std::string localized = localized_data_path(record->path);
  if (localized == record->path) return;
  if (resource_file_exists(localized) || opens_for_reading(localized)) record->path = localized;
}

bool ResourceManager::LoadImageRes(ImageRes* record) {
  localize_(record);
  return Quib::ResourceManager::LoadImageRes(record);
}

bool ResourceManager::LoadFontRes(FontRes* record) {
  if (!record->sysFont) localize_(record);
  return Quib::ResourceManager::LoadFontRes(record);
}

bool ResourceManager::LoadSoundRes(SoundRes* record) {
  localize_(record);
  return Quib::ResourceManager::LoadSoundRes(record);
}

Quib::DDImage* ResourceManager::load_image_file(const std::string& path) {
  if (app == nullptr) return nullptr;
  if (Quib::DDImage* image = app->LoadImageFile(localized_data_path(path), true)) return image;
  return app->LoadImageFile(path, true);
}

}  // namespace orvan::tandel
