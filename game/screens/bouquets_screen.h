#pragma once
// The screen where the player ties bouquets and sells products: the basket
// of the player's flowers, the farm's bouquet orders with their prices, the
// sell panel with its pages, the stats panel, the auto-bouquet indicator and
// the first location's bouquet tutorial.
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/controls/auto_bouquet_level_control.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/steady_place.h"
#include "game/screens/end_game_leave.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/farm.h"
#include "libs/core/dimensions2.h"
#include "libs/core/vector2.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class ImagePushButton;
class PropertyControlHolder;
class StringButton;
class StringSpot;
class TandelPropertyHolder;
class TextSpotProp;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class BouquetItem;
class BouquetItems;
class Game;
class GameSession;
class ItemStatControl;

// The farm shop's product storage opens this screen.
void install_bouquets_screen();

class BouquetsScreen : public tandel::BasicScreen {
 public:
  static constexpr const char* root_path = "root/bouquets_screen";
  static constexpr const char* tutorial_flower = "p_romashka_1";
  static constexpr const char* hint_key = "bouquets";
  static constexpr float flight_time = 0.25f;
  static constexpr int auto_fill_radius = 25;
  static constexpr float back_balloon_delay = 10.0f;

  // An auto-filled flower on its way from the basket into a slot.
  struct FlyingFlower {
    math::Vector2<float> start;
    math::Vector2<float> end;
    Farm::BouquetData* order = nullptr;
    int slot = 0;
    float elapsed = 0.0f;
  };

  class InputHandler : public tandel::Control {
   public:
    InputHandler(BouquetsScreen& screen, BouquetItems& basket);
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;
    void tick(float dt);
    // A click in screen coordinates at the farm's auto-bouquet level.
    void auto_fill(const math::Point2<int>& click);
    bool fill_slot(Farm::BouquetData* order, int slot);
    bool fill_bouquet(Farm::BouquetData* order);
    const std::list<FlyingFlower>& flights() const { return flights_; }
    // The pointer moves nothing here but the held flower, marked by itself.
    bool look_follows_pointer() const override { return false; }

   private:
    void on_position_(const math::Point2<int>& at);
    void mark_held_moved_(const Quib::Rect& before);
    void on_release_(const math::Point2<int>& at);

    BouquetsScreen* screen_;
    BouquetItems* basket_;
    std::list<FlyingFlower> flights_;
  };

  explicit BouquetsScreen(GameSession& session);
  ~BouquetsScreen() override;

