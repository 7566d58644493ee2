/*
 * Adds language copies and loading in steps to the framework's resource manager. The three
 * Load...Res overrides point a record at the language's file, when there is one, before the
 * framework reads it. start_loading must come first: it notes the group's list and cursor, and
 * load_next puts them back into the framework's fields before each step, because LoadResources for
 * another group moves them. One recursive lock covers steps, group loads and unloads, while the
 * two progress counts are atomics that can be read without it.
 */
#include "tandel/skin/resource_manager.h"

#include <algorithm>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/util/pak_interface.h"
#include "framework/util/path_utils.h"
#include "libs/config/path_manager.h"
#include "libs/core/standard_exceptions.h"

namespace orvan::tandel {

namespace {

bool has_extension(const std::string& path) {
  // A dot in a folder name doesn't count: in v.1/plain the last dot comes before the separator, so
  // the answer is false.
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
  // With no pak interface set up, only the framework's own file check is left.
  if (pak == nullptr) return Quib::FileExists(pattern);
  // The archive's search matches patterns only; a plain name is asked for.
  if (pattern.find_first_of("*?") == std::string::npos) return pak->Exists(pattern.c_str());
  platform::FindData data;
  Quib::PakSearch* search = pak->FindFirst(pattern.c_str(), &data);
  if (search == nullptr) return false;
  // The search is needed only for its first hit, but it still has to be ended.
  pak->FindEnd(search);
  return true;
}

bool resource_file_exists(const std::string& path) {
  if (path.empty()) return false;
  // sounds/click is searched as sounds/click.*, while sounds/click.wav must exist under exactly
  // that name.
  return data_file_exists(has_extension(path) ? path : path + ".*");
}

ResourceManager::ResourceManager(Quib::QuibAppBase* app) : Quib::ResourceManager(app) {}

ResourceManager::~ResourceManager() = default;

namespace {

bool is_loaded(const Quib::ResourceManager::BaseRes& record) {
  using Manager = Quib::ResourceManager;
  // The kind decides which record type the cast may assume; whatever is neither image nor sound is
  // read as a font.
  switch (record.kind) {
    case Manager::BaseRes::kImage:
      return static_cast<const Manager::ImageRes&>(record).image.GetImage() != nullptr;
    case Manager::BaseRes::kSound:
      return static_cast<const Manager::SoundRes&>(record).soundId != -1;
    default:
      return static_cast<const Manager::FontRes&>(record).font != nullptr;
  }
}

}  // namespace

int ResourceManager::start_loading(const std::string& group) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  errorText.clear();
  failedFile.clear();
  hadError = false;
  StartLoadResources(group);
  loading_group_ = group;
  // The framework's list and cursor are copied right after its start, under the same lock, before
  // another group's load can move them.
  step_list_ = currentList;
  step_cursor_ = loadCursor;
  int already = 0;
  // Resources loaded earlier count at once, so that they and the steps still to come add up to the
  // total.
  for (const BaseRes* record : *step_list_)
    if (!record->fromProgram && is_loaded(*record)) ++already;
  const int total = GetNumResources(group);
  // The total is stored before the loaded count, so a reader that sees the new loaded count sees
  // the new total as well.
  total_.store(total, std::memory_order_release);
  loaded_.store(std::min(already, total), std::memory_order_release);
  return total;
}

bool ResourceManager::load_next() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (step_list_ == nullptr) return false;
  // Loads of other groups in between moved the framework's list and cursor.
  currentGroup = loading_group_;
  currentList = step_list_;
  loadCursor = step_cursor_;
  const bool loaded = LoadNextResource();
  // Saved before the outcome is looked at, so the next step goes on from where the framework
  // stopped.
  step_cursor_ = loadCursor;
  if (loaded) {
    // Capped, so that the progress never passes the total.
    loaded_.store(std::min(loaded_.load(std::memory_order_relaxed) + 1, total_.load()),
                  std::memory_order_release);
    return true;
  }
  // LoadNextResource answers false both at the end of the group and on a failure; the error flag
  // tells them apart. Raising here leaves the group unmarked and the loaded count where it was.
  if (HadError())
    raise_runtime_error({"ResourceManager", 72, "orvan::tandel::ResourceManager::load_next"},
                        "Can't load resources");
  MarkGroupLoaded(loading_group_);
  loaded_.store(total_.load(), std::memory_order_release);
  return false;
}

bool ResourceManager::LoadResources(const std::string& group) {
  // Held for the whole group, so a step on another thread waits until this load is done.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Quib::ResourceManager::LoadResources(group);
}

void ResourceManager::UnloadGroup(const std::string& group) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Quib::ResourceManager::UnloadGroup(group);
}

void ResourceManager::localize_(BaseRes* record) const {
  // "!program", "!ref:" and system fonts name no file.
  if (record->path.empty() || record->path[0] == '!') return;
  const std::string localized = localized_data_path(record->path);
  if (localized == record->path) return;
  // The record keeps the new path. If neither check finds a language copy, the path stays and the
  // default file is loaded.
  if (resource_file_exists(localized) || opens_for_reading(localized)) record->path = localized;
}

bool ResourceManager::LoadImageRes(ImageRes* record) {
  localize_(record);
  return Quib::ResourceManager::LoadImageRes(record);
}

bool ResourceManager::LoadFontRes(FontRes* record) {
  // A system font's path can be the bare font name without the leading '!', which localize_ would
  // take for a file.
  if (!record->sysFont) localize_(record);
  return Quib::ResourceManager::LoadFontRes(record);
}

bool ResourceManager::LoadSoundRes(SoundRes* record) {
  localize_(record);
  return Quib::ResourceManager::LoadSoundRes(record);
}

Quib::DDImage* ResourceManager::load_image_file(const std::string& path) {
  if (app == nullptr) return nullptr;
  // The language copy is simply tried; a null result, for whatever reason, leads on to the path as
  // given.
  if (Quib::DDImage* image = app->LoadImageFile(localized_data_path(path), true)) return image;
  return app->LoadImageFile(path, true);
}

}  // namespace orvan::tandel
