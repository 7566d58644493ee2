#include "tandel/widgets/image_check_button.h"

#include <array>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

namespace {
enum Look { normal_look, active_look, selected_look, disabled_look };
}

struct ImageCheckButton::Record_ {
  // Unchecked four, then checked four, each in Look order.
  std::array<Quib::MemoryImage*, 8> images{};
  Quib::MemoryImage* current = nullptr;
  bool checked = false;
  std::function<void(bool)> on_toggle;
  // Set while a press ends: the selected flag still reads true then.
  bool ending_press = false;
};

ImageCheckButton::ImageCheckButton(Control& parent, const std::string& path)
    : BasicButton(parent, path), record_(std::make_unique<Record_>()) {
  static const char* const suffixes[8] = {
      "/normal",         "/active",         "/selected",         "/disabled",
      "/checked-normal", "/checked-active", "/checked-selected", "/checked-disabled"};
  if (Skin* skin = Skin::instance()) {
    for (int i = 0; i < 8; ++i) record_->images[i] = skin->find_image(path + suffixes[i]);
  }
  record_->current = record_->images[normal_look];
}

ImageCheckButton::~ImageCheckButton() = default;

void ImageCheckButton::draw(Quib::Graphics& g) {
  Quib::MemoryImage* image = record_->current;
  // The unchecked disabled image serves both check states.
  if (!is_enabled() && record_->images[disabled_look] != nullptr)
    image = record_->images[disabled_look];
  if (image != nullptr) g.DrawImage(image, 0, 0);
}

void ImageCheckButton::choose_image_() {
  const int set = record_->checked ? 4 : 0;
  Look look = normal_look;
  if (!is_enabled())
    look = disabled_look;
  else if (is_selected() && !record_->ending_press)
    look = selected_look;
  else if (is_hovered())
    look = active_look;
  record_->current = record_->images[set + look];
  mark_dirty();
}

void ImageCheckButton::on_selected() {
  BasicButton::on_selected();
  choose_image_();
}

void ImageCheckButton::on_deselected() {
  BasicButton::on_deselected();
  // A release announces the end of the press before it clears the flag; the
  // look chosen now must not stay the pressed one.
  record_->ending_press = true;
  choose_image_();
  set_checked(!record_->checked);
  record_->ending_press = false;
}

void ImageCheckButton::on_activated() {
  BasicButton::on_activated();
  choose_image_();
}

void ImageCheckButton::on_deactivated() {
  BasicButton::on_deactivated();
  choose_image_();
}

void ImageCheckButton::set_checked(bool checked) {
  if (checked == record_->checked) return;
  record_->checked = checked;
  choose_image_();
  if (record_->on_toggle) record_->on_toggle(checked);
}

bool ImageCheckButton::is_checked() const { return record_->checked; }

void ImageCheckButton::set_on_toggle(std::function<void(bool)> callback) {
  record_->on_toggle = std::move(callback);
}

Quib::MemoryImage* ImageCheckButton::current_image() const { return record_->current; }

}  // namespace orvan::tandel
