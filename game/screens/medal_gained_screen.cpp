/*
 * Shows a newly won medal in a motion of two stages and decides when such a screen may open.
 * announce_queued_medal takes a name from the game, raises the profile's medal and pushes the
 * screen, whose constructor picks picture and text for the level it finds. From then on update()
 * feeds animate() a constant time step: the drop runs first, its landing releases the slide, and
 * the end of the slide shows the back button. Both motions are kept as multiples of half the
 * screen and turned into pixels at the end of each step.
 */
#include "game/screens/medal_gained_screen.h"

#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/economy/medal.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/random.h"
#include "tandel/controls/control.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* medal_gained_root_path = "root/screens/gain_medal_screen";
constexpr const char* medal_gained_button_style = "root/button_styles/normal";

// Without a skin the path itself is returned, widened character by character, which suits plain
// ASCII paths.
std::wstring medal_gained_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

}  // namespace

GainMedalScreen::GainMedalScreen(GameSession& session, std::shared_ptr<Medal> medal)
    : tandel::BasicScreen(session.app()->farm_screen_system(), medal_gained_root_path),
      medal_data_(std::move(medal)),
      step_(static_cast<float>(session.app()->update_step_ms()) / 1000.0f) {
  App& app = *session.app();
  const std::string root = medal_gained_root_path;
  back_ = std::make_unique<tandel::StringButton>(control(), root + "/back",
                                                 medal_gained_button_style, nullptr);
  shade_ = std::make_unique<Quib::MemoryImage>();
  medal_ = std::make_shared<tandel::ImageSpot>();
  medal_text_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/medal_text",
                                                       std::string(),
                                                       properties::lang_property_manager_id);
  header_text_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/header_text",
                                                        std::string(),
                                                        properties::lang_property_manager_id);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);

  back_->set_text(medal_gained_skin_text("root/button/game_menu_back/@label"));
  back_->set_action([this] { close(); });
  back_->hide();

  // A null medal is accepted: picture and description stay unset, and the motion runs all the
  // same.
  if (medal_data_) {
    Quib::MemoryImage* picture = ResourceManager::instance().get_image(
        "common", "data/trophy_room/" + medal_data_->name() + "_" +
                      std::to_string(medal_data_->level()));
    medal_->set_image(picture);
    medal_->set_dimensions(medal_->image_size());
    medal_text_->spot().set_text(medal_data_->description());
  }
  header_text_->spot().set_text(medal_gained_skin_text("root/medal_header_text/@text"));

  control().set_dimensions({app.width, app.height});
  const math::Point2<int> screen = size();
  shade_->Create(screen.x(), screen.y());
  shade_->FillRect(Quib::Rect(0, 0, screen.x(), screen.y()), Quib::Color(0, 0, 0, 128),
                   Quib::DRAWMODE_NORMAL);

  from_right_ = platform::rand() % 2;
  if (from_right_ == 1) slide_ = 2.5f;

  // The layout has to be current before the first placement, since animate() centres the text by
  // its width. The zero step changes no speed and just puts both at their starting places.
  medal_text_->spot().update_layout();
  animate(0);
}

// Defined here, where the types behind the unique_ptr members are complete; the header merely
// declares them.
GainMedalScreen::~GainMedalScreen() = default;

void GainMedalScreen::update() {
  tandel::BasicScreen::update();
  animate(step_);
}

