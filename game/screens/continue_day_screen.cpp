/*
 * Shows the day-closing button and text, and splits closing into a request and its execution.
 * Button, Escape and Enter only set a flag; the next update() sees it and queues the pops. While
 * the screen exists, a shutdown listener makes the session's game, if there is one, leave its farm
 * when the app goes down; the destructor takes that listener off again.
 */
#include "game/screens/continue_day_screen.h"

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* continue_day_root_path = "root/continue_day_screen";
constexpr const char* continue_day_button_style = "root/button_styles/normal";

}  // namespace

ContinueDayScreen::ContinueDayScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), continue_day_root_path) {
  const std::string root = continue_day_root_path;
  close_button_ = std::make_unique<tandel::StringButton>(control(), root + "/cancel",
                                                         continue_day_button_style, nullptr);
  text_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/text", "root/continue_day/@text",
                                                 properties::lang_property_manager_id);
  // Centred lines in the middle of the scroll.
  text_->spot().set_align(1);
  text_->spot().set_rect_alignment_hor(1);
  text_->spot().set_rect_alignment_ver(1);
  text_->spot().update_layout();
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, *session.app(), 0.25f);
  const std::shared_ptr<Game> game = session.game();
  tandel::TextReplacements replacements;
  // The label gets the game's day, or 1 when the session has no game.
  replacements.set_number(L"%day%", game ? game->day_of_play() : 1);
  close_button_->set_text(
      tandel::Skin::instance()->formatted_text("root/button/cancel_day/@label", replacements));
  close_button_->set_action([this] { request_close(); });
  // The session, not the screen: a listener may still run once after its
  // removal, while the screens go in a shut-down.
  app_ = session.app();
  shutdown_listener_id_ = app_->add_shutdown_listener([&session] {
    if (const std::shared_ptr<Game> playing = session.game()) playing->leave_current_farm();
  });
}

// The listener is taken off through the stored app_, so the app must outlive the screen.
ContinueDayScreen::~ContinueDayScreen() { app_->remove_shutdown_listener(shutdown_listener_id_); }

void ContinueDayScreen::update() {
  tandel::BasicScreen::update();
  // The two pops are queued once, however often the close was asked for.
  if (!close_requested_ || closed_) return;
  // Set before the pops, so an update that runs again before the screen is gone stops at the check
  // above. The first pop is for this screen, the second for the one below it.
  closed_ = true;
  screen_system().pop_screen();
  screen_system().pop_screen();
}

void ContinueDayScreen::draw_overlay(Quib::Graphics& g) { text_->spot().draw(g); }

tandel::PushScreenEffect* ContinueDayScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
