/*
 * Moves flowers between the table and the orders by dragging. A pick sets the held flower and
 * remembers its origin, drag_to moves it, snap ties it to a slot, and drop settles it in an order,
 * on the table or back at its origin, then clears the held state. The held flower stays in its
 * list or slot until the drop. Orders belong to the farm and are kept here as weak handles,
 * checked again before each drag or drop, since one may vanish in between.
 */
#include "game/objects/bouquet_items.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "game/objects/product.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

constexpr float held_scale = 1.25f;
constexpr float far_away = 999999.0f;

float distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  const float dx = static_cast<float>(a.x() - b.x());
  const float dy = static_cast<float>(a.y() - b.y());
  return std::sqrt(dx * dx + dy * dy);
}

void play(const char* sound) { tandel::play_named_sound(sound, false); }

}  // namespace

BouquetItems::BouquetItems(Game* game, OrdersSource orders)
    : game_(game), orders_source_(std::move(orders)) {}

// A given source decides alone, even when it returns null. The result points into the farm, so it
// is fetched anew for each use and not kept.
Farm::BouquetOrders* BouquetItems::orders() const {
  if (orders_source_) return orders_source_();
  if (!game_) return nullptr;
  const std::shared_ptr<Farm> farm = game_->current_farm();
  return farm ? &farm->bouquets() : nullptr;
}

void BouquetItems::move_to_front(const BouquetItemPtr& item) {
  remove_loose(item.get());
  loose_.push_front(item);
}

void BouquetItems::remove_loose(const BouquetItem* item) {
  loose_.remove_if([item](const BouquetItemPtr& loose) { return loose.get() == item; });
}

// Removing first keeps a repeated add from listing the item twice. Position (0, 0) means not yet
// placed: such an item gets a spot, which is also passed to its product so that it lasts.
void BouquetItems::add(const BouquetItemPtr& item) {
  if (!item) return;
  remove_loose(item.get());
  if (item->position() == math::Point2<int>(0, 0)) {
    item->position() = free_spot();
    item->sync_position();
    loose_.push_front(item);
  } else {
    loose_.push_back(item);
  }
}

// Draws twenty candidates and keeps the one whose nearest loose flower is farthest away. The first
// draw is the fallback if no candidate gets beyond distance 0.
math::Point2<int> BouquetItems::free_spot() const {
  // A flower lies wholly inside the area: its centre keeps half a flower
  // (with its shadow) from every edge.
  const Quib::Rect area(drop_area_.x + spot_margin, drop_area_.y + spot_margin,
                        std::max(drop_area_.width - 2 * spot_margin, 0),
                        std::max(drop_area_.height - 2 * spot_margin, 0));
  auto draw_point = [&area] {
    // Two separate statements fix the order of the random draws; as arguments of one call they
    // could be evaluated in either order.
    const float r2 = random_unit();
    const float r1 = random_unit();
    return math::Point2<int>(
        static_cast<int>(std::lround(static_cast<float>(area.x) + r1 * static_cast<float>(area.width))),
        static_cast<int>(std::lround(static_cast<float>(area.y) + r2 * static_cast<float>(area.height))));
  };
  math::Point2<int> best = draw_point();
  int best_distance = 0;
  for (int i = 0; i < 20; ++i) {
    const math::Point2<int> candidate = draw_point();
    // On an empty table the first candidate scores 1000 and the later ones, scoring the same, do
    // not replace it.
    int nearest = 1000;
    for (const BouquetItemPtr& item : loose_)
      nearest = std::min(nearest, pixel_distance(candidate, item->position()));
    if (nearest > best_distance) {
      best_distance = nearest;
      best = candidate;
    }
  }
  return best;
}

void BouquetItems::remove_product(const Product* product) {
  auto found = std::find_if(loose_.begin(), loose_.end(), [product](const BouquetItemPtr& item) {
    auto* flower = dynamic_cast<ProductBouquetItem*>(item.get());
    return flower && flower->product().get() == product;
  });
  if (found == loose_.end()) return;
  // This copy keeps the item alive after the erase, as its kind is still compared below.
  const BouquetItemPtr gone = *found;
  loose_.erase(found);
  // The lesson's flower gone, another of its kind takes its place, if any.
  if (only_item_ != gone.get()) return;
  // Cleared before the search, so that the lesson's limit is lifted when no other flower of the
  // kind is left.
  only_item_ = nullptr;
  for (const BouquetItemPtr& item : loose_)
    if (item->same_kind(*gone)) {
      only_item_ = item.get();
      break;
    }
}

bool BouquetItems::finish_pick() {
  if (!held_) return false;
  origin_ = held_->position();
  play("data/sounds/flower_get");
  return true;
}

