#include "game/controls/scroll_bar_control.h"

#include "framework/widgets/scrollbutton_widget.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

ScrollBarControl::ScrollBarControl(const std::string& skin_path)
    : tandel::ScrollBar(skin_path),
      properties_(std::make_unique<tandel::TandelPropertyHolder>(skin_path, false)) {
  width = properties_->value_int(
      "width", 0,
      properties::make_property_value_updater<int>([this](int value) { width = value; }));
  height = properties_->value_int(
      "height", 0,
      properties::make_property_value_updater<int>([this](int value) { height = value; }));
  set_thumb_length(properties_->value_int("thumb_height", -1,
                                          properties::make_property_value_updater<int>(
                                              [this](int value) { set_thumb_length(value); })));
}

ScrollBarControl::~ScrollBarControl() = default;

int ScrollBarControl::up_button_height_() const { return upArrow != nullptr ? upArrow->height : 0; }

int ScrollBarControl::GetThumbPosition() {
  // Nothing to scroll (the list fits, or exactly fills its page): the thumb
  // rests at the top of the track instead of dividing by zero.
  if (maxValue <= pageSize) return up_button_height_();
  return static_cast<int>((GetTrackSize() - GetThumbSize()) * value / (maxValue - pageSize) + 0.5) +
         up_button_height_();
}

}  // namespace orvan::velmora
