#pragma once
// A progress bar of the heads-up display: a glass frame over a bar cut from
// the last frame of an animation strip, showing the current progress and,
// past it, the progress a choice would reach.

#include <memory>
#include <string>

#include "libs/core/point2.h"
#include "tandel/spots/basic_spot.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class AnimationSpot;
class Control;
class PropertySpotHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class ProgressAnimSpot : public tandel::BasicSpot {
 public:
  // Placed by "root/level_up/progresses/" + name + "/progress".
  ProgressAnimSpot(tandel::Control& parent, const std::string& name);
  ~ProgressAnimSpot() override;

  // Values are not clamped here.
  void set_progress(float progress) { progress_ = progress; }
  void set_next_progress(float progress) { next_progress_ = progress; }
  void reset_next_progress() { next_progress_ = progress_; }
  float progress() const { return progress_; }
  float next_progress() const { return next_progress_; }

  // The bar's picture: one frame of the strip (0 by 0 without one).
  const Quib::MemoryImage& frame_image() const { return *frame_image_; }
  math::Point2<int> animation_position() const { return animation_position_; }
  // Pixel widths of the current and the next segment for a frame `width` wide.
  static int current_width(int width, float progress);
  static int next_width(int width, float progress, float next_progress);

 protected:
  void draw_impl(Quib::Graphics& g) override;

 private:
  float progress_ = 0;
  float next_progress_ = 0;
  Quib::MemoryImage* glass_ = nullptr;
  Quib::MemoryImage* fill_ = nullptr;
  std::unique_ptr<tandel::PropertySpotHolder> holder_;
  std::shared_ptr<tandel::AnimationSpot> animation_;
  std::shared_ptr<Quib::MemoryImage> frame_image_;
  math::Point2<int> animation_position_{0, 0};
};

}  // namespace orvan::velmora
