#pragma once
// The game's cache of images and fonts by (group, path): loaded on the first
// request, shared, and dropped a whole group at a time when the screen that
// used them closes. Beside it, the small drawing helpers used all over the
// game.

#include <map>
#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace Quib {
class Graphics;
class ImageFont;
class MemoryImage;
class QuibAppBase;
}  // namespace Quib

namespace orvan::tandel {
class AnimationSpot;
}

namespace orvan::velmora {

class ResourceManager {
 public:
  // The process's instance, made on first use.
  static ResourceManager& instance();
  static std::shared_ptr<ResourceManager> shared_instance();
  // The program uses the one made on first use; tests put their own.
  static void set_instance(std::shared_ptr<ResourceManager> manager);

  // Null for an empty path or when neither the language's copy (below
  // "data/<language>/") nor the path itself loads; a miss is not cached.
  Quib::MemoryImage* get_image(const std::string& group, const std::string& path);
  Quib::ImageFont* get_font(const std::string& group, const std::string& path);
  // Drops the group's images and fonts; pointers to them die with them.
  void remove_group(const std::string& group);
  void clear();

  size_t image_count() const;

 private:
  Quib::QuibAppBase* app_();

  std::map<std::string, std::map<std::string, std::shared_ptr<Quib::MemoryImage>>> images_;
  std::map<std::string, std::map<std::string, std::shared_ptr<Quib::ImageFont>>> fonts_;
};

// An animation spot described by the properties at the skin path
// ("anim_image", "rows", "cols", "play_time", "loop"); empty without image.
std::shared_ptr<tandel::AnimationSpot> make_animation_spot(const std::string& skin_path,
                                                           bool common, const std::string& group);

// Draws the image with an alpha (0..1) at x, y (moved by the graphics'
// translation, rounded), cut at the left and top edges and at the right and
// bottom limits; alpha 1 or more draws opaque.
void draw_image_alpha(Quib::Graphics& g, Quib::MemoryImage* image, float x, float y, float alpha,
                      int right_limit, int bottom_limit);

// True outside the image or where its alpha is below 255.
bool is_transparent_at(Quib::MemoryImage* image, math::Point2<int> point);

// The value with the separator's first character between groups of three
// digits; negative values and values below 1000 come out plain.
std::wstring format_thousands(int value, const std::wstring& separator);

}  // namespace orvan::velmora
