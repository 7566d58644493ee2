/*
 * Renders a button's label into one image per look and switches between them as the button's state
 * changes. Property updaters and setters mostly just mark the images invalid; the next draw or
 * state event then renders them, while set_text and update_layout render at once. The listener at
 * the end edits the label in place by writing to the skin's text table, and reload_label brings
 * each change back to the button. While an edit runs, a caret character is part of the stored
 * text, so an edit has to be ended before the key changes or the button goes away.
 */
#include "tandel/widgets/string_button.h"

#include <algorithm>
#include <array>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/memory_image.h"
#include "libs/core/text_conversion.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/button_images.h"

namespace orvan::tandel {

namespace {
// The values index Label_::images and are the numbers that image(look) takes, so their order must
// stay as it is.
enum StringButtonLook {
  button_normal_look,
  button_active_look,
  button_pressed_look,
  button_disabled_look
};
const Quib::Color white(255, 255, 255, 255);
constexpr wchar_t caret_char = L'_';
}  // namespace

// Rendering state of one button. When images_valid is false, the images no longer match the fonts,
// colours or text and must be rendered before use.
struct StringButton::Label_ {
  std::array<std::unique_ptr<Quib::MemoryImage>, 4> images;
  std::shared_ptr<Quib::Image> back_image;
  math::Point2<int> back_offset{0, 0};
  // Points into images or is null; render_ clears it together with them so that it never refers to
  // a freed image.
  Quib::MemoryImage* current = nullptr;
  Quib::Font* normal_font = nullptr;
  Quib::Font* active_font = nullptr;
  Quib::Font* disabled_font = nullptr;
  Quib::Color normal_color{0, 0, 0, 255};
  Quib::Color active_color{0, 0, 0, 255};
  Quib::Color disabled_color{0, 0, 0, 255};
  float pressed_scale = 0.95f;
  TextSpot spot;
  bool images_valid = false;
  bool store_size = true;
  // Keeps the loader alive for the font updaters, which capture only a raw pointer to it.
  std::shared_ptr<StringButtonFontLoader> font_loader;
};

void ResourceFontLoader::load_normal_font(const std::string& name) {
  Skin* skin = Skin::instance();
  button()->set_normal_font(skin ? skin->find_font(name) : nullptr);
}
void ResourceFontLoader::load_active_font(const std::string& name) {
  Skin* skin = Skin::instance();
  button()->set_active_font(skin ? skin->find_font(name) : nullptr);
}
void ResourceFontLoader::load_disabled_font(const std::string& name) {
  Skin* skin = Skin::instance();
  button()->set_disabled_font(skin ? skin->find_font(name) : nullptr);
}

StringButton::StringButton(Control& parent, const std::string& path, const std::string& style,
                           std::shared_ptr<StringButtonFontLoader> loader)
    : BasicButton(parent, path),
      RectanglePropertyHolder(path, std::string(properties::lang_property_manager_id)),
      label_(std::make_unique<Label_>()) {
  // The updaters and setters reached from load_ write through label_, so label_ has to exist
  // before this call.
  load_(path, style, std::move(loader));
}

StringButton::StringButton(Control& parent, const std::string& path, const std::wstring& label_key)
    : BasicButton(parent, path),
      RectanglePropertyHolder(path, std::string(properties::lang_property_manager_id)),
      label_(std::make_unique<Label_>()),
      label_key_(to_narrow_string(label_key)) {
  Skin* skin = Skin::instance();
  load_(path, skin ? skin->string_value(path, "button_style") : std::string(), nullptr);
  // Runs after load_, so the text of the key replaces any "@label" text that load_ found, and the
  // fonts and colours are already known.
  if (!label_key_.empty()) reload_label();
}

StringButton::~StringButton() {
  // The text table must not keep the caret character.
  if (label_edited_) end_label_edit_();
}

void StringButton::load_(const std::string& path, const std::string& style,
                         std::shared_ptr<StringButtonFontLoader> loader) {
  using properties::make_property_value_updater;
  // The values returned by the property calls below are dropped, so the updaters are the only way
  // a property reaches its field. Those for back_offset and angle leave the images valid because
  // draw reads both fields each time and the images don't depend on them.
  Label_& l = *label_;
  l.font_loader = loader ? std::move(loader) : std::make_shared<ResourceFontLoader>(this);

  (void)value_position("back_offset", l.back_offset,
                       make_property_value_updater<math::Point2<int>>(
                           [this](math::Point2<int> p) { label_->back_offset = p; }));
  (void)value("align", "left", make_property_value_updater<std::string>([this](std::string a) {
                align_ = std::move(a);
                // The spot's own alignment changes what the label looks like, hence the
                // invalidation below. Any value other than "center" is treated as not centered.
                label_->spot.set_align(is_centered_() ? 1 : 0);
                label_->images_valid = false;
              }));
  (void)value("back_image", "", make_property_value_updater<std::string>([this](std::string name) {
                Skin* skin = Skin::instance();
                label_->back_image =
                    name.empty() || skin == nullptr ? nullptr : skin->image_file(name);
                label_->images_valid = false;
              }));
  (void)value_float("angle", 0.0f,
                    make_property_value_updater<float>([this](float a) { angle_ = a; }));

  // A style given by the caller names its property group directly; an empty one is looked up
  // through this path's "button_style" link, which can give null.
  if (style.empty())
    style_ = make_linked_holder("button_style", "");
  else
    style_ = std::make_shared<TandelPropertyHolder>(style, properties::lang_property_manager_id);
  // The %state% part is replaced by the state's name when a sound plays, for example
  // simple_button_selected.
  const std::string default_sound = "data/sounds/buttons/simple_button_%state%";
  StringButtonFontLoader* fonts = l.font_loader.get();
  if (style_ == nullptr) {
    // Without a style group the defaults apply.
    set_sound(default_sound);
    l.normal_color = l.active_color = l.disabled_color = white;
  } else {
    TandelPropertyHolder& s = *style_;
    (void)s.value(
        "sound_path", default_sound,
        make_property_value_updater<std::string>([this](std::string sound) { set_sound(sound); }));
    (void)s.value("normal_font", "",
                  make_property_value_updater<std::string>(
                      [fonts](std::string name) { fonts->load_normal_font(name); }));
    (void)s.value("active_font", "",
                  make_property_value_updater<std::string>(
                      [fonts](std::string name) { fonts->load_active_font(name); }));
    (void)s.value("disabled_font", "",
                  make_property_value_updater<std::string>(
                      [fonts](std::string name) { fonts->load_disabled_font(name); }));
    // Makes an updater for one colour field, chosen by member pointer, so that the three colours
    // share the same store and invalidate steps.
    const auto color_updater = [this](Quib::Color Label_::*field) {
      return make_property_value_updater<Quib::Color>([this, field](Quib::Color c) {
        label_.get()->*field = c;
        label_->images_valid = false;
      });
    };
    (void)s.value_color("normal_color", white, color_updater(&Label_::normal_color));
    (void)s.value_color("active_color", white, color_updater(&Label_::active_color));
    (void)s.value_color("disabled_color", white, color_updater(&Label_::disabled_color));
    (void)s.value_float("on_select_scale", 0.95f,
                        make_property_value_updater<float>([this](float scale) {
                          label_->pressed_scale = scale;
                          label_->images_valid = false;
                        }));
  }
  // set_text renders at once, so the label is read only after the style has supplied fonts and
  // colours.
  Skin* skin = Skin::instance();
  if (skin != nullptr && skin->text_exists(path + "/@label"))
    set_text(skin->text(path + "/@label"));
  if (TandelVisualHoldersManager* editor = TandelVisualHoldersManager::instance())
    editor->add_listener(this, std::make_shared<StringButtonPropEventListener>(*this));
}

// Rebuilds all four images and resizes the control to fit them. It also puts current back to the
// normal look, which is why state changes must render first and choose their look afterwards.
void StringButton::render_() {
  Label_& l = *label_;
  // Set before the early returns, so a button without a font or with an empty size doesn't try
  // again at each draw; the next font, text or colour change clears it.
  l.images_valid = true;
  if (l.normal_font == nullptr) return;
  TextSpot& spot = l.spot;
  spot.set_position({0, 0});
  spot.set_font(l.normal_font);
  if (is_centered_()) {
    spot.set_dimensions({800, spot.dimensions().height()});
    spot.update_layout();
  } else {
    spot.set_dimensions(Control::dimensions());
  }
  const int w = spot.dimensions().width();
  const int h = spot.dimensions().height();
  // Dropped before the size check, so a label with no area leaves null images and draw shows
  // nothing.
  for (auto& image : l.images) image.reset();
  l.current = nullptr;
  if (w <= 0 || h <= 0) return;

  const auto draw_with = [&](Quib::Font* font, const Quib::Color& color) {
    auto image = std::make_unique<Quib::MemoryImage>();
    image->Create(w, h);
    Quib::Graphics g(image.get());
    // A missing active or disabled font falls back to the normal one, which is known to be
    // non-null here.
    spot.set_font(font != nullptr ? font : l.normal_font);
    spot.set_color(color);
    spot.draw(g);
    return image;
  };
  l.images[button_normal_look] = draw_with(l.normal_font, l.normal_color);
  l.images[button_active_look] = draw_with(l.active_font, l.active_color);
  l.images[button_disabled_look] = draw_with(l.disabled_font, l.disabled_color);
  // draw_with leaves the spot with the font of the last look drawn; text measuring and later
  // layout expect the normal one.
  spot.set_font(l.normal_font);
  // Made by scaling the finished active image, so that one has to be drawn before this step.
  l.images[button_pressed_look] =
      scaled_about_center(*l.images[button_active_look], l.pressed_scale);
  l.current = l.images[button_normal_look].get();

  // The control covers both the label and the back image: a 30x12 label over a 40x10 picture gives
  // 40x12.
  math::Dimensions2<int> size(w, h);
  if (l.back_image != nullptr)
    size = {std::max(w, l.back_image->GetWidth()), std::max(h, l.back_image->GetHeight())};
  Control::set_dimensions(size);
  // Also writes the size to the "dimensions" property, unless disable_size_property was called.
  if (l.store_size) RectanglePropertyHolder::set_dimensions(size);
}

bool StringButton::is_centered_() const {
  static const std::string center = "center";
  return align_ == center;
}

void StringButton::render_if_invalid_() {
  if (!label_->images_valid) render_();
}

void StringButton::draw(Quib::Graphics& g) {
  render_if_invalid_();
  Label_& l = *label_;
  Quib::MemoryImage* image = l.current;
  // The disabled look is chosen here and not stored in current, so enabling the button again shows
  // the look it had.
  if (!is_enabled() && l.images[button_disabled_look] != nullptr)
    image = l.images[button_disabled_look].get();
  // Without a label image the back image isn't drawn either.
  if (image == nullptr) return;
  if (l.back_image != nullptr) g.DrawImage(l.back_image.get(), 0, 0);
  const int x = l.back_offset.x();
  const int y = l.back_offset.y();
  if (angle_ == 0)
    g.DrawImage(image, x, y);
  else
    g.DrawImageRotated(image, x, y, angle_, x, y);
}

// Callers render first; an image that is still null makes current null, and an enabled button then
// draws nothing.
void StringButton::show_(int look) {
  label_->current = label_->images[look].get();
  mark_dirty();
}

// Each state handler renders before it shows its look. If the images were still invalid
// afterwards, the next draw would render them and reset current to the normal look.
void StringButton::on_selected() {
  render_if_invalid_();
  BasicButton::on_selected();
  show_(button_pressed_look);
}

void StringButton::on_deselected() {
  render_if_invalid_();
  BasicButton::on_deselected();
  // A release over the button returns to the active look, a release elsewhere to the normal one.
  show_(is_hovered() ? button_active_look : button_normal_look);
}

void StringButton::on_activated() {
  render_if_invalid_();
  BasicButton::on_activated();
  // Moving back onto a button that is still selected shows it pressed again.
  show_(is_selected() ? button_pressed_look : button_active_look);
}

void StringButton::on_deactivated() {
  render_if_invalid_();
  BasicButton::on_deactivated();
  show_(button_normal_look);
}

bool StringButton::is_shown() { return is_visible() && is_on_top_screen() && !is_multi_instance(); }

// Renders now instead of at the next draw, so a centered button has its new size when this
// returns.
void StringButton::set_text(const std::wstring& text) {
  label_->spot.set_text(text);
  label_->images_valid = false;
  render_();
  // The new label shows at the next draw, wherever the button is.
  mark_dirty();
}

const std::wstring& StringButton::text() const { return label_->spot.text(); }

math::Point2<int> StringButton::label_offset() const { return label_->back_offset; }

math::Dimensions2<int> StringButton::label_size() const {
  Quib::Font* font = label_->normal_font;
  if (font == nullptr) return {0, 0};
  return {font->StringWidth(label_->spot.text()), font->GetHeight()};
}

Quib::Image* StringButton::back_image() const { return label_->back_image.get(); }

// Renders even when the images are valid, for callers that need images or size right away.
void StringButton::update_layout() { render_(); }

void StringButton::disable_size_property() { label_->store_size = false; }

void StringButton::set_label_key(const std::string& key) {
  // Ends the edit while label_key_ still names the old text; after the switch the caret character
  // would stay in that entry.
  if (label_edited_ && !label_key_.empty()) end_label_edit_();
  label_key_ = key;
  reload_label();
}

void StringButton::reload_label() {
  Skin* skin = Skin::instance();
  // Without a key or a skin the current text is kept.
  if (!label_key_.empty() && skin != nullptr) set_text(skin->text(label_key_));
}

// The font setters only mark the images, so setting three fonts in a row costs a single render.
void StringButton::set_normal_font(Quib::Font* font) {
  label_->normal_font = font;
  label_->images_valid = false;
}
void StringButton::set_active_font(Quib::Font* font) {
  label_->active_font = font;
  label_->images_valid = false;
}
void StringButton::set_disabled_font(Quib::Font* font) {
  label_->disabled_font = font;
  label_->images_valid = false;
}

// An index outside 0 to 3 gives null. The image belongs to the button and is freed by the next
// render that replaces it.
Quib::MemoryImage* StringButton::image(int look) const {
  return look >= 0 && look < 4 ? label_->images[look].get() : nullptr;
}
Quib::MemoryImage* StringButton::current_image() const { return label_->current; }

// Caret and edited flag live in the button, not in the listener, so a temporary listener can
// finish an edit that another one began.
void StringButton::end_label_edit_() { StringButtonPropEventListener(*this).on_end_edit(); }

// --- in-place label editing ---------------------------------------------------

std::wstring StringButtonPropEventListener::stored_() const {
  Skin* skin = Skin::instance();
  return skin ? skin->text(button_->label_key()) : std::wstring();
}

// The text table is written first and the button then reloads from it, so the label on screen
// always follows the stored text.
void StringButtonPropEventListener::store_(const std::wstring& text) {
  Skin* skin = Skin::instance();
  if (skin == nullptr || button_->label_key().empty()) return;
  skin->set_text(button_->label_key(), text);
  button_->reload_label();
}

void StringButtonPropEventListener::on_begin_edit() {
  StringButton& b = *button_;
  // A caret of -1 means no edit has placed it yet; it then starts at the end, so "farm" gives 4.
  // Without a key it stays -1, and the handlers return early on a negative caret.
  if (b.caret() == -1 && !b.label_key().empty()) b.set_caret(static_cast<int>(stored_().size()));
  // A second begin during an edit must not insert another caret character.
  if (b.caret() < 0 || b.is_label_edited()) return;
  std::wstring text = stored_();
  // A text changed behind the editor's back keeps the caret inside it.
  const size_t at = std::min(static_cast<size_t>(b.caret()), text.size());
  b.set_caret(static_cast<int>(at));
  text.insert(at, 1, caret_char);
  store_(text);
  b.set_label_edited(true);
}

void StringButtonPropEventListener::on_end_edit() {
  StringButton& b = *button_;
  if (b.caret() < 0 || !b.is_label_edited()) return;
  std::wstring text = stored_();
  const size_t at = static_cast<size_t>(b.caret());
  // The caret index is the position of the caret character itself; the check covers a text that
  // has become shorter meanwhile.
  if (at < text.size()) text.erase(at, 1);
  store_(text);
  b.set_label_edited(false);
}

// Back space and return are left to on_key_down, and the remaining control codes are dropped.
void StringButtonPropEventListener::on_char(wchar_t ch) {
  StringButton& b = *button_;
  // Arrows arrive as key-downs; every printable character is text here.
  if (b.caret() < 0 || ch == 8 || ch == 13 || ch < 32 || ch == 127) return;
  std::wstring text = stored_();
  const size_t at = std::min(static_cast<size_t>(b.caret()), text.size());
  // Inserting at the caret pushes the caret character right: "farm_" with caret 4 and an 's'
  // becomes "farms_" with caret 5.
  text.insert(at, 1, static_cast<wchar_t>(ch));
  b.set_caret(static_cast<int>(at) + 1);
  store_(text);
}

void StringButtonPropEventListener::on_key_down(int key) {
  StringButton& b = *button_;
  if (b.caret() < 0 || shift_down()) return;
  std::wstring text = stored_();
  // Clamped like in on_char, so that the index stays valid if the stored text has shrunk.
  const int caret = std::min(b.caret(), static_cast<int>(text.size()));
  const int length = static_cast<int>(text.size());
  switch (key) {
    case 8:  // back space
      if (caret <= 0) return;
      // Removes the character before the caret: "farm_s" with caret 4 becomes "far_s" with caret
      // 3.
      text.erase(static_cast<size_t>(caret) - 1, 1);
      b.set_caret(caret - 1);
      break;
    case 37:  // left
      // Nothing to do at the start; at or beyond the length there is no caret character to move.
      if (caret <= 0 || caret >= length) return;
      // Moving takes the caret character out and puts it back one place to the left: "farms_" with
      // caret 5 becomes "farm_s" with caret 4.
      text.erase(static_cast<size_t>(caret), 1);
      text.insert(static_cast<size_t>(caret) - 1, 1, caret_char);
      b.set_caret(caret - 1);
      break;
    case 39:  // right
      // The caret character is itself the last one when the caret stands at the end, so the limit
      // is length - 1: in "a_" the caret is 1 and stays there.
      if (caret >= length - 1) return;
      text.erase(static_cast<size_t>(caret), 1);
      text.insert(static_cast<size_t>(caret) + 1, 1, caret_char);
      b.set_caret(caret + 1);
      break;
    case 13:  // return
      // The line break goes in before the caret character, so "far_s" becomes "far\n_s".
      text.insert(static_cast<size_t>(caret), 1, L'\n');
      b.set_caret(caret + 1);
      break;
    default:
      // Other keys leave without a store, which would rewrite the text and render the label for
      // nothing.
      return;
  }
  store_(text);
}

}  // namespace orvan::tandel