bool BouquetItems::pick(const BouquetItemPtr& item) {
  target_flower_ = nullptr;
  snap_order_.reset();
  held_.reset();
  if (item) {
    held_ = item;
    move_to_front(item);
    from_order_.reset();
    item->set_scale(held_scale);
  }
  return finish_pick();
}

bool BouquetItems::pick_at(const math::Point2<int>& point) {
  target_flower_ = nullptr;
  snap_order_.reset();
  held_.reset();

  BouquetItemPtr best;
  float best_distance = far_away;
  for (const BouquetItemPtr& item : loose_) {
    const float d = distance(item->position(), point);
    const float radius = static_cast<float>(item->radius());
    if (d > radius || !allowed_loose(*item) || d >= best_distance) continue;
    best = item;
    best_distance = d;
    // A hit within half the radius ends the search, so list order can beat distance: with radius
    // 20, a flower 9 px away is taken even if a later one is 3 px away.
    if (d < radius / 2) break;
  }
  if (best) {
    held_ = best;
    move_to_front(best);
    from_order_.reset();
    best->set_scale(held_scale);
    return finish_pick();
  }

  // A lesson leaves the flowers already placed where they are.
  Farm::BouquetOrders* all = only_item_ == nullptr ? orders() : nullptr;
  if (all != nullptr) {
    best_distance = far_away;
    for (const auto& order : *all) {
      if (!order) continue;
      for (int slot = 0; slot < order->flower_count(); ++slot) {
        const BouquetItemPtr placed = order->placed_item_at(slot);
        if (!placed) continue;
        // The hit is measured from the slot, not from the item's own position.
        const math::Point2<int> slot_point = order->flower_point(slot);
        const float d = distance(slot_point, point);
        if (d > static_cast<float>(placed->radius()) || d >= best_distance) continue;
        best_distance = d;
        // The flower is not taken out of its slot yet; drop does that, so a drop outside the table
        // can leave the order as it was.
        held_ = placed;
        from_order_ = order;
        from_slot_ = slot;
        target_flower_ = order->flower_at(slot).get();
        target_point_ = slot_point;
      }
    }
  }
  return finish_pick();
}

std::shared_ptr<Farm::BouquetData> BouquetItems::held_order_(const Farm::BouquetData* order) const {
  if (!order) return nullptr;
  if (Farm::BouquetOrders* all = orders())
    for (const auto& held : *all)
      if (held.get() == order) return held;
  return nullptr;
}

std::shared_ptr<Farm::BouquetData> BouquetItems::live_order_(
    const std::weak_ptr<Farm::BouquetData>& order) const {
  // Comparing handles also rules out an order that something else keeps alive after the farm has
  // let it go.
  const std::shared_ptr<Farm::BouquetData> known = order.lock();
  if (!known) return nullptr;
  if (Farm::BouquetOrders* all = orders())
    for (const auto& held : *all)
      if (held == known) return known;
  return nullptr;
}

void BouquetItems::forget_gone_orders_() {
  // An order replaced or cleared while a flower is held is never reached.
  if (!live_order_(snap_order_)) snap_order_.reset();
  if (!live_order_(from_order_)) from_order_.reset();
}

void BouquetItems::drag_to(const math::Point2<int>& point) {
  if (!held_) return;
  forget_gone_orders_();
  std::shared_ptr<Farm::BouquetData> snapped = snap_order_.lock();
  if (snapped && distance(snapped->flower_point(snap_slot_), point) > snap_distance) {
    snap_order_.reset();
    snapped.reset();
  }
  // While snapped, the flower stays on the slot and ignores the pointer until that is more than 30
  // px away; then it jumps to the pointer.
  if (!snapped) held_->position() = point;
  float scale = held_scale;
  if (target_flower_) {
    const float d = distance(target_point_, held_->position());
    if (snapped) {
      scale = 1.0f;
    } else if (d <= snap_distance) {
      // Shrinks evenly towards the slot: 1.25 at 30 px, 1.125 at 15 px, 1 at the slot itself, so
      // the size does not jump at the edge of the range.
      scale = 1.0f + (held_scale - 1.0f) * d / snap_distance;
    }
  }
  held_->set_scale(scale);
}

void BouquetItems::set_target(BouquetItem* flower, const math::Point2<int>& point) {
  target_flower_ = flower;
  target_point_ = point;
}

// Neither the slot number nor the flower's kind is checked here; the caller has to choose a
// fitting slot. An order the farm does not hold is ignored.
void BouquetItems::snap(Farm::BouquetData* order, int slot) {
  std::shared_ptr<Farm::BouquetData> held = held_order_(order);
  if (!held_ || !held) return;
  held_->position() = held->flower_point(slot);
  held_->set_scale(1.0f);
  snap_order_ = held;
  snap_slot_ = slot;
}

