/*
 * Gives the framework's list widget its look from the skin and a scroll bar when its lines need
 * one. The widget holds the lines as shown, shortened to fit, while the box keeps their whole text
 * under the same indices, so adding and removing must touch both and then refresh the scroll bar.
 * Clicks and highlight changes reach one shared listener with the widget's id, which the registry
 * turns back into the box whose virtual handlers run. The skin must exist before a list is built.
 */
#include "tandel/widgets/list_box.h"

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/widget_container.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/skinned_colors.h"
#include "tandel/widgets/scroll_bar.h"
#include "tandel/widgets/widget_registry.h"

namespace orvan::tandel {

namespace impl {

WidgetRegistry<ListBox>& list_boxes() {
  static WidgetRegistry<ListBox> registry;
  return registry;
}

// Events for an id without a box are dropped, and so are click counts other than 1 and 2.
class LBListener : public Quib::ListListener {
 public:
  void OnListClicked(int id, int index, int clicks) override {
    ListBox* box = list_boxes().find(id);
    if (box == nullptr) return;
    if (clicks == 1) box->on_click(index);
    if (clicks == 2) box->on_double_click(index);
  }
  void OnListHighlightChanged(int id, int old_index, int new_index) override {
    if (ListBox* box = list_boxes().find(id)) box->on_highlight_changed(old_index, new_index);
  }
};

LBListener& lb_listener() {
  static LBListener listener;
  return listener;
}

}  // namespace impl

namespace {

// background_ refers to the owner's pointer and is no copy of it: the widget is built before the
// skin image is looked up, and Draw must see the later value.
class ListField : public Quib::ListWidget {
 public:
  ListField(int id, Quib::MemoryImage*& background)
      : Quib::ListWidget(id, nullptr, &impl::lb_listener()), background_(background) {}
  void Draw(Quib::Graphics* g) override {
    if (background_ != nullptr) g->DrawImage(background_, 0, 0);
    Quib::ListWidget::Draw(g);
  }
  void MouseLeave() override {
    Quib::ListWidget::MouseLeave();
    MarkDirtyFull();
  }

 private:
  Quib::MemoryImage*& background_;
};

}  // namespace

struct ListBox::Impl {
  Impl(Quib::WidgetContainer& parent, const std::string& path, uint32_t id)
      : skin_path(path), parent(parent), id(id), widget(static_cast<int>(id), background) {}
  // The widget leaves its container before the members go, so the container is not left with a
  // pointer to a dead widget.
  ~Impl() {
    parent.RemoveWidget(&widget);
    scroll_bar.reset();
  }

