#pragma once
// The farm shop's water seller: buy one unit, buy as many as money and the
// barrels' room allow, or leave. It closes itself once the barrels are full.
#include <functional>
#include <memory>

#include "game/screens/buy_shop_item_control.h"

namespace orvan::tandel {
class StringButton;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Game;

class BuyWaterControl : public OnClickPopupControl {
 public:
  BuyWaterControl(Game& game, std::function<void()> on_bought);
  ~BuyWaterControl() override;

  // The location's water price with the player's skill; at least 1.
  int water_price() const;
  void update_buttons();
  void update_texts();
  void on_buy();
  void on_buy_all();
  void on_exit() { close(); }

  tandel::EventInterest accepts_event(const tandel::events::Event&) override { return true; }
  tandel::EventTaken on_event(const tandel::events::Event&) override { return true; }
  void draw(Quib::Graphics& g) override;

  tandel::StringButton& buy_button() const { return *buy_button_; }
  tandel::StringButton& buy_all_button() const { return *buy_all_button_; }
  tandel::StringButton& exit_button() const { return *exit_button_; }
  tandel::TextSpotProp& title() const { return *title_; }
  tandel::TextSpotProp& water_line() const { return *water_line_; }
  tandel::TextSpotProp& money_line() const { return *money_line_; }
  tandel::TextSpotProp& price_line() const { return *price_line_; }

 private:
  bool is_location_5_() const;
  bool water_full_() const;
  void add_one_();

  Game* game_;
  std::function<void()> on_bought_;
  std::unique_ptr<tandel::TextSpotProp> title_;
  std::unique_ptr<tandel::TextSpotProp> description_;
  std::unique_ptr<tandel::TextSpotProp> water_line_;
  std::unique_ptr<tandel::TextSpotProp> money_line_;
  std::unique_ptr<tandel::TextSpotProp> price_line_;
  std::unique_ptr<tandel::StringButton> buy_button_;
  std::unique_ptr<tandel::StringButton> buy_all_button_;
  std::unique_ptr<tandel::StringButton> exit_button_;
};

}  // namespace orvan::velmora
