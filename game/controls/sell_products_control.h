/*
 * Declares the selling panel and the slots nested in it. The panel owns its slots through shared
 * pointers and each slot holds a plain pointer back, so a slot fetched from slots() should not be
 * used once the panel is gone. Paging rests on first_, which next_page and prev_page move and
 * refresh brings back into line with the stock; the slots carry the texts and buttons of the kinds
 * on view.
 */
#pragma once
// The panel through which the player sells the products of the farm's
// storage: one slot per kind of product with its picture, count, the price
// of one and the buttons sell and sell all; nine kinds to a page.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"
#include "tandel/editor/rectangle_property_holder.h"

namespace orvan::tandel {
class PropertyControlHolder;
class PropertySpotHolder;
class StringButton;
class StringSpot;
class UniversalFontLoader;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Game;
class InventoryGroup;
class InventoryItem;

class SellProductsControl : public tandel::Control {
 public:
  static constexpr int page_size = 9;
  static constexpr const char* panel_path = "root/shop_screen_farm/sell_products";

  using OnSold = std::function<void(const std::shared_ptr<InventoryItem>&)>;
  using Items = std::list<std::shared_ptr<InventoryItem>>;

  class Slot : public tandel::Control {
   public:
    // Its picture rectangle, edited relative to the slot.
    class SlotPropertyHolder : public tandel::RectanglePropertyHolder {
     public:
      // Takes the slot by reference but keeps its address; the slot owns this holder through
      // image_holder_, so the two share a lifetime.
      SlotPropertyHolder(Slot& slot, const std::string& path);
      math::Point2<int> screen_position() override;
      bool is_shown() override;

     private:
      Slot* slot_;
    };

    Slot(SellProductsControl& owner, int index);
    ~Slot() override;

    void set_items(const Items& items);
    void clear();
    void update_count();
    void sell_one();
    void sell_all();
    void draw(Quib::Graphics& g) override;

    const Items& items() const { return items_; }
    const std::wstring& count_text() const;
    const std::wstring& price_text() const;
    // Dereferences without a check, so the button has to exist before the first call. The two
    // accessors below rely on the same.
    tandel::StringButton& sell_button() const { return *sell_; }
    tandel::StringButton& sell_all_button() const { return *sell_all_; }
    tandel::Control& tooltip_area() const { return *tooltip_area_; }
    const math::Point2<int>& image_position() const { return image_position_; }
    const math::Dimensions2<int>& image_size() const { return image_size_; }

   private:
    void read_image_rect_();

    SellProductsControl* owner_;
    Items items_;
    math::Point2<int> image_position_{0, 0};
    math::Dimensions2<int> image_size_{50, 50};
    std::shared_ptr<tandel::StringSpot> count_text_;
    std::shared_ptr<tandel::StringSpot> price_text_;
    std::shared_ptr<tandel::PropertyControlHolder> holder_;
    std::shared_ptr<SlotPropertyHolder> image_holder_;
    std::shared_ptr<tandel::PropertySpotHolder> count_holder_;
    std::shared_ptr<tandel::PropertySpotHolder> price_holder_;
    std::shared_ptr<tandel::StringButton> sell_;
    std::shared_ptr<tandel::StringButton> sell_all_;
    std::shared_ptr<tandel::Control> tooltip_area_;
    std::shared_ptr<tandel::UniversalFontLoader> count_font_;
    std::shared_ptr<tandel::UniversalFontLoader> price_font_;
  };

  // on_sold may be empty: a panel built with nullptr still pages and shows its goods.
  SellProductsControl(Game* game, OnSold on_sold);
  ~SellProductsControl() override;

  // Steps back when the page on view has run out of kinds: with ten kinds and first() at 9,
  // selling the tenth brings first() to 0.
  void refresh();
  void next_page();
  void prev_page();
  bool can_prev() const { return can_prev_; }
  bool can_next() const { return can_next_; }
  // Index of the first kind on view, counted from zero over the whole list and not in pages: the
  // third page gives 18.
  int first() const { return first_; }
  void draw(Quib::Graphics& g) override;

  Game* game() const { return game_; }
  const std::vector<std::shared_ptr<Slot>>& slots() const { return slots_; }

 private:
  friend class Slot;
  InventoryGroup* products_group_() const;
  void make_slots_(int count);

  Game* game_;
  OnSold on_sold_;
  std::vector<std::shared_ptr<Slot>> slots_;
  std::vector<std::shared_ptr<Slot>> retired_;
  int first_ = 0;
  bool can_prev_ = false;
  bool can_next_ = false;
  std::unique_ptr<tandel::PropertyControlHolder> holder_;
};

}  // namespace orvan::velmora
