#pragma once
// The farm view of the farm shop: the farm's picture as a still scene (the
// location's background, the day's weather, the marks obstacle), the shop
// items drawn at their places with their button panels, the stats panel and
// a small weather dial. It routes the mouse to the items, opens their buy
// popups growing from the clicked point and shrinks them back, and shows
// the first-plant, selling and water tutorial balloons.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/rect.h"
#include "game/controls/steady_place.h"
#include "game/economy/shop_view.h"
#include "game/objects/controller.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class BasicScreen;
class TextTooltip;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class BuyWaterControl;
class Farm;
class ItemStatControl;
class RidgesShopItem;
class WhetherTimeControl;

class ShopViewControl : public tandel::Control, public ShopControl {
 public:
  static constexpr float popup_time = 0.15f;

  ShopViewControl(tandel::Control& parent, Farm& farm);
  ~ShopViewControl() override;

  static Quib::MemoryImage* weather_overlay_image(const std::string& location, int weather);

  void rebuild_items();
  void update(float dt);
  ShopItem* find_item_at(const math::Point2<int>& point) const;
  void buy_item(ShopItem* item);
  void close_popup();
  void drop_first_vegetation_balloon();
  bool menu_requested() const;
  void clear_menu_request();
  bool first_vegetation_done() const;
  void start_balloon_blink();
  // The selling and water balloons go while another screen is on top; the
  // next rebuild brings them back while they still have a point to make.
  void drop_lesson_balloons();
  // Records the selling and water balloons that are up as seen.
  void note_lesson_balloons_seen();
  // While held, the selling and water balloons wait hidden: another balloon
  // of the shop shows.
  void hold_lesson_balloons(bool held);

  // What the shop items ask of the view.
  void show_buy_popup(ShopItem* item, const math::Point2<int>& point) override;
  void hide_tutorial_balloon() override { drop_first_vegetation_balloon(); }
  math::Point2<int> cursor_position() const override { return cursor_; }
  std::shared_ptr<ShopPanel> create_panel(const std::string& skin_path, bool fading) override;
  std::shared_ptr<ShopPopup> open_buy_item_popup(const BuyItemPopupContent& content,
                                                 const math::Point2<int>& origin) override;
  std::shared_ptr<ShopPopup> open_sell_vegetation_popup(
      const SellVegetationPopupContent& content, const math::Point2<int>& origin) override;
  std::shared_ptr<VegetationBalloon> open_vegetation_balloon(
      Farm& farm, BuyVegetation buy, std::function<void()> close,
      const math::Point2<int>& point) override;
  std::shared_ptr<ShopItemOnClickControl> create_buy_water_control(
      Game& game, std::function<void()> bought) override;
  void show_bouquets_screen() override;

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  // A move changes the view only when an item is hovered or left, which marks it.
  bool look_follows_pointer() const override { return false; }
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  void draw(Quib::Graphics& g) override;
  // The hovered item's hover text, where the item has one.
  std::shared_ptr<tandel::Tooltip> tooltip() const override;
  int pointer_shape(math::Point2<int> point) const override;

  Farm& farm() const { return *farm_; }
  ItemStatControl& stats_panel() const { return *stats_panel_; }
  WhetherTimeControl& weather_dial() const { return *weather_dial_; }
  const std::list<std::shared_ptr<ShopItem>>& items() const { return items_; }
  // The items' button panels the view shows now.
  std::vector<std::shared_ptr<ShopPanel>> shown_panels() const;
  ShopItem* hovered() const { return hovered_; }
  RidgesShopItem* ridges_item() const { return ridges_item_; }
  // The open (or last) popup frame and whether it is shown in the view.
  tandel::Tooltip* popup() const { return popup_.get(); }
  bool is_popup_open() const;
  bool is_animating() const { return !controllers_.empty(); }
  tandel::Tooltip* first_vegetation_balloon() const { return first_vegetation_balloon_.get(); }
  tandel::Tooltip* sell_prod_balloon() const { return sell_prod_balloon_.get(); }
  tandel::Tooltip* buy_water_balloon() const { return buy_water_balloon_.get(); }
  tandel::Tooltip* vegetation_balloon() const { return vegetation_frame_.get(); }
  int blink_count() const { return blink_count_; }
  Quib::MemoryImage* background() const { return background_; }
  Quib::MemoryImage* weather_overlay() const { return weather_overlay_; }
  std::uint64_t popup_generation() const { return popup_generation_; }
  // Closes the popup of that generation only (a later popup replaced it).
  void close_popup_of(std::uint64_t generation, const math::Point2<int>& to);
  void close_vegetation_balloon();
  // The content in a new popup frame, growing from the screen point; the
  // previous frame goes. No content: nothing opens.
  void open_popup(std::shared_ptr<tandel::Control> content, const math::Point2<int>& point);

