/*
 * Puts the framework's edit widget in a box that takes its place, font, colours and background
 * from the skin. The framework knows a box only by a number, so a box registers itself first, and
 * one shared listener turns the number in a key or letter event back into the box to ask. Text
 * changes go another way: at each update the widget compares its text with the last one seen and
 * calls the change callback itself. The skin must exist before a box is built.
 */
#include "tandel/widgets/edit_box.h"

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/edit_widget.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/skinned_colors.h"
#include "tandel/widgets/widget_registry.h"

namespace orvan::tandel {

namespace impl {

WidgetRegistry<EditBox>& edit_boxes() {
  static WidgetRegistry<EditBox> registry;
  return registry;
}

// An id with no registered box lets the key or letter through. The call on the found box is
// virtual for keys, so a derived class's allow_key has its say.
class EBListener : public Quib::EditListener {
 public:
  bool AllowKey(int id, int key) override {
    EditBox* box = edit_boxes().find(id);
    return box == nullptr || box->allow_key(key);
  }
  bool AllowChar(int id, wchar_t ch) override {
    EditBox* box = edit_boxes().find(id);
    return box == nullptr || box->allow_char(ch);
  }
};

EBListener& eb_listener() {
  static EBListener listener;
  return listener;
}

}  // namespace impl

namespace {

class EditField : public Quib::EditWidget {
 public:
  EditField(int id, EditBox::Impl& owner);
  void Update() override;
  void Draw(Quib::Graphics* g) override;

 private:
  EditBox::Impl& owner_;
};

}  // namespace

struct EditBox::Impl {
  // The widget only stores the reference to this half-built object. It is the last member, so it
  // is made after the fields its Update and Draw read, and destroyed before them.
  Impl(Quib::WidgetContainer& parent, const std::string& path, uint32_t id)
      : skin_path(path), parent(parent), id(id), widget(static_cast<int>(id), *this) {}
  ~Impl() { parent.RemoveWidget(&widget); }

  std::string skin_path;
  Quib::MemoryImage* background = nullptr;
  std::function<void()> on_change;
  std::function<bool(wchar_t)> takes;
  std::function<void(wchar_t)> refused;
  std::wstring last_text;
  Quib::WidgetContainer& parent;
  uint32_t id;
  EditField widget;
};

EditField::EditField(int id, EditBox::Impl& owner)
    : Quib::EditWidget(id, &impl::eb_listener()), owner_(owner) {}

void EditField::Update() {
  Quib::EditWidget::Update();
  // A change undone between two updates goes unnoticed: "a" to "ab" and back to "a" compares
  // equal. set_text leaves last_text alone, so text set by the program is reported too.
  if (text == owner_.last_text) return;
  // Stored before the call, so that text set again by the callback counts as a new change at the
  // next update; stored afterwards, that change would be lost.
  owner_.last_text = text;
  if (owner_.on_change) owner_.on_change();
}

void EditField::Draw(Quib::Graphics* g) {
  // The background goes first so that the text lies over it.
  if (owner_.background != nullptr) g->DrawImage(owner_.background, 0, 0);
  Quib::EditWidget::Draw(g);
}

// The indices are the framework's own.
static_assert(int{EditBox::background_color} == Quib::EditWidget::COLOR_BKG &&
              int{EditBox::outline_color} == Quib::EditWidget::COLOR_OUTLINE &&
              int{EditBox::text_color} == Quib::EditWidget::COLOR_TEXT &&
              int{EditBox::selection_color} == Quib::EditWidget::COLOR_HILITE &&
              int{EditBox::selected_text_color} == Quib::EditWidget::COLOR_HILITE_TEXT);

EditBox::EditBox(Quib::WidgetContainer& parent, const std::string& skin_path) {
  const uint32_t id = impl::edit_boxes().add(this);
  impl_ = std::make_unique<Impl>(parent, skin_path, id);
  Skin& skin = *Skin::instance();
  EditField& w = impl_->widget;
  const math::Point2<int> p = skin.position(skin_path);
  const math::Dimensions2<int> d = skin.dimensions(skin_path);
  w.Resize(p.x(), p.y(), d.width(), d.height());
  if (Quib::Font* font = skin.find_font(skin_path + "/font")) w.SetFont(font);
  impl_->background = skin.find_image(skin_path);
  apply_skinned_colors(w, skin_path, impl_->background != nullptr,
                       {{Quib::EditWidget::COLOR_TEXT, "/text"},
                        {Quib::EditWidget::COLOR_HILITE, "/hilite"},
                        {Quib::EditWidget::COLOR_HILITE_TEXT, "/hilite_text"}});
  parent.AddWidget(&w);
}

// Erased while impl_ still lives, so an event raised during the widget's removal finds no box.
EditBox::~EditBox() { impl::edit_boxes().erase(impl_->id); }

std::wstring EditBox::text() const { return impl_->widget.text; }
void EditBox::set_text(const std::wstring& text) { impl_->widget.SetText(text, true); }
void EditBox::set_focus() { impl_->parent.SetFocus(&impl_->widget); }
void EditBox::set_font(Quib::Font* font) {
  if (font != nullptr) impl_->widget.SetFont(font);
}
void EditBox::set_max_chars(int count) { impl_->widget.maxChars = count; }
void EditBox::set_max_width(int pixels) { impl_->widget.maxPixels = pixels; }
void EditBox::set_color(ColorIndex index, const Quib::Color& color) {
  impl_->widget.SetColor(index, color);
}
Quib::Color EditBox::color(ColorIndex index) const {
  return impl_->widget.GetColorOr(index, Quib::Color(0, 0, 0, 255));
}
void EditBox::set_on_change(std::function<void()> on_change) {
  impl_->on_change = std::move(on_change);
}
bool EditBox::allow_key(int) { return true; }

void EditBox::set_letter_rule(std::function<bool(wchar_t)> takes, std::function<void(wchar_t)> refused) {
  impl_->takes = std::move(takes);
  impl_->refused = std::move(refused);
}

// With a rule that takes only digits, '7' returns true and refused is not called, while 'x' is
// passed to refused and returns false.
bool EditBox::allow_char(wchar_t ch) {
  if (!impl_->takes || impl_->takes(ch)) return true;
  if (impl_->refused) impl_->refused(ch);
  return false;
}

}  // namespace orvan::tandel
