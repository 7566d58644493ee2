/*
 * Shows the level-up control centred in an 800 by 600 screen and decides when that screen opens by
 * itself. On a tick, update first settles whether the tutorial balloon is due, then runs the base
 * update, then reads the control's done and closed flags. Those flags and, in browse mode, the
 * Escape and Enter keys meet in close_, which pops the screen a single time. The mark that the
 * balloon was due is kept on the user, while the game says whether hints are enabled, so the mark
 * outlasts any one screen.
 */
#include "game/screens/level_up_screen.h"

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/level_up_control.h"
#include "game/controls/place_balloon.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {
namespace {

constexpr const char* shown_key = "level_up_tt_showed";

}  // namespace

LevelUpScreen::LevelUpScreen(GameSession& session, bool browse)
    : tandel::BasicScreen(session.app()->farm_screen_system(), std::string()),
      session_(&session) {
  level_up_ = std::make_unique<LevelUpControl>(session, browse);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, *session.app(), 0.25f);
  control().add_child(*level_up_);
  control().set_dimensions({800, 600});
  tandel::center_in_parent(*level_up_);
}

LevelUpScreen::~LevelUpScreen() {
  // The parent control belongs to the base class, which is destroyed after this class's members,
  // so the children leave it while they still exist. The balloon is null unless it was shown.
  if (balloon_) balloon_->detach();
  level_up_->detach();
}

void LevelUpScreen::update() {
  if (screen_system().top_screen() == this) {
    const std::shared_ptr<User>& user = session_->user();
    if (user && !user->has_shown_hint(shown_key)) {
      // The mark is set before hints are checked, so an opening with hints off uses up the
      // explanation too. It also keeps later ticks from building a second balloon.
      user->add_shown_hint(shown_key);
      const std::shared_ptr<Game> game = session_->game();
      if (game && game->hint_queue().enabled()) show_balloon_();
    }
  }
  tandel::BasicScreen::update();
  if (level_up_->is_done() || level_up_->is_closed()) close_();
}

void LevelUpScreen::show_balloon_() {
  balloon_ = std::make_shared<tandel::Tooltip>("root/tutorial/baloon");
  tandel::TandelPropertyHolder style("root/tutorial", properties::lang_property_manager_id);
  const math::Dimensions2<int> text_dim = style.value_dimensions("text_dim", {300, 200});
  const std::string font_name = style.value("text_font", std::string());
  const Quib::Color color = style.value_color("text_color", Quib::Color(255, 255, 255, 255));
  auto text = std::make_shared<tandel::StaticText>();
  text->set_dimensions(text_dim);
  text->set_position({0, 0});
  tandel::Skin* skin = tandel::Skin::instance();
  text->set_font(skin != nullptr && !font_name.empty() ? skin->find_font(font_name) : nullptr);
  text->set_color(color);
  text->set_text(skin != nullptr ? skin->text("root/tutorial/@level_up") : L"");
  // Fitting comes after the font and text are set, since both decide the size.
  text->fit_to_text();
  balloon_->flip_horizontally();
  balloon_->set_content(text);
  balloon_holder_ = std::make_shared<tandel::TandelPropertyHolder>(
      "root/tutorial/level_up", properties::lang_property_manager_id);
  // The updater holds a bare pointer. balloon_ is declared before balloon_holder_, so the holder
  // is destroyed first; keep that order.
  tandel::Tooltip* balloon = balloon_.get();
  balloon_holder_->value_position(
      "level_up_tt_pos", {0, 0},
      properties::make_property_value_updater<math::Point2<int>>(
          [balloon](math::Point2<int> p) { place_balloon(*balloon, p.x(), p.y(), 20); }));
  control().add_child(*balloon_);
}

void LevelUpScreen::close_() {
  // The screen pops once, though the control keeps reporting.
  if (closing_) return;
  // Never reset, so an instance serves for one showing and open_level_up_if_due makes a new one.
  closing_ = true;
  screen_system().pop_screen();
}

void LevelUpScreen::on_escape() {
  if (level_up_->is_browsing()) close_();
}

void LevelUpScreen::on_enter() {
  if (level_up_->is_browsing()) close_();
}

tandel::PushScreenEffect* LevelUpScreen::create_push_effect() { return fade_.get(); }

bool open_level_up_if_due(GameSession& session, tandel::BasicScreen& host,
                          std::shared_ptr<tandel::BasicScreen>& holder) {
  const std::shared_ptr<Game> game = session.game();
  if (!game || game->points() <= 0) return false;
  if (!game->skills().can_raise()) {
    // Draining comes before the host is asked, so unusable points go even while no screen may
    // open: 3 points are gone after three calls.
    game->spend_points(1);
    return false;
  }
  if (!host.may_open_by_itself()) return false;
  // Assigning releases whatever screen `holder` kept before, so a caller must be finished with
  // that one.
  holder = std::make_shared<LevelUpScreen>(session, false);
  holder->push_modal_by_itself();
  return true;
}

}  // namespace orvan::velmora
