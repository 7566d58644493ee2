/*
 * Implements a pick-up whose picture and value come from the property tree under its name. Setting
 * the name reads the folder, then registers for the picture and value, and each new picture goes
 * through the installed lookup with a fallback behind it. The first picture is also drawn into a
 * mask, which click tests use to ignore transparent pixels. Saves hold the name and state only;
 * reading them takes the definition again.
 */
#include "game/objects/dropped_item.h"

#include <cstdint>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/item_resources.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/message_box.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t dropped_item_version = 0;

Factory<DroppedItem> dropped_item_factory{DroppedItem::factory_name};

// A function-local static is built on first use, so it is ready even if called during static
// initialisation.
ImageLookup& dropped_item_installed_lookup() {
  static ImageLookup lookup;
  return lookup;
}

}  // namespace

void DroppedItem::set_image_lookup(ImageLookup lookup) {
  dropped_item_installed_lookup() = std::move(lookup);
}

DroppedItem::DroppedItem() = default;
DroppedItem::~DroppedItem() = default;

void DroppedItem::set_name(const std::string& name) {
  name_ = name;
  holder_ = std::make_shared<tandel::TandelPropertyHolder>("root/dropped_items/dropped_item_folder",
                                                           true);
  // The folder has to be known before the picture is requested below, because set_image puts it in
  // front of the file name.
  folder_ = holder_->value("dropped_items_folder", "data/prize_items/");
  holder_ = std::make_shared<tandel::TandelPropertyHolder>("root/dropped_items/" + name, true);
  // The returned string is dropped on purpose: the picture arrives through the updater, which
  // calls set_image.
  holder_->value("image", "",
                 properties::make_property_value_updater<const std::string&>(
                     [this](const std::string& image) { set_image(image); }));
  // The current value serves as the default, so a definition without one leaves value_ as it was;
  // after a load that is the saved value.
  value_ = holder_->value_int("value", value_, properties::make_value_updater<int>(&value_));
  is_prize_ = false;
  trail_.clear();
}

void DroppedItem::set_image(const std::string& image_name) {
  image_name_ = image_name;
  const ImageLookup& lookup = dropped_item_installed_lookup();
  // The parts are joined without a separator, so the folder must end in a slash:
  // "data/prize_items/" and "coin.png".
  image_ = lookup ? lookup(image_group, folder_ + image_name_) : nullptr;
  if (!image_) {
    platform::MessageBoxRequest box;
    box.caption = "Error";
    box.text = name_;
    platform::ShowMessageBox(box);
    image_ = item_image(fallback_image_path);
  }
  // Made once, from the first picture that is available; later pictures do not replace it.
  if (!mask_ && image_) {
    const int width = image_->GetWidth();
    const int height = image_->GetHeight();
    auto mask = std::make_shared<Quib::MemoryImage>();
    mask->Create(width, height);
    // Cleared first so that pixels the picture leaves transparent keep a zero alpha, which
    // hit_test relies on.
    mask->Clear();
    Quib::Graphics graphics(mask.get());
    graphics.DrawImage(image_, 0, 0);
    mask_ = std::move(mask);
  }
}

void DroppedItem::add_trail_point(const math::Point2<int>& point) {
  position_ = point;
  trail_.push_back(point);
}

bool DroppedItem::hit_test(const math::Point2<int>& point) const {
  if (!image_) return false;
  const int width = image_->GetWidth();
  const int height = image_->GetHeight();
  // Turns the point into picture coordinates with the same halving as draw. For a picture 40 wide
  // at x 100 the left edge is 80, so 119 gives 39 and is inside, while 120 gives 40 and is
  // outside.
  const int x = point.x() - (position_.x() - width / 2);
  const int y = point.y() - (position_.y() - height / 2);
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  if (!mask_) return true;
  // The mask keeps the size it was made with; a later picture may differ.
  if (x >= mask_->GetWidth() || y >= mask_->GetHeight()) return false;
  const std::uint32_t* bits = mask_->GetBits();
  if (!bits) return true;
  // The top byte is alpha, and any value above zero counts as a hit, even a faint one.
  return (bits[y * mask_->GetWidth() + x] >> 24) != 0;
}

bool DroppedItem::is_picked_at(const math::Point2<int>& point) const {
  const std::int64_t dx = point.x() - position_.x();
  const std::int64_t dy = point.y() - position_.y();
  const std::int64_t radius = pick_radius();
  // Squares are compared, so no root is needed: an offset of 12 and 15 gives 369, below 400.
  // Exactly 20 pixels away is outside the radius and depends on the picture.
  return dx * dx + dy * dy < radius * radius || hit_test(point);
}

void DroppedItem::draw(Quib::Graphics& graphics) {
  if (image_) {
    graphics.DrawImage(image_, position_.x() - image_->GetWidth() / 2,
                       position_.y() - image_->GetHeight() / 2);
  }
  if (!show_trail_) return;
  // Starts at the second point, so a trail of fewer than two points draws nothing.
  for (std::size_t i = 1; i < trail_.size(); ++i) {
    const math::Point2<int>& a = trail_[i - 1];
    const math::Point2<int>& b = trail_[i];
    // Five strokes make a line three pixels thick.
    static constexpr int offsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& o : offsets)
      graphics.DrawLine(a.x() + o[0], a.y() + o[1], b.x() + o[0], b.y() + o[1]);
  }
}

void DroppedItem::write(io::OStream& out) const {
  io::write_int32(out, dropped_item_version);
  InventoryItem::write(out);
  out << name_;
  io::write_raw8(out, position_);
  io::write_bool(out, is_prize_);
  io::write_int32(out, static_cast<std::int32_t>(value_));
}

void DroppedItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_string(in, name_);
  io::read_raw8(in, position_);
  bool prize = is_prize_;
  io::read_bool(in, prize);
  std::int32_t value = value_;
  io::read_int32(in, value);
  value_ = value;
  // A broken stream stops here, before a half-read name could be looked up and reported as a
  // missing picture.
  if (in.fail()) return;
  set_name(name_);
  // Taking the definition again clears the flag; a saved prize stays one.
  is_prize_ = prize;
}

// The copy starts from the definition alone: position, prize flag and trail are not carried over.
std::shared_ptr<InventoryItem> DroppedItem::clone() const {
  auto item = std::make_shared<DroppedItem>();
  item->set_name(name_);
  return item;
}

}  // namespace orvan::velmora
