#pragma once
// The farm shop between two farm days: the farm view with its shop items,
// the way back to the town and the button that starts the next day, with
// the checks and warnings before the day starts, the start-day balloon, and
// the medal and game menu screens opened from the shop.
#include <functional>
#include <memory>

#include "game/controls/steady_place.h"
#include "game/screens/end_game_leave.h"
#include "game/screens/fader_push_screen_effect.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::tandel {
class PropertyControlHolder;
class StringButton;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class GameSession;
class ShopViewControl;

// Set while the farm shop is the top screen.
bool farm_shop_on_top();

// The town's way to the farm goes through this shop.
void install_farm_shop_screen();

class ShopScreenFarm : public tandel::BasicScreen {
 public:
  static constexpr float balloon_period = 10.0f;

  ShopScreenFarm(GameSession& session, std::function<void()> start_day_callback);
  ~ShopScreenFarm() override;

  bool to_town_pressed() const { return to_town_pressed_; }
  void start_day();
  void on_to_town();
  void on_start_day();
  void on_warning_answer(int result) { warning_accepted_ = result == 1; }

  // The farm warnings of the current farm.
  bool is_water_low() const;
  bool is_storage_low() const;
  bool is_storage_full() const;

  void on_enter_top() override;
  void on_leave_top() override;
  void update() override;
  // A popup of the view, or the plant choice, stands, grows or shrinks.
  bool holds_popup() const override;
  // The view's buy or sell popup while it stands.
  tandel::Control* modal_popup() const override;
  void on_escape() override { on_to_town(); }
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }

  ShopViewControl& shop_view() const { return *shop_view_; }
  tandel::StringButton& to_town_button() const { return *to_town_button_; }
  tandel::StringButton& start_day_button() const { return *start_day_button_; }
  tandel::Tooltip* start_day_balloon() const { return start_day_balloon_.get(); }
  tandel::BasicScreen* warning_screen() const { return warning_screen_.get(); }
  tandel::BasicScreen* medal_screen() const { return medal_screen_.get(); }
  tandel::BasicScreen* game_menu_screen() const { return game_menu_screen_.get(); }
  float balloon_countdown() const { return balloon_countdown_; }

 private:
  class InputHandler : public tandel::Control {
   public:
    explicit InputHandler(ShopScreenFarm& screen) : screen_(&screen) {}
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;

   private:
    ShopScreenFarm* screen_;
  };

  bool is_top_() const;
  void show_start_day_balloon();
  void drop_start_day_balloon_();
  // Hidden under a popup; else in the first clear place by the day's start.
  void keep_start_day_balloon_clear_(bool popup_open);
  int products_held_() const;

  GameSession* session_;
  std::unique_ptr<ShopViewControl> shop_view_;
  std::unique_ptr<tandel::StringButton> to_town_button_;
  float step_;
  bool to_town_pressed_ = false;
  bool rebuild_pending_ = false;
  std::shared_ptr<tandel::BasicScreen> medal_screen_;
  std::function<void()> start_day_callback_;
  std::unique_ptr<tandel::StringButton> start_day_button_;
  std::shared_ptr<tandel::Tooltip> start_day_balloon_;
  SteadyPlace start_day_steady_;
  std::unique_ptr<tandel::PropertyControlHolder> start_day_balloon_holder_;
  float balloon_countdown_ = balloon_period;
  std::shared_ptr<InputHandler> input_handler_;
  std::shared_ptr<tandel::BasicScreen> game_menu_screen_;
  std::shared_ptr<tandel::BasicScreen> warning_screen_;
  bool warning_accepted_ = false;
  bool day_started_ = false;
  bool on_top_ = false;
  EndGameLeave end_game_leave_;
  FaderPushScreenEffect fade_;
};

}  // namespace orvan::velmora
