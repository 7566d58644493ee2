#pragma once
// The bouquets table: the player's products lie on it as loose flowers, are
// picked up with the mouse, dragged, and dropped into a matching slot of an
// order (snapping within 30 px), back onto the table, or anywhere else, in
// which case they go back to where they were picked up.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "framework/graphics/rect.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "libs/core/point2.h"

namespace Quib {
class Graphics;
}

namespace orvan::velmora {

class Game;
class Product;

class BouquetItems {
 public:
  // Half a loose flower's shadow: how far a free spot keeps from the area's edges.
  static constexpr int spot_margin = 20;

  // Where the orders are; the current farm's unless given.
  using OrdersSource = std::function<Farm::BouquetOrders*()>;

  explicit BouquetItems(Game* game, OrdersSource orders = nullptr);

  void add(const BouquetItemPtr& item);
  // The loose flower of that product leaves; the lesson's flower passes to
  // another of its kind.
  void remove_product(const Product* product);
  bool pick(const BouquetItemPtr& item);
  bool pick_at(const math::Point2<int>& point);
  void drag_to(const math::Point2<int>& point);
  void set_target(BouquetItem* flower, const math::Point2<int>& point);
  void snap(Farm::BouquetData* order, int slot);
  bool is_snapped() const { return !snap_order_.expired(); }
  // The order the drop completed, or null.
  Farm::BouquetData* drop(const math::Point2<int>& point);
  void draw(Quib::Graphics& g);

  const BouquetItemPtr& held_item() const { return held_; }
  // Where the held flower is drawn (the basket's frame); empty when none is held.
  Quib::Rect held_area() const;
  const std::list<BouquetItemPtr>& loose_items() const { return loose_; }
  // A lesson: only loose flowers of this one's kind can be picked up (the
  // one itself is where the lesson points); null lifts it.
  void set_only_item(BouquetItem* item) { only_item_ = item; }
  BouquetItem* only_item() const { return only_item_; }
  const Quib::Rect& drop_area() const { return drop_area_; }

  static constexpr int snap_distance = 30;

 private:
  Farm::BouquetOrders* orders() const;
  // The farm's own handle of an order it holds, else null.
  std::shared_ptr<Farm::BouquetData> held_order_(const Farm::BouquetData* order) const;
  // The order while the farm still holds that very order, else null: a
  // new order may take a paid one's place in memory, never its handle.
  std::shared_ptr<Farm::BouquetData> live_order_(const std::weak_ptr<Farm::BouquetData>& order) const;
  void forget_gone_orders_();
  bool allowed_loose(const BouquetItem& item) const {
    return only_item_ == nullptr || only_item_ == &item || only_item_->same_kind(item);
  }
  void move_to_front(const BouquetItemPtr& item);
  void remove_loose(const BouquetItem* item);
  bool finish_pick();
  math::Point2<int> free_spot() const;
  void take_out_of(Farm::BouquetData& order, const BouquetItemPtr& item);
  void put_into(Farm::BouquetData& order, int slot, const BouquetItemPtr& item);
  static void draw_item(Quib::Graphics& g, BouquetItem& item);

  Game* game_;
  OrdersSource orders_source_;
  std::list<BouquetItemPtr> loose_;
  math::Point2<int> target_point_{0, 0};
  BouquetItem* target_flower_ = nullptr;
  // The basket less its lowest strip: the lesson's balloon hangs there,
  // between the flowers and the headings of the panel's counts.
  Quib::Rect drop_area_{330, 290, 250, 173};
  std::weak_ptr<Farm::BouquetData> snap_order_;
  std::int32_t snap_slot_ = 0;
  BouquetItemPtr held_;
  std::weak_ptr<Farm::BouquetData> from_order_;
  std::int32_t from_slot_ = 0;
  math::Point2<int> origin_{0, 0};
  BouquetItem* only_item_ = nullptr;
};

}  // namespace orvan::velmora