  std::string skin_path;
  Quib::MemoryImage* background = nullptr;
  std::function<void(int)> on_double_click;
  std::function<void(int)> on_select;
  std::vector<std::wstring> lines;
  Quib::WidgetContainer& parent;
  uint32_t id;
  ListField widget;
  std::shared_ptr<ScrollBar> scroll_bar;
};

ListBox::ListBox(Quib::WidgetContainer& parent, const std::string& skin_path) {
  impl_ = std::make_unique<Impl>(parent, skin_path, impl::list_boxes().add(this));
  Skin& skin = *Skin::instance();
  ListField& w = impl_->widget;
  w.font = skin.font(skin_path + "/font");
  const math::Point2<int> p = skin.position(skin_path);
  const math::Dimensions2<int> d = skin.dimensions(skin_path);
  w.Resize(p.x(), p.y(), d.width(), d.height());
  impl_->background = skin.find_image(skin_path + "/background");
  apply_skinned_colors(w, skin_path, impl_->background != nullptr,
                       {{Quib::ListWidget::COLOR_TEXT, "/text"},
                        {Quib::ListWidget::COLOR_HIGHLIGHT, "/hilite"},
                        {Quib::ListWidget::COLOR_SELECT, "/select"},
                        {Quib::ListWidget::COLOR_SELECT_TEXT, "/select_text"}});
  parent.AddWidget(&w);
}

ListBox::~ListBox() {
  // From here on the listener finds no box, so no event reaches a handler while the parts below
  // are torn down.
  impl::list_boxes().erase(impl_->id);
  // The scroll bar leaves the list while the list is still whole: its unlink
  // reads the list's widget.
  if (impl_->scroll_bar) impl_->scroll_bar->set_list(nullptr);
  impl_->scroll_bar.reset();
  impl_.reset();
}

int ListBox::add_line(const std::wstring& text) {
  impl_->lines.push_back(text);
  ListField& w = impl_->widget;
  std::wstring shown = text;
  if (w.font != nullptr) {
    int width = w.font->StringWidth(shown);
    // Letters go from the end, one at a time, until the rest with "..." fits the width less 30.
    // With every character 10 wide and a list 100 wide the limit is 70: "ABCDEFGHIJ" goes through
    // "ABCDEFGHI..." down to "ABCD...", exactly 70. In a very narrow list only "..." remains, as
    // the loop ends at n = 0.
    for (size_t n = text.size(); width > w.width - 30 && n > 0;) {
      --n;
      shown = text.substr(0, n) + L"...";
      width = w.font->StringWidth(shown);
    }
  }
  const int index = w.AddLine(shown, false);
  refresh_scroll_bar();
  return index;
}

void ListBox::remove_line(int index) {
  // An index out of range changes nothing, which keeps the whole texts and the widget's lines in
  // step.
  if (index < 0 || index >= static_cast<int>(impl_->lines.size())) return;
  impl_->lines.erase(impl_->lines.begin() + index);
  ListField& w = impl_->widget;
  w.RemoveLine(index);
  refresh_scroll_bar();
  const int count = w.GetLineCount();
  // The selection must not point past the end: with two lines left an index of 2 becomes 1, and an
  // empty list gets -1.
  if (count == 0)
    w.selectionIndex = -1;
  else if (w.selectionIndex >= count)
    w.selectionIndex = count - 1;
}

void ListBox::remove_all() {
  impl_->widget.RemoveAll();
  impl_->lines.clear();
  refresh_scroll_bar();
}

std::wstring ListBox::line(int index) const {
  if (index < 0 || index >= static_cast<int>(impl_->lines.size())) return std::wstring();
  return impl_->lines[static_cast<size_t>(index)];
}

int ListBox::line_count() const { return impl_->widget.GetLineCount(); }
int ListBox::selected_index() const { return impl_->widget.selectionIndex; }
// Only the index is written; on_select runs for clicks, not for this.
void ListBox::set_selected_index(int index) { impl_->widget.selectionIndex = index; }
void ListBox::set_focus() { impl_->parent.SetFocus(&impl_->widget); }
void ListBox::set_on_select(std::function<void(int)> on_select) {
  impl_->on_select = std::move(on_select);
}
void ListBox::set_on_double_click(std::function<void(int)> on_double_click) {
  impl_->on_double_click = std::move(on_double_click);
}

void ListBox::on_click(int index) {
  impl_->widget.MarkDirtyFull();
  // The widget's selection is set before the callback runs. An override that does not call this
  // method loses both.
  impl_->widget.SetSelect(index);
  if (impl_->on_select) impl_->on_select(index);
}

void ListBox::on_double_click(int index) {
  if (impl_->on_double_click) impl_->on_double_click(index);
}

void ListBox::on_highlight_changed(int, int) { impl_->widget.MarkDirtyFull(); }

std::shared_ptr<ScrollBar> ListBox::create_scroll_bar() {
  return std::make_shared<ScrollBar>(impl_->skin_path + "/scrollbar");
}

Quib::ListWidget& ListBox::widget() { return impl_->widget; }
const std::string& ListBox::skin_path() const { return impl_->skin_path; }
ScrollBar* ListBox::scroll_bar() const { return impl_->scroll_bar.get(); }

void ListBox::refresh_scroll_bar() {
  ListField& w = impl_->widget;
  // Lines that need exactly the list's height get no bar. An existing bar is kept while lines are
  // added and dropped once they fit.
  if (w.GetOptimalHeight() > w.height) {
    if (impl_->scroll_bar) return;
    // An override may return null; the list then has no bar and asks again at the next refresh
    // that finds the lines too high.
    impl_->scroll_bar = create_scroll_bar();
    if (impl_->scroll_bar) impl_->scroll_bar->set_list(this);
  } else {
    impl_->scroll_bar.reset();
  }
}

}  // namespace orvan::tandel
