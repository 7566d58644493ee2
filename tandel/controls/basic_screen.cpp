/*
 * Builds the widgets of one screen and moves them through its life on the screen stack. The shade
 * enters the widget manager in before_show and an optional push effect in after_show. While the
 * effect runs, the root and a modal screen's shade are hidden and update() steps the effect; its
 * end, or a deactivation before that, shows them again. Activation and deactivation switch the
 * root's widget flags on and off, so a covered screen stays in the tree but lies idle. The
 * destructor takes out the widgets that are still there.
 */
#include "tandel/controls/basic_screen.h"

#include <cmath>

#include "framework/widgets/widget_flags.h"
#include "framework/widgets/widget_manager.h"
#include "libs/config/config_value.h"
#include "libs/core/exception.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/push_effect.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/screen_system.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

struct BasicScreen::Impl {
  BasicScreen* screen;
  std::string path;
  std::unique_ptr<StaticFillRect> shade;
  std::unique_ptr<Control> root;
  float shade_factor = 0.0f;
  PushScreenEffect* push_effect = nullptr;
  std::unique_ptr<PushScreenEffectControl> effect_control;
  // The effect was started in this game step: it steps from the next one.
  bool effect_fresh = false;
};

namespace {

// May be null, so callers test the result before they add or remove a widget.
Quib::WidgetManager* manager_of(const BasicScreen& screen) {
  return screen.screen_system().widget_manager();
}

// Does nothing without a manager or when the widget is not in it, so the destructor can call it
// for a shade that before_hide already took out.
void remove_from(Quib::WidgetManager* manager, Control& control) {
  if (manager != nullptr && manager->HasWidget(control.widget()))
    manager->RemoveWidget(control.widget());
}

}  // namespace

BasicScreen::BasicScreen(ScreenSystem& system, const std::string& path)
    : BasicScreen(system, path, nullptr) {}

BasicScreen::BasicScreen(ScreenSystem& system, const std::string& path,
                         std::unique_ptr<Control> root)
    : screens::Screen(system), impl_(std::make_unique<Impl>()) {
  impl_->screen = this;
  impl_->path = path;
  // The group is loaded before the root is made, because a ScreenControl looks up its background
  // under the same path. An empty path loads no group, and the destructor unloads none.
  if (!path.empty()) {
    if (Skin* skin = Skin::instance()) (void)skin->load_resources(path);
  }
  // ScreenControl receives this screen while impl_->root is still null, so control() raises if it
  // is called from within that constructor.
  impl_->root = root ? std::move(root) : std::make_unique<ScreenControl>(path, *this);

  const math::Point2<int> screen = screen_size();
  impl_->shade = std::make_unique<StaticFillRect>(std::string());
  impl_->shade->set_rect({0, 0, screen.x(), screen.y()});
  // Each modal screen already on the stack makes a new shade lighter, so stacked shades do not
  // turn the picture black: 128 with none, 64 with one, 42 with two (integer division). The count
  // is read here, at construction, not when the screen is pushed.
  const int alpha = 128 / (system.modal_screen_count() + 1);
  impl_->shade->set_color({0, 0, 0, alpha});
  impl_->shade_factor = static_cast<float>(alpha) / 255.0f;
  impl_->shade->hide();

  impl_->effect_control = std::make_unique<PushScreenEffectControl>();
  impl_->effect_control->set_position({0, 0});
  impl_->effect_control->set_dimensions({screen.x(), screen.y()});
}

// The system hears of the death first, while the root and the shade still exist. The widgets then
// leave the manager before the controls that own them are destroyed, and the root goes before its
// resource group is unloaded, since its background picture may belong to that group.
BasicScreen::~BasicScreen() {
  screen_system().basic_screen_dying_(*this);
  Quib::WidgetManager* manager = manager_of(*this);
  remove_from(manager, *impl_->effect_control);
  remove_from(manager, *impl_->shade);
  if (impl_->root) remove_from(manager, *impl_->root);
  impl_->root.reset();
  if (!impl_->path.empty()) {
    if (Skin* skin = Skin::instance()) skin->unload_resources(impl_->path);
  }
  impl_->effect_control.reset();
  impl_->shade.reset();
}

void BasicScreen::push_modal_by_itself() { screen_system().push_modal_screen(*this); }

// For a screen that is not on top only its own effect counts; the top screen must also have been
// shown by the system.
bool BasicScreen::takes_presses() const {
  if (impl_->push_effect != nullptr) return false;
  const ScreenSystem& system = screen_system();
  return system.top_screen() != this || system.top_shown();
}

bool BasicScreen::may_open_by_itself() const {
  const ScreenSystem& system = screen_system();
  return system.top_screen() == this && system.no_queued_commands() && !holds_popup();
}

// The cast holds because the constructors accept no other kind of system than this layer's
// ScreenSystem.
ScreenSystem& BasicScreen::screen_system() const { return static_cast<ScreenSystem&>(*system()); }

Control& BasicScreen::control() const {
  if (!impl_->root) {
    raise_failure({"BasicScreen", 155, "orvan::tandel::BasicScreen::control"},
                  Exception("There is no control installed."));
  }
  return *impl_->root;
}

const std::string& BasicScreen::path() const { return impl_->path; }

math::Point2<int> BasicScreen::size() const {
  const auto d = control().dimensions();
  return {d.width(), d.height()};
}