 private:
  void animate_(bool reverse, std::function<void()> finished);
  std::shared_ptr<tandel::Tooltip> make_balloon_(const std::wstring& text);
  void show_first_vegetation_balloon();
  void show_sell_prod_balloon();
  void show_buy_water_balloon();
  // Where the skin points a lesson balloon's tail.
  struct SkinPlace {
    math::Point2<int> tail{0, 0};
  };
  // Places the balloon by what the skin points at, clear of the beds and offers.
  SkinPlace place_skin_balloon_(tandel::Tooltip& balloon, SteadyPlace& steady, const std::string& group);
  // What the skin's point names, on the window: the farm's thing there, or the point.
  Quib::Rect named_by_(const SkinPlace& place) const;
  // A lesson balloon stands by what it names, clear of every bed and of
  // every offer shown (or on its way), and keeps its place (see
  // keep_steady_around), or waits hidden.
  void keep_lesson_(tandel::Tooltip& balloon, SteadyPlace& steady, const SkinPlace& place, float dt);
  bool covers_kept_(const Quib::Rect& body) const;

 public:
  // Whether a body on the window covers an offer (where it stands or is
  // going) or a bed.
  bool covers_offer_or_bed(const Quib::Rect& body) const { return covers_kept_(body); }

 private:
  // Something opened (true) or closed under a still pointer: its shape and
  // tooltip follow.
  static void pointer_follows_(bool popup_opened = false);
  bool balloon_anchor_(math::Point2<int>& out) const;

  Farm* farm_;
  std::unique_ptr<ItemStatControl> stats_panel_;
  std::shared_ptr<tandel::BasicScreen> bouquets_screen_;
  std::unique_ptr<WhetherTimeControl> weather_dial_;
  ControllerList controllers_;
  std::list<std::shared_ptr<ShopItem>> items_;
  ShopItem* hovered_ = nullptr;
  mutable std::shared_ptr<tandel::TextTooltip> item_tooltip_;
  Quib::MemoryImage* background_ = nullptr;
  Quib::MemoryImage* weather_overlay_ = nullptr;
  std::shared_ptr<tandel::Tooltip> popup_;
  std::shared_ptr<tandel::Tooltip> first_vegetation_balloon_;
  std::shared_ptr<tandel::Tooltip> sell_prod_balloon_;
  std::shared_ptr<tandel::Tooltip> buy_water_balloon_;
  std::shared_ptr<tandel::Tooltip> vegetation_frame_;
  SkinPlace sell_prod_place_;
  SteadyPlace sell_prod_steady_;
  bool lessons_held_ = false;
  SkinPlace buy_water_place_;
  SteadyPlace buy_water_steady_;
  // The offers' panels made on this view.
  std::list<std::weak_ptr<ShopPanel>> panels_;
  RidgesShopItem* ridges_item_ = nullptr;
  math::Point2<int> click_point_{0, 0};
  math::Point2<int> cursor_{0, 0};
  float blink_timer_ = 0.0f;
  float blink_time_ = 0.0f;
  int blink_count_ = 0;
  std::uint64_t popup_generation_ = 0;
  std::shared_ptr<BuyWaterControl> water_control_;
  // Closed plant choices; one may still be running the click that closed it.
  std::list<std::shared_ptr<tandel::Tooltip>> closed_frames_;
};

// Who makes and pushes the bouquets screen for the product storage item;
// the shop view holds the screen it gets while the view lives.
void set_bouquets_screen_opener(std::function<std::shared_ptr<tandel::BasicScreen>(Game&)> opener);

}  // namespace orvan::velmora
