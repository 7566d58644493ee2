#include "game/world/heart_progress.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

ImageLookup& image_lookup() {
  static ImageLookup lookup;
  return lookup;
}

constexpr float max_centred_hearts = 100000.0f;

}  // namespace

void HeartProgress::set_image_lookup(ImageLookup lookup) { image_lookup() = std::move(lookup); }

HeartProgress::HeartProgress(const std::string& property_path)
    : holder_(std::make_unique<tandel::TandelPropertyHolder>(property_path, false)) {
  max_hearts_ = holder_->value_int("max_hearts", 0);
  center_offset_ = holder_->value_offset("center_offset", {0, 0});
  set_image(holder_->value("image", "",
                           properties::make_property_value_updater<const std::string&>(
                               [this](const std::string& name) { set_image(name); })));
}

HeartProgress::~HeartProgress() { holder_.reset(); }

void HeartProgress::set_image(const std::string& name) {
  image_ = image_lookup() ? image_lookup()("common", name) : nullptr;
}

void HeartProgress::set_alpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

void HeartProgress::draw(Quib::Graphics& graphics) {
  if (image_ == nullptr || max_hearts_ < 1 || graphics.destImage == nullptr) return;
  float share = 1.0f;
  if (full_ > static_cast<float>(max_hearts_)) share = full_ / static_cast<float>(max_hearts_);
  if (!(amount_ > 0.0f)) return;
  // A share count beyond any row keeps the centring arithmetic in range.
  const int n = static_cast<int>(std::min(amount_ / share, max_centred_hearts)) + 1;
  const int w = image_->GetWidth();
  const int h = image_->GetHeight();
  int x = position_.x() + center_offset_.x() - (w * n) / 2;
  const int y = position_.y() + center_offset_.y();

  // Translucent hearts go through the drawing context as the opaque ones
  // do: its clip keeps a partial redraw from laying them again, darker, over
  // what lies outside the area redrawn (a dialog drawn over the field).
  Quib::Graphics g(graphics);
  if (alpha_ < 1.0f) {
    g.SetTintImages(true);
    g.SetColor(Quib::Color(255, 255, 255, static_cast<int>(alpha_ * 255.0f + 0.5f)));
  }
  // Hearts past the right edge are never seen; stopping there also ends
  // rows whose amount is far above the full one.
  const int right_edge = graphics.destImage->GetWidth() - static_cast<int>(graphics.transX);

  for (float r = amount_; r > 0.0f && x < right_edge; r -= share, x += w) {
    if (r > share) {
      g.DrawImage(image_, x, y);
      continue;
    }
    const float f = r / share;
    const int width = static_cast<int>(static_cast<float>(w) * f + 0.5f);
    const int height = static_cast<int>(static_cast<float>(h) * f + 0.5f);
    g.DrawImage(image_, x + (w - width) / 2, y + (h - height) / 2, width, height);
  }
}

}  // namespace orvan::velmora
