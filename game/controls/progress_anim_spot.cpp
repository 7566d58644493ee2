/*
 * Shows progress by uncovering a still picture from left to right, then the gain up to the next
 * progress, with the glass on top. The constructor draws one moment of the animation into an image
 * once; each later draw only copies slices of it, sized by the two width functions.
 */
#include "game/controls/progress_anim_spot.h"

#include <algorithm>
#include <utility>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/widgets/property_spot_holder.h"

namespace orvan::velmora {

namespace {

// The cast cuts off the fraction, so adding a half rounds to nearest for values from zero up: 101
// at 0.5 gives 51.
int round_width(int width, float fraction) {
  return static_cast<int>(static_cast<float>(width) * fraction + 0.5f);
}

}  // namespace

// Not limited to the width: 100 at 1.5 gives 150, so draw_impl clamps it.
int ProgressAnimSpot::current_width(int width, float progress) {
  return round_width(width, progress);
}

// The gain is rounded by itself, so the two parts can come out a pixel long: width 10 from 0.25 to
// 0.5 gives 3 + 3, though half is 5. The negated comparison also gives 0 for NaN.
int ProgressAnimSpot::next_width(int width, float progress, float next_progress) {
  if (!(next_progress > progress)) return 0;
  return round_width(width, next_progress - progress);
}

ProgressAnimSpot::ProgressAnimSpot(tandel::Control& parent, const std::string& name) {
  ResourceManager& resources = ResourceManager::instance();
  glass_ = resources.get_image("common", "data/game/level_up/glass");
  fill_ = resources.get_image("common", "data/game/level_up/progress");
  holder_ = std::make_unique<tandel::PropertySpotHolder>(
      this, &parent, "root/level_up/progresses/" + name + "/progress", false,
      properties::lang_property_manager_id);
  animation_ = std::make_shared<tandel::AnimationSpot>();
  // Made even when there is no strip, because draw_impl asks its size without a null check.
  frame_image_ = std::make_shared<Quib::MemoryImage>();
  bool has_animation = false;
  const std::string image_path = holder_->value("image", "");
  animation_position_ = holder_->value_position("anim_pos", {0, 0});
  if (Quib::MemoryImage* strip =
          image_path.empty() ? nullptr : resources.get_image("common", image_path)) {
    const float play_time = holder_->value_float("play_time", 1.0f);
    const int rows = holder_->value_int("rows", 1);
    strip->numRows = rows > 0 ? rows : 1;
    strip->numCols = 1;
    animation_->set_image(strip);
    animation_->set_play_time(play_time);
    animation_->set_loop(true);
    animation_->play();
    const math::Dimensions2<int> frame = animation_->dimensions();
    if (frame.width() > 0 && frame.height() > 0) {
      frame_image_->Create(frame.width(), frame.height());
      frame_image_->Clear();
      animation_->set_time(animation_->play_time());
      // Drawn at the image's own corner; the offset from `anim_pos` is added only in draw_impl.
      animation_->set_position({0, 0});
      Quib::Graphics g(frame_image_.get());
      animation_->draw(g);
      has_animation = true;
    }
  }
  if (!has_animation) animation_.reset();
  if (fill_ != nullptr) holder_->set_dimensions({fill_->GetWidth(), fill_->GetHeight()});
}

ProgressAnimSpot::~ProgressAnimSpot() = default;

void ProgressAnimSpot::draw_impl(Quib::Graphics& g) {
  const int width = frame_image_->GetWidth();
  const int height = frame_image_->GetHeight();
  const float x = static_cast<float>(animation_position_.x());
  const float y = static_cast<float>(animation_position_.y());
  // Fractions past 1 would read beyond the frame.
  const int current = std::clamp(current_width(width, progress_), 0, width);
  if (current > 0 && height > 0)
    g.DrawImageAtFloat(frame_image_.get(), x, y, Quib::Rect(0, 0, current, height));
  // Capped at what is left of the frame: with width 100, progress 0.75 and next 1.5, the gain of
  // 75 becomes 25. Starting at `current`, it joins the first slice without a gap.
  const int next = std::min(next_width(width, progress_, next_progress_), width - current);
  if (next > 0 && height > 0)
    g.DrawImageAtFloat(frame_image_.get(), x + static_cast<float>(current), y,
                       Quib::Rect(current, 0, next, height));
  if (glass_ != nullptr) {
    const math::Point2<int> at = position();
    g.DrawImage(glass_, at.x(), at.y());
  }
}

}  // namespace orvan::velmora
