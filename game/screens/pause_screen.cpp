/*
 * Builds a screen with one skin-defined text and a child control that listens for input. The
 * constructor creates the text, the handler and the push effect together, so the drawing and
 * effect hooks only hand on what already exists. A resuming event goes to the handler, which
 * clears the pause flag on the App and then pops the screen. The handler keeps a plain pointer to
 * the App, so the App must outlive it.
 */
#include "game/screens/pause_screen.h"

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/screens/fader_push_screen_effect.h"
#include "platform/virtual_keys.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"

namespace orvan::velmora {
namespace {

constexpr const char* pause_root_path = "root/pause_screen";

}  // namespace

PauseScreen::InputHandler::InputHandler(tandel::Control& parent, App& app)
    : tandel::Control(parent, ""), app_(&app) {}

tandel::EventInterest PauseScreen::InputHandler::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::KeyPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::SelectReleaseEvent*>(&event) != nullptr;
}

tandel::EventTaken PauseScreen::InputHandler::on_event(const tandel::events::Event& event) {
  const auto* release = dynamic_cast<const tandel::SelectReleaseEvent*>(&event);
  // A cancelled release doesn't resume; for a key press the next test decides instead.
  bool resume = release != nullptr && !release->cancelled();
  if (const auto* key = dynamic_cast<const tandel::KeyPressEvent*>(&event))
    resume = key->key() == platform::vk::Space;
  if (resume) {
    app_->set_paused(false);
    app_->farm_screen_system().pop_screen();
  }
  // The event is reported as not taken, even when it has just resumed the game.
  return false;
}

PauseScreen::PauseScreen(App& app)
    : tandel::BasicScreen(app.farm_screen_system(), pause_root_path) {
  text_ = std::make_unique<tandel::TextSpot>();
  input_handler_ = std::make_shared<InputHandler>(control(), app);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);
  tandel::Skin& skin = *tandel::Skin::instance();
  const std::string root = pause_root_path;
  text_->set_dimensions(skin.dimensions(root + "/text"));
  text_->set_font(skin.font("root/button/normal/font"));
  text_->set_color(Quib::Color(255, 255, 255, 255));
  text_->set_text(skin.text("root/pause/@text"));
  text_->set_align(1);
  // The layout is updated before the size is read, since centring depends on it: a 101 by 20 text
  // centred on (400, 300) is placed at (350, 290).
  text_->update_layout();
  const math::Point2<int> centre = skin.position(root + "/text");
  const math::Dimensions2<int> size = text_->dimensions();
  text_->set_position({centre.x() - size.width() / 2, centre.y() - size.height() / 2});
}

PauseScreen::~PauseScreen() = default;

void PauseScreen::draw_overlay(Quib::Graphics& g) { text_->draw(g); }

// The screen keeps ownership; every call returns the same effect.
tandel::PushScreenEffect* PauseScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
