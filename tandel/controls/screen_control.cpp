/*
 * Paints a screen's background and hands the screen the input that none of its controls took. A
 * root built from a skin path picks its background once, in the constructor, and draw() prefers an
 * animation to a picture. Events reach the root after the controls under it, so taken_by() tells
 * on_event() whether one of them has acted already. A bare root has no BasicScreen, so the hooks
 * into the screen are skipped for it.
 */
#include "tandel/controls/screen_control.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/pak_interface.h"
#include "framework/widgets/widget_manager.h"
#include "tandel/controls/background_animation.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/screen_system.h"
#include "tandel/screens/screen_system.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

struct ScreenControl::Impl {
  Quib::Image* background_image = nullptr;
  BackgroundPlayer background_3d;
  // Keeps a picture loaded from a file alive while background_image points at it.
  std::shared_ptr<Quib::Image> background_file_image;
  bool centered = false;
};

namespace {

// Looks from the last dot on and minds case: "sky.a3d" passes, "sky.A3D" and "sky" do not.
bool ends_with_a3d(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && name.substr(dot) == ".a3d";
}

}  // namespace

ScreenControl::ScreenControl(const std::string& path, BasicScreen& screen)
    : Control(path), screen_(&screen), basic_screen_(&screen), impl_(std::make_unique<Impl>()) {
  resolve_background_();
}

ScreenControl::ScreenControl(screens::Screen& screen)
    : screen_(&screen), impl_(std::make_unique<Impl>()) {}

ScreenControl::~ScreenControl() {
  auto* system =
      basic_screen_ != nullptr ? dynamic_cast<ScreenSystem*>(screen_->system()) : nullptr;
  Quib::WidgetManager* manager = system != nullptr ? system->widget_manager() : nullptr;
  // A pop may have taken the root out of the manager already.
  if (manager != nullptr && manager->HasWidget(widget())) manager->RemoveWidget(widget());
}

void ScreenControl::resolve_background_() {
  const std::string& p = Control::path();
  if (p.empty()) return;
  const std::string animated = p + "/backgroundA3D-image";
  const std::string picture = p + "/background-image";
  Skin* common = Skin::common_instance();
  Skin* language = Skin::instance();

  auto use_picture_file = [&](const std::string& file) {
    if (common == nullptr) return;
    impl_->background_file_image = common->image_file(file, true);
    impl_->background_image = impl_->background_file_image.get();
  };

  std::string name;
  if (common != nullptr && common->value_exist(animated, "path"))
    name = common->string_value(animated, "path");
  // A name given here settles the choice: the language skin is not asked, even if nothing loads.
  // For "sky" with no such file, "sky.a3d" is tried next, and failing that "sky" goes to the skin
  // as a picture.
  if (!name.empty()) {
    if (!Quib::PakFileExists(name.c_str())) {
      const std::string with_ending = name + ".a3d";
      if (Quib::PakFileExists(with_ending.c_str()))
        impl_->background_3d.animation = load_background_animation(with_ending);
      else
        use_picture_file(name);
    } else if (ends_with_a3d(name)) {
      impl_->background_3d.animation = load_background_animation(name);
    } else {
      use_picture_file(name);
    }
  } else if (language != nullptr && language->value_exist(picture, "path")) {
    impl_->background_file_image = language->image_file_at(picture, true);
    impl_->background_image = impl_->background_file_image.get();
  } else if (language != nullptr) {
    impl_->background_image = language->find_image(p + "/background");
  }

  // A size already set wins over the picture's. An animation gives no size, so the root then stays
  // 0 by 0.
  if (dimensions() == math::Dimensions2<int>(0, 0) && impl_->background_image != nullptr)
    set_dimensions({impl_->background_image->GetWidth(), impl_->background_image->GetHeight()});
}

bool ScreenControl::screen_is_top() const {
  return screen_->system() != nullptr && screen_->system()->top_screen() == screen_;
}

// The new picture stays unseen while there is an animation, which draw() looks for first.
void ScreenControl::set_background_image(Quib::Image* image) {
  impl_->background_image = image;
  mark_dirty();
}

Quib::Image* ScreenControl::background_image() const { return impl_->background_image; }

bool ScreenControl::has_background_animation() const {
  return impl_->background_3d.has_animation();
}

void ScreenControl::update_background(float seconds) {
  if (impl_->background_3d.has_animation()) impl_->background_3d.advance(seconds);
}

void ScreenControl::set_centered(bool centered) {
  impl_->centered = centered;
  if (!centered) return;
  const math::Point2<int> screen = screen_size();
  const auto d = dimensions();
  // Worked out once, so a later resize does not centre again. On an 800 by 600 screen a 300 by 200
  // control lands at 250, 200.
  set_position({screen.x() / 2 - d.width() / 2, screen.y() / 2 - d.height() / 2});
}

bool ScreenControl::is_centered() const { return impl_->centered; }

EventTaken ScreenControl::on_event(const events::Event& event) {
  // A modal screen's root takes the event even when it is not on top, but the hooks below run for
  // the top screen only.
  bool taken = screen_->is_modal();
  if (screen_is_top()) {
    taken = true;
    if (basic_screen_ != nullptr && event.taken_by() == nullptr) {
      if (dynamic_cast<const SelectPressEvent*>(&event) != nullptr) {
        basic_screen_->on_click();
      } else if (auto* key = dynamic_cast<const KeyPressEvent*>(&event)) {
        // Repeats are not told apart here, so a held key can call its hook again.
        if (key->key() == 13)
          basic_screen_->on_enter();
        else if (key->key() == 27)
          basic_screen_->on_escape();
      }
    }
  }
  return taken;
}

void ScreenControl::draw(Quib::Graphics& g) {
  if (impl_->background_3d.has_animation()) {
    impl_->background_3d.draw(g, 0, 0);
  } else if (Quib::Image* image = impl_->background_image) {
    const auto d = dimensions();
    if (image->GetWidth() == d.width() && image->GetHeight() == d.height())
      g.DrawImage(image, 0, 0);
    else
      g.DrawImage(image, 0, 0, d.width(), d.height());
  }
  if (basic_screen_ != nullptr) basic_screen_->draw_overlay(g);
}

void ScreenControl::on_mouse_move(int x, int y) {
  if (basic_screen_ != nullptr) basic_screen_->on_mouse_move(x, y);
}

int ScreenControl::pointer_shape(math::Point2<int> point) const {
  // For a bare root, none ends the system's search at this root, which leaves the arrow.
  return basic_screen_ != nullptr ? basic_screen_->pointer_shape(point) : pointer_shape_none;
}

}  // namespace orvan::tandel
