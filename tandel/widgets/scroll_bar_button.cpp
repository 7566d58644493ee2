/*
 * Shows an arrow with one of three skin images and turns a press into a step of the scroll bar.
 * Mouse events choose shown_, which Draw paints, while the press itself arrives through BL. The
 * button keeps a plain pointer to its bar, so the bar must outlive any press.
 */
#include "tandel/widgets/scroll_bar_button.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/scroll_bar.h"

namespace orvan::tandel {

ScrollBarButton::ScrollBarButton(ScrollBar* bar, int type, const std::string& skin_path)
    : Quib::ScrollbuttonWidget(type, nullptr, type),
      bar_(bar),
      listener_(std::make_unique<BL>(this)) {
  // The framework gets a plain pointer; listener_ keeps the object alive as long as the button.
  buttonListener = listener_.get();
  Skin& skin = *Skin::instance();
  // A missing image stops the loading quietly: the framework draws the arrow.
  Quib::Image** const images[] = {&normal_, &active_, &selected_};
  const char* const names[] = {"/normal", "/active", "/selected"};
  // Images after the first missing one stay null, and Draw falls back to the framework whenever
  // shown_ is null.
  for (size_t i = 0; i < 3; ++i)
    if ((*images[i] = skin.find_image(skin_path + names[i])) == nullptr) break;
  shown_ = normal_;
  bar_->AddWidget(this);
}

ScrollBarButton::~ScrollBarButton() = default;

void ScrollBarButton::show(Quib::Image* image) {
  shown_ = image;
  MarkDirtyFull();
}

void ScrollBarButton::Draw(Quib::Graphics* g) {
  if (shown_ != nullptr)
    g->DrawImage(shown_, 0, 0);
  else
    Quib::ScrollbuttonWidget::Draw(g);
}

void ScrollBarButton::MouseEnter() {
  Quib::ScrollbuttonWidget::MouseEnter();
  show(active_);
}

void ScrollBarButton::MouseLeave() {
  Quib::ScrollbuttonWidget::MouseLeave();
  show(normal_);
}

void ScrollBarButton::MouseDownCode(int mx, int my, Quib::ClickCode code) {
  show(selected_);
  Quib::ScrollbuttonWidget::MouseDownCode(mx, my, code);
}

void ScrollBarButton::MouseUpAt(int mx, int my) {
  Quib::ScrollbuttonWidget::MouseUpAt(mx, my);
  show(active_);
}

void ScrollBarButton::BL::OnButtonPressed(int) {
  // The direction comes from the button's type, not from the id passed in. Without a list the bar
  // ignores the step.
  const int type = button->type;
  if (type == 1 || type == 3) button->bar_->step_up();
  if (type == 2 || type == 4) button->bar_->step_down();
}

}  // namespace orvan::tandel