void BouquetItems::take_out_of(Farm::BouquetData& order, const BouquetItemPtr& item) {
  for (int slot = 0; slot < order.flower_count(); ++slot) {
    if (order.placed_item_at(slot) != item) continue;
    move_to_front(item);
    order.clear_placed(slot);
    if (game_) item->return_to_inventory(*game_);
    return;
  }
}

void BouquetItems::put_into(Farm::BouquetData& order, int slot, const BouquetItemPtr& item) {
  // Without this, an item already in the slot would have its product marked as used a second time.
  if (order.placed_item_at(slot) == item) return;
  item->mark_used_if_any();
  order.set_placed(item, slot);
  remove_loose(item.get());
  if (game_) game_->refresh_inventories();
}

Farm::BouquetData* BouquetItems::drop(const math::Point2<int>& point) {
  (void)point;
  if (!held_) return nullptr;
  forget_gone_orders_();
  play("data/sounds/flower_put");
  held_->set_scale(1.0f);
  Farm::BouquetData* completed = nullptr;
  const BouquetItemPtr item = held_;
  const std::shared_ptr<Farm::BouquetData> snapped = snap_order_.lock();
  const std::shared_ptr<Farm::BouquetData> from = from_order_.lock();
  const math::Point2<int>& at = item->position();
  if (snapped) {
    // Taking out must come first. Moving a flower from slot 2 to slot 0 of one order the other way
    // round would leave it in both, and the search in take_out_of would then empty slot 0, the new
    // place.
    if (from) take_out_of(*from, item);
    put_into(*snapped, snap_slot_, item);
    if (snapped->is_complete()) completed = snapped.get();
    remove_loose(item.get());
  } else if (at.x() >= drop_area_.x && at.x() < drop_area_.x + drop_area_.width &&
             at.y() >= drop_area_.y && at.y() < drop_area_.y + drop_area_.height) {
    // The area is half open: x 330 to 579 and y 290 to 462 count as the table. The product learns
    // the new position before it goes back to the inventory.
    item->sync_position();
    if (from) take_out_of(*from, item);
  } else {
    // No slot or list has changed since the pick, so restoring the position is enough.
    item->position() = origin_;
  }
  held_.reset();
  snap_order_.reset();
  from_order_.reset();
  return completed;
}

namespace {

// Where a picture of the item lies, scaled about the item's position.
Quib::Rect bouquet_picture_area(const BouquetItem& item, const Quib::Image& picture) {
  // A 40 x 40 picture at (100, 100) with scale 1.25 starts at 100 - 25 = 75 both ways and is 50
  // wide and high. Adding 0.5 rounds the size to the nearest pixel.
  const float scale = item.scale();
  const float width = static_cast<float>(picture.GetWidth());
  const float height = static_cast<float>(picture.GetHeight());
  return Quib::Rect(static_cast<int>(static_cast<float>(item.position().x()) - scale * width / 2),
                    static_cast<int>(static_cast<float>(item.position().y()) - scale * height / 2),
                    static_cast<int>(scale * width + 0.5f), static_cast<int>(scale * height + 0.5f));
}

}  // namespace

void BouquetItems::draw_item(Quib::Graphics& g, BouquetItem& item) {
  // The shadow goes first so that the flower covers it.
  for (Quib::Image* picture : {item.shadow_image(), item.image()}) {
    if (!picture) continue;
    const Quib::Rect at = bouquet_picture_area(item, *picture);
    // Most items lie unscaled: a plain blit gives the same pixels for less.
    if (at.width == picture->GetWidth() && at.height == picture->GetHeight())
      g.DrawImage(picture, at.x, at.y);
    else
      g.DrawImage(picture, at.x, at.y, at.width, at.height);
  }
}

// Uses the same rectangles as draw_item, so the frame matches what is painted.
Quib::Rect BouquetItems::held_area() const {
  Quib::Rect area;
  if (!held_) return area;
  for (Quib::Image* picture : {held_->shadow_image(), held_->image()})
    if (picture) area = area.Union(bouquet_picture_area(*held_, *picture));
  return area;
}

void BouquetItems::draw(Quib::Graphics& g) {
  if (Farm::BouquetOrders* all = orders()) {
    for (const auto& order : *all) {
      if (!order) continue;
      for (int slot = 0; slot < order->flower_count(); ++slot) {
        const BouquetItemPtr placed = order->placed_item_at(slot);
        if (placed && placed != held_) draw_item(g, *placed);
      }
    }
  }
  for (const BouquetItemPtr& item : loose_)
    if (item != held_) draw_item(g, *item);
  // The held flower was skipped in both loops above, since it is still in a slot or the loose
  // list; drawn last, it lies over the others.
  if (held_) draw_item(g, *held_);
}

}  // namespace orvan::velmora
