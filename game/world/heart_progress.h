#pragma once
// A row of small heart pictures showing how much of something a plant or the
// helper has: each heart stands for a share of the full amount, the last one
// shrunk to the part it stands for, the row centred on a point and possibly
// translucent.

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/aura.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class HeartProgress {
 public:
  // The game's image cache, installed by the application; without one no
  // heart picture loads and nothing is drawn.
  static void set_image_lookup(ImageLookup lookup);

  // Reads "max_hearts", "center_offset" and "image" (followed while edited)
  // of the language properties at the path.
  explicit HeartProgress(const std::string& property_path);
  ~HeartProgress();
  HeartProgress(const HeartProgress&) = delete;
  HeartProgress& operator=(const HeartProgress&) = delete;

  // The picture of that path in the group "common".
  void set_image(const std::string& name);
  void set_value(float full_amount) { full_ = full_amount; }
  void set_extra_value(float amount) { amount_ = amount; }
  void set_position(math::Point2<int> position) { position_ = position; }
  void set_alpha(float alpha);

  void draw(Quib::Graphics& graphics);

  int max_hearts() const { return max_hearts_; }
  math::Vector2<int> center_offset() const { return center_offset_; }
  float alpha() const { return alpha_; }
  Quib::MemoryImage* image() const { return image_; }

 private:
  float full_ = 0.0f;
  float amount_ = 0.0f;
  std::int32_t max_hearts_ = 0;
  float alpha_ = 1.0f;
  math::Point2<int> position_{0, 0};
  math::Vector2<int> center_offset_{0, 0};
  Quib::MemoryImage* image_ = nullptr;  // not owned
  std::unique_ptr<tandel::TandelPropertyHolder> holder_;
};

}  // namespace orvan::velmora
