/*
 * Keeps one image per button state and makes one of them current as the button is hovered, pressed
 * and released. The state handlers call the base class first and then hand an image to show_,
 * which stores it and marks the button dirty. The disabled image is the exception: it is chosen at
 * the draw and leaves the current one alone. When the chosen image is null, nothing is drawn.
 */
#include "tandel/widgets/image_push_button.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

struct ImagePushButton::Record_ {
  Quib::MemoryImage* normal = nullptr;
  Quib::MemoryImage* active = nullptr;
  Quib::MemoryImage* selected = nullptr;
  Quib::MemoryImage* disabled = nullptr;
  Quib::MemoryImage* current = nullptr;
};

ImagePushButton::ImagePushButton(Control& parent, const std::string& path)
    : BasicButton(parent, path), record_(std::make_unique<Record_>()) {
  Skin* skin = Skin::instance();
  // Without a path or a skin the images stay null until a setter supplies them.
  if (path.empty() || skin == nullptr) return;
  record_->normal = skin->find_image(path + "/normal");
  record_->active = skin->find_image(path + "/active");
  record_->selected = skin->find_image(path + "/selected");
  record_->disabled = skin->find_image(path + "/disabled");
  record_->current = record_->normal;
}

ImagePushButton::~ImagePushButton() = default;

void ImagePushButton::draw(Quib::Graphics& g) {
  Quib::MemoryImage* image = shown_image();
  if (image == nullptr) return;
  const math::Dimensions2<int> size = dimensions();
  g.DrawImage(image, 0, 0, size.width(), size.height());
}

void ImagePushButton::show_(Quib::MemoryImage* image) {
  record_->current = image;
  mark_dirty();
}

void ImagePushButton::on_selected() {
  BasicButton::on_selected();
  show_(record_->selected);
}

void ImagePushButton::on_deselected() {
  BasicButton::on_deselected();
  // The pointer decides: a press released outside the button goes to normal, not active.
  show_(is_hovered() ? record_->active : record_->normal);
}

void ImagePushButton::on_activated() {
  BasicButton::on_activated();
  // A pointer that returns with the press still held gets the selected image back.
  show_(is_selected() ? record_->selected : record_->active);
}

void ImagePushButton::on_deactivated() {
  BasicButton::on_deactivated();
  show_(record_->normal);
}

void ImagePushButton::set_normal_image(Quib::MemoryImage* image) {
  record_->normal = image;
  show_(image);
}
// Only the stored pointer changes. If the old image is current, it is still drawn until the next
// change of state and must live that long.
void ImagePushButton::set_active_image(Quib::MemoryImage* image) { record_->active = image; }
void ImagePushButton::set_selected_image(Quib::MemoryImage* image) { record_->selected = image; }
void ImagePushButton::set_disabled_image(Quib::MemoryImage* image) { record_->disabled = image; }
Quib::MemoryImage* ImagePushButton::current_image() const { return record_->current; }
Quib::MemoryImage* ImagePushButton::disabled_image() const { return record_->disabled; }

Quib::MemoryImage* ImagePushButton::shown_image() const {
  if (!is_enabled() && record_->disabled != nullptr) return record_->disabled;
  return record_->current;
}

}  // namespace orvan::tandel