// Changes only the alpha and keeps the shade's colour. A factor of 0 to 1 gives 0 to 255; shade()
// later returns the factor as it was given, not the rounded alpha.
void BasicScreen::set_shade(float factor) {
  impl_->shade_factor = factor;
  Quib::Color color = impl_->shade->color();
  color.alpha = static_cast<int>(factor * 255.0f + 0.5f);
  impl_->shade->set_color(color);
}

float BasicScreen::shade() const { return impl_->shade_factor; }

StaticFillRect& BasicScreen::shade_control() const { return *impl_->shade; }

PushScreenEffectControl& BasicScreen::effect_control() const { return *impl_->effect_control; }

PushScreenEffect* BasicScreen::push_effect() const { return impl_->push_effect; }

void BasicScreen::set_shown(bool shown) {
  control().set_visible(shown);
  if (is_modal()) impl_->shade->set_visible(shown);
}

// The flag is set in one mask and cleared from the other, so that a later call with the opposite
// value fully undoes this one.
void BasicScreen::set_mouse_transparent(bool transparent) {
  Quib::FlagsMod& mod = control().widget()->widgetFlagsMod;
  if (transparent) {
    mod.removeFlags |= Quib::WidgetFlag::Mouse;
    mod.addFlags &= ~Quib::WidgetFlag::Mouse;
  } else {
    mod.addFlags |= Quib::WidgetFlag::Mouse;
    mod.removeFlags &= ~Quib::WidgetFlag::Mouse;
  }
  tandel::set_mouse_transparent(*impl_->shade, transparent);
  control().mark_dirty();
  impl_->shade->mark_dirty();
}

// --- stack hooks --------------------------------------------------------------

void BasicScreen::on_activate() {
  // During a push effect the shade stays hidden; end_push_effect_ shows it together with the root.
  if (is_modal() && impl_->push_effect == nullptr) impl_->shade->set_visible(true);
  Quib::FlagsMod& mod = control().widget()->widgetFlagsMod;
  // Every flag but the one that marks the tree dirty on each update: an
  // active screen is drawn again only where a control marked itself, so a
  // screen where nothing moves costs no drawing.
  mod.addFlags = 0x3F & ~Quib::WidgetFlag::MarkDirty;
  mod.removeFlags = 0;
}

// The effect must end before the shade is hidden, because ending it shows the root and the shade
// again. An effect cut short here does not call on_push_effect_finished().
void BasicScreen::on_deactivate() {
  if (impl_->push_effect != nullptr) end_push_effect_();
  if (is_modal()) impl_->shade->set_visible(false);
  Quib::FlagsMod& mod = control().widget()->widgetFlagsMod;
  mod.addFlags = 0;
  mod.removeFlags = 0x3F;
}

// A root passed to the constructor that is not a ScreenControl keeps the position its maker gave
// it.
void BasicScreen::on_enter_top() {
  if (auto* root = dynamic_cast<ScreenControl*>(impl_->root.get())) root->set_centered(is_modal());
}

// The background scene moves on by one game step even while a push effect hides the root.
void BasicScreen::update() {
  if (auto* root = dynamic_cast<ScreenControl*>(impl_->root.get()))
    root->update_background(config_dt.get());
  PushScreenEffect* effect = impl_->push_effect;
  if (effect == nullptr) return;
  // The effect runs on the game's clock, one step per game step however few
  // of its frames were drawn: a slow machine does not stretch it.
  impl_->effect_control->mark_dirty();
  if (impl_->effect_fresh) {
    impl_->effect_fresh = false;
    return;
  }
  if (effect->update()) return;
  // The effect is ended before the hook is called, so the hook finds the root shown and
  // push_effect() null.
  end_push_effect_();
  on_push_effect_finished();
}

// The shade goes in ahead of the root's widget, which places it below the root and above the
// screens pushed earlier.
void BasicScreen::before_show() {
  if (Quib::WidgetManager* manager = manager_of(*this)) manager->AddWidget(impl_->shade->widget());
}

// The effect's control is added after the root and so lies above it. Control and effect are linked
// to each other before start() runs, and recording the effect makes takes_presses() false until it
// ends.
void BasicScreen::after_show() {
  PushScreenEffect* effect = create_push_effect();
  if (effect == nullptr) return;
  impl_->push_effect = effect;
  PushScreenEffectControl& effect_control = *impl_->effect_control;
  if (Quib::WidgetManager* manager = manager_of(*this)) manager->AddWidget(effect_control.widget());
  effect_control.set_effect(effect);
  effect->set_control(&effect_control);
  set_shown(false);
  effect->start();
  effect->set_running(true);
  impl_->effect_fresh = true;
}

void BasicScreen::before_hide() { remove_from(manager_of(*this), *impl_->shade); }

// finish() runs while the effect is still linked to its control; only then are both pointers
// dropped. Needs a running effect, as the pointer is used unchecked.
void BasicScreen::end_push_effect_() {
  PushScreenEffect* effect = impl_->push_effect;
  remove_from(manager_of(*this), *impl_->effect_control);
  effect->set_running(false);
  effect->finish();
  impl_->effect_control->set_effect(nullptr);
  impl_->push_effect = nullptr;
  set_shown(true);
}

}  // namespace orvan::tandel
