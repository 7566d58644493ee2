/*
 * Shows a text through a TextSpot kept in a private Impl, with its look read from the skin or from
 * editable properties. Constructors given a path load size, font and colour once; the setters then
 * change the spot and mark the control dirty. The typing effect is driven from outside: set_typing
 * starts it, update_typing moves it on by the elapsed time, and set_text starts it over.
 */
#include "tandel/controls/static_text.h"

#include "libs/properties/property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"

namespace orvan::tandel {

namespace {
// One flag shared by every StaticText. It is read only while a constructor loads its path, so a
// change affects texts made afterwards.
bool& property_mode() {
  static bool on = false;
  return on;
}
}  // namespace

void set_static_text_property_mode(bool on) { property_mode() = on; }
bool static_text_property_mode() { return property_mode(); }

struct StaticText::Impl {
  TextSpot spot;
  bool typing = false;
  int per_step = 0;
  // Not capped at the text's length; it goes on growing for as long as updates come.
  int revealed = 0;
  int fading = 0;
  float fade = 0.0f;
  float accumulator = 0.0f;
  float interval = 0.0f;
  // Declared after spot and so destroyed before it: its updaters keep a raw pointer to the spot.
  std::unique_ptr<PropertyControlHolder> holder;
};

StaticText::StaticText() : impl_(std::make_unique<Impl>()) { impl_->spot.set_dimensions({0, 0}); }

StaticText::StaticText(Control& parent)
    : BasicStatic(parent, std::string()), impl_(std::make_unique<Impl>()) {
  impl_->spot.set_dimensions({0, 0});
}

StaticText::StaticText(const std::string& path)
    : BasicStatic(path), impl_(std::make_unique<Impl>()) {
  impl_->spot.set_dimensions({0, 0});
  if (!path.empty()) load_(path);
}

StaticText::StaticText(Control& parent, const std::string& path)
    : BasicStatic(parent, path), impl_(std::make_unique<Impl>()) {
  impl_->spot.set_dimensions({0, 0});
  if (!path.empty()) load_(path);
}

StaticText::~StaticText() = default;

void StaticText::load_(const std::string& path) {
  Skin* skin = Skin::instance();
  if (property_mode()) {
    impl_->holder = std::make_unique<PropertyControlHolder>(
        *this, path, std::string(properties::lang_property_manager_id));
    // The spot lives in the heap-allocated Impl, so this address stays good for the updaters that
    // capture it.
    TextSpot* spot = &impl_->spot;
    (void)impl_->holder->value("font", "",
                               properties::make_property_value_updater<const std::string&>(
                                   [spot](const std::string& name) {
                                     // The skin is looked up at each update rather than captured,
                                     // and without one the font is cleared.
                                     Skin* s = Skin::instance();
                                     spot->set_font(s != nullptr ? s->find_font(name) : nullptr);
                                   }));
    (void)impl_->holder->value_color("color", Quib::Color(0, 0, 0, 255),
                                     properties::make_property_value_updater<const Quib::Color&>(
                                         [spot](const Quib::Color& c) { spot->set_color(c); }));
    const math::Dimensions2<int> size = impl_->holder->dimensions();
    impl_->spot.set_dimensions(size);
    set_dimensions(size);
    return;
  }
  if (skin == nullptr) return;
  const math::Dimensions2<int> size = skin->dimensions(path);
  impl_->spot.set_dimensions(size);
  set_dimensions(size);
  impl_->spot.set_text(skin->text(path));
  Quib::Font* font = nullptr;
  // A missing font is not fatal: a null result or an exception leaves the spot's font as it was.
  try {
    font = skin->font_at(path + "/font");
    if (font == nullptr) font = skin->find_font(path + "/font");
  } catch (const std::exception&) {
    font = nullptr;  // a font id naming a missing resource: the text keeps no font
  }
  if (font != nullptr) impl_->spot.set_font(font);
  impl_->spot.set_color(skin->color(path));
}

void StaticText::set_text(const std::wstring& text) {
  impl_->spot.set_text(text);
  if (impl_->typing) restart_typing_();
  mark_dirty();
}

const std::wstring& StaticText::text() const { return impl_->spot.text(); }
TextSpot& StaticText::spot() const { return impl_->spot; }

void StaticText::set_font(Quib::Font* font) {
  impl_->spot.set_font(font);
  mark_dirty();
}

void StaticText::set_color(const Quib::Color& color) {
  impl_->spot.set_color(color);
  mark_dirty();
}

void StaticText::fit_to_text() {
  // The current width is what the layout wraps to, so it must reach the spot before update_layout;
  // the resulting size is then copied back.
  impl_->spot.set_dimensions(dimensions());
  impl_->spot.update_layout();
  set_dimensions(impl_->spot.dimensions());
}

void StaticText::set_typing(int characters_per_step, float interval) {
  // A negative interval would never end the reveal loop: it is off too.
  impl_->typing = interval > 0.0f;
  impl_->per_step = characters_per_step;
  impl_->interval = interval;
  restart_typing_();
}

void StaticText::restart_typing_() {
  Impl& s = *impl_;
  s.accumulator = 0.0f;
  s.fade = 0.0f;
  s.revealed = 0;
  // The next per_step characters form the group that fades in behind the revealed ones.
  s.fading = s.per_step;
  s.spot.set_shown_chars(0);
  s.spot.set_fading_chars(s.per_step, 0.0f);
}

void StaticText::update_typing(float elapsed) {
  Impl& s = *impl_;
  if (!s.typing) return;
  s.accumulator += elapsed;
  // A long step can reveal several groups. With interval 0.5, per_step 2 and 1.25 elapsed, two
  // rounds leave 0.25, so 4 characters are revealed and the next 2 are at fade 0.5. A remainder
  // equal to the interval waits at fade 1.
  while (s.interval < s.accumulator) {
    s.accumulator -= s.interval;
    s.revealed += s.per_step;
  }
  s.fade = s.accumulator / s.interval;
  s.spot.set_shown_chars(s.revealed);
  s.spot.set_fading_chars(s.fading, s.fade);
  mark_dirty();
}

bool StaticText::typing_finished() const {
  // An empty text is finished at once, as 0 >= 0.
  return impl_->revealed >= static_cast<int>(impl_->spot.text().size());
}

int StaticText::revealed_count() const { return impl_->revealed; }

void StaticText::draw(Quib::Graphics& g) { impl_->spot.draw(g); }

void StaticText::adjust_dimensions(math::Dimensions2<int>& d) { impl_->spot.set_dimensions(d); }

}  // namespace orvan::tandel
