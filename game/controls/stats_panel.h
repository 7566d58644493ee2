#pragma once
// The stats panel over the field, the town and the shop views: day, money
// (crystals in "location_5"), water and product stock with the storage
// capacities, the experience bar with the level, the heroine's portrait, the
// game menu and quest log buttons. Changed counters burst particles, and
// the farm's prize effects fly over it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "libs/core/rect2.h"
#include "tandel/controls/control.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class BasicScreen;
class PropertyControlHolder;
class PropertySpotHolder;
class StaticParticles;
class StringButton;
class StringSpot;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Game;
class InventoryManager;
class ProgressAnimSpot;
class PropertyImageSpot;

class ItemStatControl : public tandel::Control {
 public:
  // The panel's skin path: its place and size on the game screen.
  static constexpr const char* skin_path = "root/game_screen/item_stat";

  // An invisible click zone (the experience bar) with the hand cursor.
  class StatViewButton : public tandel::Control {
   public:
    explicit StatViewButton(tandel::Control& parent);
    ~StatViewButton() override;
    void set_action(std::function<void()> action) { action_ = std::move(action); }
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;

   private:
    std::unique_ptr<tandel::PropertyControlHolder> holder_;
    std::function<void()> action_;
  };

  // The quest log and level-up screens live above this library: the screens
  // layer installs how they are made and pushed (modally, for the panel's
  // game); the panel holds the last one of each kind it opened.
  using ScreenOpener = std::function<std::shared_ptr<tandel::BasicScreen>(Game&)>;
  struct ScreenOpeners {
    ScreenOpener quest_screen;
    ScreenOpener level_up_screen;
  };
  static void set_screen_openers(ScreenOpeners openers);

  ItemStatControl(tandel::Control& parent, Game& game);
  ~ItemStatControl() override;

  // News in the quest log blinks the quest button's glyph for a few seconds,
  // then leaves the news glyph standing until the log is read: a screen a
  // player rests on does not flicker for ever.
  static constexpr float quest_blink_run = 3.0f;
  void update_quest_button(float dt);
  bool menu_requested() const { return menu_requested_; }
  void clear_menu_request() { menu_requested_ = false; }
  // Where money prizes fly to: the money counter's point.
  math::Point2<int> money_position() const;
  // Where experience prizes fly to: the middle of the heroine's portrait.
  math::Point2<int>& portrait_center();

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  void draw(Quib::Graphics& g) override;

  // The texts as shown now.
  const std::wstring& day_text() const;
  const std::wstring& money_text() const;
  const std::wstring& water_text() const;
  const std::wstring& product_text() const;
  // Where the headings over the counts stand, in window coordinates.
  std::vector<math::Rect2> title_rects() const;
  const std::wstring& quest_label() const { return quest_label_; }
  // The experience bar's fraction (0..1) and level number of the last draw.
  float experience_fraction() const { return experience_fraction_; }
  int shown_level() const { return shown_level_; }
  // Particle bursts started since construction.
  int burst_count() const { return burst_count_; }
  tandel::StaticParticles& particles() const { return *particles_; }
  StatViewButton& view_button() const { return *view_button_; }
  tandel::StringButton& menu_button() const { return *menu_button_; }
  tandel::StringButton& quest_button() const { return *quest_button_; }
  Quib::MemoryImage* background() const { return background_; }
  // The last screens the panel opened; null before.
  tandel::BasicScreen* quest_screen() const { return quest_screen_.get(); }
  tandel::BasicScreen* level_up_screen() const { return level_up_screen_.get(); }

  // Fraction of the way from `base` to `next`, always in 0..1 (an empty or
  // reversed span counts as full).
  static float experience_fraction(int experience, int base, int next);

 private:
  void on_water_changed_(InventoryManager& inventory);
  void on_products_changed_(InventoryManager& inventory);
  void refresh_money_();
  void refresh_day_();
  void set_counter_(tandel::StringSpot& spot, const std::wstring& text, const char* particles);
  void draw_experience_(Quib::Graphics& g);
  void open_quest_screen_();
  void open_level_up_screen_();

  Game& game_;
  InventoryManager* water_inventory_ = nullptr;
  InventoryManager* product_inventory_ = nullptr;
  Quib::MemoryImage* background_ = nullptr;
  int water_listener_id_ = -1;
  int product_listener_id_ = -1;
  std::unique_ptr<tandel::StringSpot> water_count_;
  std::unique_ptr<tandel::StringSpot> product_count_;
  std::unique_ptr<tandel::StringSpot> money_count_;
  std::unique_ptr<tandel::TextSpotProp> day_count_;
  std::unique_ptr<PropertyImageSpot> girl_;
  std::unique_ptr<PropertyImageSpot> girl_with_helper_;
  std::unique_ptr<tandel::TextSpotProp> money_title_;
  std::unique_ptr<tandel::TextSpotProp> storage_title_;
  std::unique_ptr<tandel::TextSpotProp> water_title_;
  std::unique_ptr<tandel::TextSpotProp> day_title_;
  std::unique_ptr<tandel::PropertySpotHolder> water_holder_;
  std::unique_ptr<tandel::PropertySpotHolder> product_holder_;
  std::unique_ptr<tandel::PropertySpotHolder> money_holder_;
  std::unique_ptr<tandel::StaticParticles> particles_;
  std::unique_ptr<tandel::StringButton> menu_button_;
  std::unique_ptr<tandel::StringButton> quest_button_;
  int shown_money_ = -1;
  int shown_day_ = -1;
  bool menu_requested_ = false;
  math::Point2<int> exp_position_{0, 0};
  math::Dimensions2<int> exp_size_{0, 0};
  std::unique_ptr<ProgressAnimSpot> experience_;
  std::unique_ptr<tandel::PropertySpotHolder> experience_holder_;
  math::Point2<int> portrait_center_{0, 0};
  float glyph_timer_ = 0.2f;
  // Seconds of blinking left for the news shown; below 0 before news.
  float blink_left_ = -1.0f;
  std::wstring quest_label_;
  std::wstring day_text_;
  std::unique_ptr<StatViewButton> view_button_;
  float experience_fraction_ = 0;
  int shown_level_ = 0;
  int drawn_experience_ = -1;
  int burst_count_ = 0;
  std::shared_ptr<tandel::BasicScreen> quest_screen_;
  std::shared_ptr<tandel::BasicScreen> level_up_screen_;
};

// The name the game screen uses for it.
using StatsPanel = ItemStatControl;

}  // namespace orvan::velmora