void GainMedalScreen::animate(float dt) {
  if (!landed_) {
    // Moves by the speed of the step before, so the first step leaves the medal where it is.
    drop_ += drop_speed_;
    if (drop_ < 1.2f) {
      drop_speed_ += dt * 0.098f;
    } else {
      // Turns the speed round and keeps 0.4 of it: 0.05 becomes -0.02 and the medal rises again,
      // while 0.004 becomes -0.0016, which is within the limit and ends the drop.
      drop_speed_ = drop_speed_ * -0.4f;
      if (drop_speed_ >= -0.002f && drop_speed_ <= 0.002f) {
        drop_speed_ = 0;
        landed_ = true;
      }
    }
  }
  // Not an else of the drop: the step that lands the medal also enters the slide, with a speed
  // still at zero.
  if (landed_ && !past_middle_) {
    slide_ += from_right_ == 0 ? slide_speed_ : -slide_speed_;
    const bool short_of_middle = from_right_ == 0 ? slide_ < 1.0f : slide_ > 1.0f;
    if (short_of_middle) {
      slide_speed_ += dt * 0.048f;
    } else {
      past_middle_ = true;
    }
  } else if (past_middle_) {
    // Beyond the middle by its last step, it eases back onto it, less
    // each step: a bounce with no jump at its end.
    slide_ = 1.0f + (slide_ - 1.0f) * 0.6f;
    // The distance in pixels. On a screen 800 wide an overshoot of 0.02 is 8 pixels, then 4.8,
    // 2.88, 1.73, 1.04, 0.62 and 0.37, where it snaps to the middle. Later steps come through here
    // again without moving anything.
    if (std::abs(slide_ - 1.0f) * static_cast<float>(size().x()) / 2.0f < 0.5f) {
      slide_ = 1.0f;
      slide_speed_ = 0;
      back_->set_visible(true);
    }
  }
  const math::Point2<int> screen = size();
  const int w = screen.x();
  const int h = screen.y();
  const math::Dimensions2<int> medal_size = medal_->dimensions();
  const math::Point2<int> medal_was = medal_->position();
  const math::Point2<int> text_was = medal_text_->spot().position();
  // drop_ places the lower edge of the medal: at 600 high, 1.2 puts it at 360, and 0 hides the
  // medal just above the top.
  medal_->set_position({w / 2 - medal_size.width() / 2,
                        static_cast<int>(static_cast<float>(h) / 2.0f * drop_ + 0.5f) -
                            medal_size.height()});
  tandel::TextSpot& text = medal_text_->spot();
  // slide_ places the middle of the text: at 800 wide, -0.5 is 200 left of the screen, 1.0 is 400
  // and 2.5 is 1000.
  text.set_position(
      {static_cast<int>(static_cast<float>(w) / 2.0f * slide_ + 0.5f) - text.dimensions().width() / 2,
       h / 2 + static_cast<int>(static_cast<float>(h) * 0.2f + 0.5f)});
  // The medal and its text are drawn over the screen's controls.
  if (medal_->position() != medal_was || text.position() != text_was) control().mark_dirty();
}

void GainMedalScreen::close() {
  // A second Escape in the same tick would pop the screen below as well.
  if (closing_) return;
  closing_ = true;
  screen_system().pop_screen();
}

void GainMedalScreen::draw_overlay(Quib::Graphics& g) {
  g.DrawImage(shade_.get(), 0, 0);
  medal_->draw(g);
  medal_text_->spot().draw(g);
  header_text_->spot().draw(g);
}

// The screen keeps ownership, so the pointer is good for as long as the screen lives.
tandel::PushScreenEffect* GainMedalScreen::create_push_effect() { return fade_.get(); }

bool announce_queued_medal(GameSession& session, tandel::BasicScreen& host,
                           std::shared_ptr<tandel::BasicScreen>& holder) {
  const std::shared_ptr<Game> game = session.game();
  if (!game || !game->has_queued_medal()) return false;
  // Asked before the name is taken, so a medal that can't be shown yet stays in the queue for a
  // later call.
  if (!host.may_open_by_itself()) return false;
  const std::string name = game->pop_queued_medal();
  const std::shared_ptr<User>& user = session.user();
  if (!user) return false;
  MedalPtr medal = find_medal(user->medals(), name);
  if (!medal || !medal->can_level_up()) return false;
  // Raised before the screen is built, because the constructor reads the level for the picture's
  // name: a medal going from 0 to 1 gets the picture ending in "_1".
  medal->level_up();
  holder = std::make_shared<GainMedalScreen>(session, medal);
  holder->push_modal_by_itself();
  return true;
}

}  // namespace orvan::velmora
