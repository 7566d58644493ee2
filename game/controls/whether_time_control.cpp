/*
 * Draws a day dial with a turning pointer and a weather picture, or a small badge in its place.
 * The constructor fetches the fixed images and takes the pointer's position, centre and angle
 * limits from properties, whose updaters write later values into the same fields. The setters
 * store the state that draw() reads, and set_time_left() also plays the tick. The weather picture
 * is loaded by draw() when there is none, so a change of weather needs no more than to clear it.
 */
#include "game/controls/whether_time_control.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {
namespace {

constexpr const char* images = "root/whether_time_ctrl/";

// Null without a skin; the drawing code checks each image before using it.
Quib::MemoryImage* skin_image(const std::string& name) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->image(images + name) : nullptr;
}

}  // namespace

WhetherTimeControl::WhetherTimeControl(tandel::Control& parent, const std::string& path)
    : tandel::Control(parent, path) {
  back_ = skin_image("back");
  fore_ = skin_image("fore");
  small_back_ = skin_image("small_back");
  small_fore_ = skin_image("small_fore");
  pointer_ = skin_image("pointer");
  holder_ = std::make_unique<tandel::TandelPropertyHolder>("root/controls/time", false);
  rotate_position_ = holder_->value_position(
      "rotate_pos", {0, 0},
      properties::make_property_value_updater<const math::Point2<int>&>(
          [this](const math::Point2<int>& p) { rotate_position_ = p; }));
  rotate_center_ = holder_->value_position(
      "rotate_center", {0, 0},
      properties::make_property_value_updater<const math::Point2<int>&>(
          [this](const math::Point2<int>& p) { rotate_center_ = p; }));
  min_angle_ = holder_->value_float(
      "min_angle", 0.0f,
      properties::make_property_value_updater<float>([this](float a) { min_angle_ = a; }));
  max_angle_ = holder_->value_float(
      "max_angle", 6.2831855f,
      properties::make_property_value_updater<float>([this](float a) { max_angle_ = a; }));
}

WhetherTimeControl::~WhetherTimeControl() = default;

void WhetherTimeControl::set_weather(int kind) {
  if (kind == weather_) return;
  weather_ = kind;
  weather_image_ = nullptr;
  mark_dirty();
}

void WhetherTimeControl::set_time_left(float seconds) {
  time_left_ = seconds;
  if (seconds >= 5.0f) return;
  // Cuts towards zero, so 4.99 and 4.2 both count as 4 and sound once. last_tick_ starts at 0,
  // which makes the first value below 5 differ and tick, unless it is already under 1.
  const int whole = static_cast<int>(seconds);
  if (whole == last_tick_) return;
  last_tick_ = whole;
  (void)tandel::play_named_sound("data/sounds/tick", false);
}

void WhetherTimeControl::load_weather_image_() {
  static const char* const names[] = {"normal", "sun", "rain"};
  // A kind outside the table leaves the picture null. draw() then asks again each time and shows
  // the dial without a weather picture.
  if (weather_ < 0 || weather_ > 2) return;
  weather_image_ = skin_image(names[weather_]);
}

float WhetherTimeControl::pointer_angle() const {
  // Before the farm gives a day length the pointer rests at the start.
  if (day_length_ <= 0.0f) return min_angle_;
  // The share of the day gone, laid between the two angles. With a day of 40 s and 10 s left, 30 /
  // 40 puts the pointer at three quarters of the way. The share is not clamped, so more time left
  // than the day's length gives an angle before the minimum.
  return min_angle_ + (max_angle_ - min_angle_) * ((day_length_ - time_left_) / day_length_);
}

void WhetherTimeControl::draw_pointer_(Quib::Graphics& g) {
  if (pointer_ == nullptr) return;
  g.DrawImageRotatedAtFloat(pointer_, static_cast<float>(rotate_position_.x()),
                            static_cast<float>(rotate_position_.y()), pointer_angle(),
                            static_cast<float>(rotate_center_.x()),
                            static_cast<float>(rotate_center_.y()));
}

void WhetherTimeControl::draw(Quib::Graphics& g) {
  if (weather_image_ == nullptr) load_weather_image_();
  const int width = dimensions().width();
  // The order sets the layers: the pointer lies over the back, and the front image covers both the
  // pointer and the weather picture.
  if (!small_) {
    if (back_ != nullptr) g.DrawImage(back_, 0, 0);
    draw_pointer_(g);
    if (weather_image_ != nullptr) g.DrawImage(weather_image_, width - weather_image_->GetWidth(), 0);
    if (fore_ != nullptr) g.DrawImage(fore_, 0, 0);
    return;
  }
  // The small front image is placed by the width of the small back image, so the two share a left
  // edge.
  const int small_width = small_back_ != nullptr ? small_back_->GetWidth() : 0;
  if (small_back_ != nullptr) g.DrawImage(small_back_, width - small_width, 0);
  if (weather_image_ != nullptr) g.DrawImage(weather_image_, width - weather_image_->GetWidth(), 0);
  if (small_fore_ != nullptr) g.DrawImage(small_fore_, width - small_width, 0);
}

}  // namespace orvan::velmora