  void on_enter_top() override;
  void update() override;
  void on_escape() override;
  void draw_overlay(Quib::Graphics& g) override;
  std::vector<Quib::Rect> kept_areas() const override;
  // The screen's titles ("Flower Shop", "Orders", ...), on the screen.
  std::vector<Quib::Rect> caption_areas() const;
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }

  void submit_bouquet(Farm::BouquetData* order);
  void update_price_label(int index);
  void advance_tutorial();
  // `refused`: the player tried a flower the lesson does not take.
  void show_flower_balloon(bool dragging, bool refused = false);
  // Where the flower balloon's tail ends, on the window.
  math::Point2<int> flower_balloon_tip() const;
  void show_back_balloon();
  void close();
  void next_page();
  void prev_page();

  Farm* farm() const { return farm_.get(); }
  Game& game() const { return *game_; }
  BouquetItems& basket() const { return *basket_; }
  InputHandler& input_handler() const { return *input_handler_; }
  SellProductsControl& sell_panel() { return sell_panel_; }
  AutoBouquetLevelControl* auto_bouquet_control() const { return auto_bouquet_.get(); }
  ItemStatControl& stats_panel() const { return *stats_panel_; }
  tandel::StringButton& exit_button() const { return *exit_; }
  tandel::ImagePushButton& next_button() const { return *next_; }
  tandel::ImagePushButton& prev_button() const { return *prev_; }
  int tutorial_order() const { return tutorial_order_; }
  int tutorial_slot() const { return tutorial_slot_; }
  tandel::Tooltip* flower_balloon() const { return flower_balloon_.get(); }
  tandel::Tooltip* sell_balloon() const { return sell_balloon_.get(); }
  tandel::Tooltip* back_balloon() const { return back_balloon_.get(); }
  Farm::BouquetData* pending_order() const { return pending_order_; }
  const std::wstring& price_label_text(int index) const;
  // The orders' price tags, placed in the screen's own frame.
  const std::vector<std::shared_ptr<tandel::StringSpot>>& price_labels() const { return price_labels_; }
  Quib::MemoryImage* background() const { return background_; }

 private:
  friend class InputHandler;

  bool shown_(const std::string& hint) const;
  void mark_shown_(const std::string& hint) const;
  bool hints_on_() const;
  void build_basket_();
  void update_page_buttons_();
  void refresh_after_inventory_change_();
  std::shared_ptr<tandel::Tooltip> make_balloon_(const std::string& text_key,
                                                 std::optional<math::Dimensions2<int>> text_size = std::nullopt);
  void drop_balloon_(std::shared_ptr<tandel::Tooltip>& balloon);
  // The lesson's camomiles this screen lent go back (once).
  void give_back_lent_();
  void open_game_menu_();
  void show_take_balloon_(bool refused);
  // False when no place leaves the orders and their price tags in view.
  // The sell and back balloons by what they name: placed when first shown
  // (false: no place), kept while shown (`keeping`, see keep_steady_around).
  bool place_sell_balloon_(bool keeping);
  bool place_back_balloon_(bool keeping);
  bool place_near_(tandel::Tooltip& balloon, const tandel::Control& named, SteadyPlace& steady, bool keeping);
  // A balloon that an order came under moves away, at most once a second.
  void keep_balloons_clear_();
  // The loose flower of the basket nearest a point of the window.
  BouquetItem* flower_nearest_(const math::Point2<int>& point) const;
  // A loose flower at the point (the basket's own frame) that the lesson does not lift.
  bool lesson_refuses_(const math::Point2<int>& local) const;
  bool is_top_() const;
  int order_index_(const Farm::BouquetData* order) const;

  std::unique_ptr<ItemStatControl> stats_panel_;
  std::shared_ptr<tandel::BasicScreen> game_menu_;
  GameSession* session_;
  std::shared_ptr<Game> game_;
  std::shared_ptr<Farm> farm_;
  std::shared_ptr<BouquetItems> basket_;
  Quib::MemoryImage* background_ = nullptr;
  float step_;
  std::unique_ptr<tandel::ImagePushButton> next_;
  std::unique_ptr<tandel::ImagePushButton> prev_;
  std::unique_ptr<tandel::PropertyControlHolder> next_holder_;
  std::unique_ptr<tandel::PropertyControlHolder> prev_holder_;
  std::unique_ptr<tandel::StringButton> exit_;
  // One label per order place: a submitted order is replaced in its place.
  std::vector<std::shared_ptr<tandel::StringSpot>> price_labels_;
  std::vector<std::unique_ptr<tandel::TextSpotProp>> captions_;
  SellProductsControl sell_panel_;
  FaderPushScreenEffect fade_;
  std::shared_ptr<InputHandler> input_handler_;
  int tutorial_order_ = -1;
  int tutorial_slot_ = -1;
  std::shared_ptr<tandel::Tooltip> flower_balloon_;
  std::shared_ptr<tandel::Tooltip> sell_balloon_;
  std::shared_ptr<tandel::Tooltip> back_balloon_;
  SteadyPlace sell_steady_;
  SteadyPlace back_steady_;
  std::unique_ptr<tandel::TandelPropertyHolder> tutorial_holder_;
  std::shared_ptr<tandel::BasicScreen> medal_screen_;
  float back_timer_ = 0.0f;
  Farm::BouquetData* pending_order_ = nullptr;
  int listener_id_ = -1;
  std::unique_ptr<AutoBouquetLevelControl> auto_bouquet_;
  bool closed_ = false;
  // This screen lent the lesson's camomiles and has not given them back yet:
  // the next screen may lend again before this one is gone.
  bool lent_ = false;
  EndGameLeave end_game_leave_;
};

}  // namespace orvan::velmora
