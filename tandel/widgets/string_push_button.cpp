/*
 * Renders a label into one image per button state ahead of time, so that drawing only has to put
 * out a finished image. Skin values or the setters fill a private record of fonts, colours, scale
 * and label, and render_() then rebuilds the images, resizes the button to the text and returns to
 * the normal look. Selection and hover events afterwards only move the record's current pointer
 * between those images. The disabled look stays outside that path: draw() picks it at the moment
 * of drawing.
 */
#include "tandel/widgets/string_push_button.h"

#include <array>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/button_images.h"

namespace orvan::tandel {

namespace {
// The values index Record_::images and are the same numbers that image(int) takes from callers, so
// their order is part of the public interface.
enum StringPushButtonLook {
  push_normal_look,
  push_active_look,
  push_pressed_look,
  push_disabled_look
};
}

struct StringPushButton::Record_ {
  std::array<std::unique_ptr<Quib::MemoryImage>, 4> images;
  // Points into images and owns nothing; it has to be changed whenever the image it points to is
  // replaced.
  Quib::MemoryImage* current = nullptr;
  // The fonts are raw pointers that each render uses again, so a font must stay alive as long as
  // anything can still trigger a render.
  Quib::Font* normal_font = nullptr;
  Quib::Font* active_font = nullptr;
  Quib::Font* disabled_font = nullptr;
  Quib::Color normal_color{0, 0, 0, 255};
  Quib::Color active_color{0, 0, 0, 255};
  Quib::Color disabled_color{0, 0, 0, 255};
  float pressed_scale = 0.95f;
  std::wstring label;
};

StringPushButton::StringPushButton(Control& parent)
    : BasicButton(parent, ""), record_(std::make_unique<Record_>()) {}

StringPushButton::StringPushButton(Control& parent, const std::string& path)
    : BasicButton(parent, path), record_(std::make_unique<Record_>()) {
  // Without a skin the record keeps its defaults, and render_() below returns at once because
  // there is no normal font.
  if (Skin* skin = Skin::instance()) {
    read_style_(path, true);
    record_->label = skin->text(path);
  }
  render_();
}

StringPushButton::StringPushButton(Control& parent, const std::string& path,
                                   const std::string& style)
    : BasicButton(parent, path), record_(std::make_unique<Record_>()) {
  configure_(path, style);
}

StringPushButton::StringPushButton(Control& parent, const std::string& path,
                                   const std::string& style, const std::string& label_path)
    : BasicButton(parent, path), record_(std::make_unique<Record_>()) {
  configure_(path, style);
  // configure_() has already rendered with the label of path; this replaces that label and renders
  // a second time, which also sets the size anew.
  if (Skin* skin = Skin::instance()) set_label(skin->text(label_path + "/@label"));
}

StringPushButton::~StringPushButton() = default;

void StringPushButton::read_style_(const std::string& style, bool font_required) {
  // Dereferenced without a test: callers must have checked that a skin exists.
  Skin& skin = *Skin::instance();
  Record_& r = *record_;
  r.normal_font = font_required ? skin.font(style + "/font") : skin.find_font(style + "/font");
  r.active_font = skin.find_font(style + "/active_font");
  r.disabled_font = skin.find_font(style + "/disabled_font");
  r.normal_color = skin.color(style + "/normal");
  r.active_color = skin.color(style + "/active");
  r.disabled_color = skin.color(style + "/disabled");
  // The scale is optional; when it is absent the record keeps the value it had, 0.95 for a new
  // button.
  if (skin.value_exist(style, "on_select_scale"))
    r.pressed_scale = skin.float_value(style, "on_select_scale");
}

void StringPushButton::configure_(const std::string& path, const std::string& style) {
  Skin* skin = Skin::instance();
  if (skin == nullptr) return;
  set_position(skin->position(path));
  read_style_(style, true);
  record_->label = skin->text(path + "/@label");
  render_();
}

void StringPushButton::render_() {
  Record_& r = *record_;
  // The normal font is the one thing a render cannot do without, since it gives the size and
  // stands in for the other fonts. Until it is set, the setters only store their values, and
  // images and dimensions stay as they are.
  if (r.normal_font == nullptr) return;
  Quib::Font& normal = *r.normal_font;
  // The size comes from the normal font alone; other fonts are cut to it.
  const int w = normal.StringWidth(r.label);
  const int h = normal.GetHeight();
  // Cleared before the images are released, so that it never points at a freed one.
  r.current = nullptr;
  for (auto& image : r.images) image.reset();
  // With an empty area no image is made: all four stay null, current becomes null too, and draw()
  // puts out nothing.
  if (w > 0 && h > 0) {
    Quib::Font& active = r.active_font ? *r.active_font : normal;
    Quib::Font& disabled = r.disabled_font ? *r.disabled_font : normal;
    r.images[push_normal_look] = label_line_image(w, h, normal, r.normal_color, r.label);
    r.images[push_active_look] = label_line_image(w, h, active, r.active_color, r.label);
    r.images[push_disabled_look] = label_line_image(w, h, disabled, r.disabled_color, r.label);
    // The pressed look is the finished active image scaled, so the active image must be made
    // first; it has no font or colour of its own.
    r.images[push_pressed_look] = scaled_about_center(*r.images[push_active_look], r.pressed_scale);
  }
  set_dimensions({w, h});
  // A render always ends on the normal look, even under the pointer or while pressed; the next
  // state event selects another image.
  r.current = r.images[push_normal_look].get();
  mark_dirty();
}

void StringPushButton::draw(Quib::Graphics& g) {
  Quib::MemoryImage* image = record_->current;
  // Being disabled overrides whatever look the events chose, without changing current, so that
  // look is back once the button is enabled. If no disabled image exists, current is drawn.
  if (!is_enabled() && record_->images[push_disabled_look] != nullptr)
    image = record_->images[push_disabled_look].get();
  if (image != nullptr) g.DrawImage(image, 0, 0);
}

void StringPushButton::show_(int look) {
  // The index is not checked here, so callers pass enum values only. Before a render the slot is
  // null, and so is current.
  record_->current = record_->images[look].get();
  mark_dirty();
}

void StringPushButton::on_selected() {
  BasicButton::on_selected();
  show_(push_pressed_look);
}

void StringPushButton::on_deselected() {
  BasicButton::on_deselected();
  // A release over the button goes back to the active look, one outside it to the normal look.
  show_(is_hovered() ? push_active_look : push_normal_look);
}

void StringPushButton::on_activated() {
  BasicButton::on_activated();
  // Coming back onto the button while it is still selected shows it pressed again.
  show_(is_selected() ? push_pressed_look : push_active_look);
}

void StringPushButton::on_deactivated() {
  BasicButton::on_deactivated();
  // Leaving shows the normal look even if the button is still selected.
  show_(push_normal_look);
}

void StringPushButton::set_normal_font(Quib::Font* font) {
  record_->normal_font = font;
  render_();
}
void StringPushButton::set_active_font(Quib::Font* font) {
  record_->active_font = font;
  render_();
}
void StringPushButton::set_disabled_font(Quib::Font* font) {
  record_->disabled_font = font;
  render_();
}
void StringPushButton::set_normal_color(const Quib::Color& color) {
  record_->normal_color = color;
  render_();
}
void StringPushButton::set_active_color(const Quib::Color& color) {
  record_->active_color = color;
  render_();
}
void StringPushButton::set_disabled_color(const Quib::Color& color) {
  record_->disabled_color = color;
  render_();
}
void StringPushButton::set_pressed_scale(float scale) {
  record_->pressed_scale = scale;
  render_();
}
void StringPushButton::set_label(const std::wstring& label) {
  record_->label = label;
  render_();
}

const std::wstring& StringPushButton::label() const { return record_->label; }
// Null stands both for an index outside 0 to 3 and for a state that has no image.
Quib::MemoryImage* StringPushButton::image(int look) const {
  return look >= 0 && look < 4 ? record_->images[look].get() : nullptr;
}
Quib::MemoryImage* StringPushButton::current_image() const { return record_->current; }

}  // namespace orvan::tandel
