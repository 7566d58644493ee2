/*
 * Keeps images and fonts in two maps, by group and then by path, next to helpers that draw and
 * format. A request looks in its group first and only on a miss turns to the application of the
 * moment, preferring the language's copy to the plain path. Callers get raw pointers while the
 * maps hold the ownership, and make_animation_spot hands its spot an image on the same terms, so
 * the group must stay loaded while either is in use.
 */
#include "game/app/resource_manager.h"

#include <cmath>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/fonts/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/app_instance.h"
#include "libs/config/path_manager.h"
#include "libs/io/file_system.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {
namespace {

// The static is built on the first call, so the slot is ready however early it is asked for; the
// reference lets set_instance replace what it holds.
std::shared_ptr<ResourceManager>& instance_slot() {
  static std::shared_ptr<ResourceManager> slot;
  return slot;
}

}  // namespace

ResourceManager& ResourceManager::instance() { return *shared_instance(); }

std::shared_ptr<ResourceManager> ResourceManager::shared_instance() {
  std::shared_ptr<ResourceManager>& slot = instance_slot();
  if (!slot) slot = std::make_shared<ResourceManager>();
  return slot;
}

void ResourceManager::set_instance(std::shared_ptr<ResourceManager> manager) {
  instance_slot() = std::move(manager);
}

Quib::QuibAppBase* ResourceManager::app_() {
  // The application of the moment: a cache that outlives one application
  // (tests run several) must not keep a pointer to it.
  return Quib::gQuibAppBase;
}

Quib::MemoryImage* ResourceManager::get_image(const std::string& group, const std::string& path) {
  if (path.empty()) return nullptr;
  auto& images = images_[group];
  if (auto it = images.find(path); it != images.end()) return it->second.get();
  Quib::QuibAppBase* app = app_();
  if (app == nullptr) return nullptr;
  Quib::MemoryImage* loaded = app->LoadImageFile(tandel::localized_data_path(path), true);
  if (loaded == nullptr) loaded = app->LoadImageFile(path, true);
  if (loaded == nullptr) {
    // The lookup above made the group's map, and one left empty goes again. images refers into the
    // erased entry, so nothing may touch it after this.
    if (images.empty()) images_.erase(group);
    return nullptr;
  }
  // The cache owns the image from here on, under the path as asked for, so the next request finds
  // it whichever copy was loaded.
  images[path] = std::shared_ptr<Quib::MemoryImage>(loaded);
  return loaded;
}

Quib::ImageFont* ResourceManager::get_font(const std::string& group, const std::string& path) {
  if (path.empty()) return nullptr;
  auto& fonts = fonts_[group];
  if (auto it = fonts.find(path); it != fonts.end()) return it->second.get();
  Quib::QuibAppBase* app = app_();
  if (app == nullptr) return nullptr;
  // The language's copy when there is one, whatever the group holds already.
  const std::string localized = tandel::localized_data_path(path);
  const std::string file = tandel::resource_file_exists(localized) ? localized : path;
  auto font = std::make_shared<Quib::ImageFont>(app, file);
  fonts[path] = font;
  return font.get();
}

void ResourceManager::remove_group(const std::string& group) {
  images_.erase(group);
  fonts_.erase(group);
}

void ResourceManager::clear() {
  images_.clear();
  fonts_.clear();
}

size_t ResourceManager::image_count() const {
  size_t n = 0;
  for (const auto& [group, images] : images_) n += images.size();
  return n;
}

std::shared_ptr<tandel::AnimationSpot> make_animation_spot(const std::string& skin_path,
                                                           bool common, const std::string& group) {
  tandel::TandelPropertyHolder holder(skin_path, common);
  const std::string image_path = holder.value("anim_image", "");
  if (image_path.empty()) return nullptr;
  Quib::MemoryImage* image = ResourceManager::instance().get_image(group, image_path);
  if (image == nullptr) return nullptr;
  const int rows = holder.value_int("rows", 1);
  const int cols = holder.value_int("cols", 1);
  const float play_time = holder.value_float("play_time", 1.0f);
  const bool loop = holder.value_bool("loop", true);
  // The grid is set on the cached image, not on the spot, so every holder of this image sees it.
  image->numRows = rows;
  image->numCols = cols;
  auto spot = std::make_shared<tandel::AnimationSpot>();
  spot->set_image(image);
  spot->set_play_time(play_time);
  spot->set_loop(loop);
  return spot;
}

void draw_image_alpha(Quib::Graphics& g, Quib::MemoryImage* image, float x, float y, float alpha,
                      int right_limit, int bottom_limit) {
  if (image == nullptr || !(alpha > 0.0f)) return;
  // Rounded half up also left of the edge: x = -10 cuts exactly 10 columns.
  int dx = static_cast<int>(std::floor(x + g.transX + 0.5f));
  // A cast alone would round toward zero: for -10.4 the sum is -9.9, which floor takes to -10 and
  // a cast to -9.
  int dy = static_cast<int>(std::floor(y + g.transY + 0.5f));
  Quib::Rect source(0, 0, image->GetWidth(), image->GetHeight());
  if (dx < 0) {
    source.x = -dx;
    source.width += dx;
    dx = 0;
  }
  if (dy < 0) {
    source.y = -dy;
    source.height += dy;
    dy = 0;
  }
  // Opaque drawing goes through the graphics and leaves the limits aside. dx and dy already hold
  // the translation, so its whole part is taken off again for the call.
  if (alpha >= 1.0f) {
    if (source.width > 0 && source.height > 0)
      g.DrawImage(image, dx - static_cast<int>(g.transX), dy - static_cast<int>(g.transY), source);
    return;
  }
  // The limits are target positions: at dx = 0 an image 20 wide with limit 5 keeps 5 columns; at
  // dx = 30 the width becomes -25 and nothing is drawn.
  if (dx + source.width > right_limit) source.width = right_limit - dx;
  if (dy + source.height > bottom_limit) source.height = bottom_limit - dy;
  if (source.width <= 0 || source.height <= 0 || g.destImage == nullptr) return;
  const int a = static_cast<int>(alpha * 255.0f + 0.5f);
  g.destImage->Blit(image, dx, dy, source, Quib::Color(255, 255, 255, a), 0);
}

bool is_transparent_at(Quib::MemoryImage* image, math::Point2<int> point) {
  if (image == nullptr) return true;
  if (point.x() < 0 || point.y() < 0 || point.x() >= image->GetWidth() ||
      point.y() >= image->GetHeight())
    return true;
  const uint32_t* bits = image->GetBits();
  if (bits == nullptr) return true;
  const uint32_t pixel = bits[point.y() * image->GetWidth() + point.x()];
  return (pixel >> 24) < 255;
}

std::wstring format_thousands(int value, const std::wstring& separator) {
  std::wstring digits = std::to_wstring(value);
  if (separator.empty() || value < 1000) return digits;
  const int count = static_cast<int>(digits.size());
  // Works from the right so that positions still to come do not shift: 1234567 becomes 1234,567 at
  // 4, then 1,234,567 at 1. Stopping at 0 keeps 123456 from starting with a separator.
  for (int pos = count - 3; pos > 0; pos -= 3)
    digits.insert(static_cast<size_t>(pos), 1, separator[0]);
  return digits;
}

}  // namespace orvan::velmora
