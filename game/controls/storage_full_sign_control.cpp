/*
 * Shows a picture with a text over it and can blink by toggling its own visibility. The
 * constructor builds the text and the property holder, then hands the picture name from the holder
 * to set_image_, which the holder's updater also calls. blink() sets a timer and a count of
 * toggles, and update() uses them up.
 */
#include "game/controls/storage_full_sign_control.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {

StorageFullSignControl::StorageFullSignControl(const std::string& location_name,
                                               const std::string& sign_name) {
  text_ = std::make_unique<tandel::TextSpotProp>(this, "root/locations/farm_signs/" + sign_name,
                                                 std::string(),
                                                 properties::lang_property_manager_id);
  holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *this, "root/locations/" + location_name + "/farm/" + sign_name, true);
  if (tandel::Skin* skin = tandel::Skin::instance())
    text_->spot().set_text(skin->text("root/common/@" + sign_name));
  const std::string image = holder_->value(
      "image", "",
      properties::make_property_value_updater<std::string>(
          [this](std::string name) { set_image_(name); }));
  // set_image_ works through holder_, so the first picture is set after holder_ is assigned.
  set_image_(image);
}

StorageFullSignControl::~StorageFullSignControl() = default;

void StorageFullSignControl::set_image_(const std::string& name) {
  if (name.empty()) return;
  Quib::MemoryImage* image = ResourceManager::instance().get_image("common", name);
  // A name without an image keeps the former picture and size.
  if (image == nullptr) return;
  image_ = image;
  holder_->set_dimensions({image->GetWidth(), image->GetHeight()});
  mark_dirty();
}

void StorageFullSignControl::blink() {
  blink_timer_ = blink_period;
  blinks_left_ = blink_count;
  set_visible(true);
}

void StorageFullSignControl::update(float dt) {
  if (blinks_left_ <= 0 || blink_timer_ == 0.0f) return;
  blink_timer_ -= dt;
  if (blink_timer_ > 0.0f) return;
  // The overshoot is dropped: a step of 0.5 s against a period of 0.15 s gives one toggle, not
  // three.
  blink_timer_ = blink_period;
  --blinks_left_;
  set_visible(!is_visible());
}

void StorageFullSignControl::draw(Quib::Graphics& g) {
  if (image_ != nullptr) g.DrawImage(image_, 0, 0);
  text_->spot().draw(g);
}

}  // namespace orvan::velmora
