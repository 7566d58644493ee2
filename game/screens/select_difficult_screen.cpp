/*
 * Builds the difficulty choice for a new game and carries the answer over to the session's game
 * and player. The constructor makes the controls, takes layout from the property tree with
 * callbacks for new values, and sets the check box from the player's history. Both buttons lead to
 * choose(), which passes on hints and difficulty, closes the screen and then runs the start
 * action. The game should be held by the session before the screen is built, since both its mode
 * name and the choice depend on it.
 */
#include "game/screens/select_difficult_screen.h"

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* select_difficult_root_path = "root/screens/select_difficult_screen";
constexpr const char* select_difficult_button_style = "root/button_styles/normal";

}  // namespace

// The app is dereferenced already for the base class, so the session must have one by then.
SelectDifficultScreen::SelectDifficultScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), select_difficult_root_path),
      session_(&session) {
  const std::string root = select_difficult_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  header_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/text", std::string(),
                                                   properties::lang_property_manager_id);
  casual_ = std::make_unique<tandel::StringButton>(control(), root + "/casual",
                                                   select_difficult_button_style, nullptr);
  hardcore_ = std::make_unique<tandel::StringButton>(control(), root + "/hardcore",
                                                     select_difficult_button_style, nullptr);
  tutorial_box_ = std::make_unique<tandel::ImageCheckButton>(control(), "root/checkbox");
  tutorial_text_ = std::make_unique<tandel::TextSpotProp>(
      &control(), root + "/enable_tutorial_text", std::string(), properties::lang_property_manager_id);
  properties_ =
      std::make_unique<tandel::TandelPropertyHolder>(root, properties::lang_property_manager_id);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, *session.app(), 0.25f);

  on_background(properties_->value(
      "background", "",
      properties::make_property_value_updater<std::string>(
          [this](std::string id) { on_background(id); })));
  // The callbacks use the check box through this. The holder is declared after the box in the
  // class, so it is destroyed before it; keep that order.
  tutorial_box_->set_position(properties_->value_position(
      "enable_tutorial_pos", {0, 0},
      properties::make_property_value_updater<math::Point2<int>>(
          [this](math::Point2<int> p) { tutorial_box_->set_position(p); })));
  tutorial_box_->set_dimensions(properties_->value_dimensions(
      "enable_tutorial_dim", {0, 0},
      properties::make_property_value_updater<math::Dimensions2<int>>(
          [this](math::Dimensions2<int> d) { tutorial_box_->set_dimensions(d); })));

  casual_->set_text(skin.text("root/button/difficult/@casual"));
  hardcore_->set_text(skin.text("root/button/difficult/@hardcore"));
  header_->set_text_path("root/headers/@difficult");
  tutorial_text_->set_text_path("root/headers/@enable_tutorial_check_box");
  // Both buttons share the chosen_ guard inside choose(), so clicking one and then the other still
  // counts once.
  casual_->set_action([this] { choose(Difficult::casual); });
  hardcore_->set_action([this] { choose(Difficult::hardcore); });

  const std::shared_ptr<Game> game = session.game();
  const std::shared_ptr<User>& user = session.user();
  // Without a player or a game the box starts checked as well. With both, the game's name is the
  // mode: a player who has played "adventure" gets an unchecked box for the next adventure.
  const bool first_of_mode = !user || !game || !user->has_played_mode(game->name());
  tutorial_box_->set_checked(first_of_mode);
}

SelectDifficultScreen::~SelectDifficultScreen() = default;

// An unknown image changes nothing, so the previous background and size stay. Otherwise the screen
// takes the image's size, which keeps the two in step.
void SelectDifficultScreen::on_background(const std::string& image_id) {
  Quib::MemoryImage* image = ResourceManager::instance().get_image("common", image_id);
  if (image == nullptr) return;
  if (auto* root = dynamic_cast<tandel::ScreenControl*>(&control())) root->set_background_image(image);
  control().set_dimensions({image->GetWidth(), image->GetHeight()});
}

void SelectDifficultScreen::choose(Difficult difficult) {
  if (chosen_) return;
  // Set before any other work, so a call made from within the steps below is turned away too.
  chosen_ = true;
  const bool hints = tutorial_box_->is_checked();
  const std::shared_ptr<User>& user = session_->user();
  // One-time hints already seen would not count as new, so the player's list is emptied when hints
  // are wanted. With the box unchecked the list is left alone.
  if (hints && user) user->clear_shown_hints();
  // Without a game there is nothing to set up, but the screen still closes and the start action
  // still runs.
  if (const std::shared_ptr<Game> game = session_->game()) {
    game->hint_queue().set_enabled(hints);
    game->set_difficulty(difficult);
  }
  // The screen is popped before the action runs. The other way round, the pop would meet the
  // screen that the action had just put on top.
  screen_system().pop_screen();
  if (start_action_) start_action_();
}

void SelectDifficultScreen::draw_overlay(Quib::Graphics& g) {
  header_->spot().draw(g);
  tutorial_text_->spot().draw(g);
}

// The screen keeps ownership of the effect; the pointer is good only as long as the screen lives.
tandel::PushScreenEffect* SelectDifficultScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
