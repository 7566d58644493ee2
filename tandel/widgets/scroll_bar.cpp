/*
 * Draws the framework's scroll bar with skin images and ties it to one list at a time. Position
 * reports go to SBListener, which hands them to the list's widget. A link consists of list_, the
 * listener's list, the widget's scrollbar pointer and the parent relation, and unlink undoes them
 * together. The mouse handlers let the framework act first and then pick the thumb image.
 */
#include "tandel/widgets/scroll_bar.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/list_widget.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/list_box.h"
#include "tandel/widgets/scroll_bar_button.h"

namespace orvan::tandel {

ScrollBar::ScrollBar(const std::string& skin_path)
    : Quib::ScrollbarWidget(0, nullptr), scroll_listener_(std::make_shared<SBListener>()) {
  listener = scroll_listener_.get();
  Skin& skin = *Skin::instance();
  const math::Dimensions2<int> d = skin.dimensions(skin_path);
  Resize(0, 0, d.width(), d.height());
  if (skin.value_exist(skin_path + "/thumb", "dimensions"))
    thumb_length_ = skin.dimensions(skin_path + "/thumb").height();
  // The framework's arrows give way to skinned ones.
  for (Quib::ScrollbuttonWidget** arrow : {&upArrow, &downArrow}) {
    // The arrow leaves the container before it is deleted, or the container would keep a dangling
    // pointer.
    RemoveWidget(*arrow);
    delete *arrow;
    *arrow = nullptr;
  }
  upArrow = new ScrollBarButton(this, 1, skin_path + "/buttons/up");
  downArrow = new ScrollBarButton(this, 2, skin_path + "/buttons/down");
  // A missing image stops the loading quietly; what is left stays unset and
  // the framework draws that part.
  Quib::Image** const images[] = {&thumb_normal_, &thumb_active_, &thumb_selected_, &background_};
  const char* const names[] = {"/thumb_normal", "/thumb_active", "/thumb_selected", "/background"};
  // The order of names matters: background comes last, so it is set only when all three thumb
  // images were found.
  for (size_t i = 0; i < 4; ++i)
    if ((*images[i] = skin.find_image(skin_path + names[i])) == nullptr) break;
  thumb_ = thumb_normal_;
}

// The list's widget must not keep a pointer to a bar that is gone.
ScrollBar::~ScrollBar() { unlink(); }

void ScrollBar::unlink() {
  if (list_ == nullptr) return;
  Quib::ListWidget& w = list_->widget();
  w.RemoveWidget(this);
  // Cleared only if it still points here, so another bar set on the widget is left alone.
  if (w.scrollbar == this) w.scrollbar = nullptr;
  list_ = nullptr;
  scroll_listener_->list = nullptr;
}

void ScrollBar::set_list(ListBox* list) {
  unlink();
  if (list == nullptr) return;
  Quib::ListWidget& w = list->widget();
  // Size, range and page are set while the listener's list is still null, so a position report
  // raised meanwhile moves nothing.
  ResizeScrollbar(w.width - width, 0, width, height);
  SetMaxValue(w.GetLineCount());
  SetPageSize(w.pageSize);
  w.scrollbar = this;
  list_ = list;
  scroll_listener_->list = list;
  w.AddWidget(this);
}

void ScrollBar::step_down() {
  if (list_ != nullptr) SetValue(value + 1);
}

void ScrollBar::step_up() {
  if (list_ != nullptr) SetValue(value - 1);
}

void ScrollBar::Draw(Quib::Graphics* g) {
  if (background_ == nullptr) {
    Quib::ScrollbarWidget::Draw(g);
    return;
  }
  g->DrawImage(background_, 0, 0);
  DrawBevelBox(g, 0, GetThumbPosition(), width, GetThumbSize());
}

void ScrollBar::DrawBevelBox(Quib::Graphics* g, int bx, int by, int bw, int bh) {
  if (thumb_ != nullptr)
    g->DrawImage(thumb_, bx, by);
  else
    Quib::ScrollbarWidget::DrawBevelBox(g, bx, by, bw, bh);
}

// A length of -1 means none was set, and the framework's size holds.
int ScrollBar::GetThumbSize() {
  return thumb_length_ != -1 ? thumb_length_ : Quib::ScrollbarWidget::GetThumbSize();
}

// The far edges are excluded: with the top at 20 and a size of 12, y from 20 to 31 is inside.
bool ScrollBar::in_thumb(int x, int y) {
  const int top = GetThumbPosition();
  return x >= 0 && x < width && y >= top && y < top + GetThumbSize();
}

void ScrollBar::show_thumb(Quib::Image* image) {
  // Update calls this repeatedly during a drag; without the early return each call would force a
  // full redraw.
  if (thumb_ == image) return;
  thumb_ = image;
  MarkDirtyFull();
}

void ScrollBar::MouseMove(int mx, int my) {
  Quib::ScrollbarWidget::MouseMove(mx, my);
  show_thumb(in_thumb(mx, my) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseUpAt(int mx, int my) {
  Quib::ScrollbarWidget::MouseUpAt(mx, my);
  const Quib::Point abs = GetAbsPos();
  show_thumb(in_thumb(mx + x - abs.x, my + y - abs.y) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseLeave() {
  Quib::ScrollbarWidget::MouseLeave();
  show_thumb(thumb_normal_);
}

void ScrollBar::Update() {
  Quib::ScrollbarWidget::Update();
  // Dragging is read from the framework's flag after its own update, and only a bar with a set
  // thumb length shows the selected image.
  if (thumb_length_ != -1 && thumbDragging) show_thumb(thumb_selected_);
}

void ScrollBar::SBListener::OnScrollPosition(int id, double value) {
  if (list != nullptr) list->widget().OnScrollPosition(id, value);
}

}  // namespace orvan::tandel
