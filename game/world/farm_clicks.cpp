// The player's mouse on the farm field: a left click runs a fixed sequence
// of tests over everything on the field (several may take one click), a
// right click calls the helper, and every move asks for the cursor kind.
#include <cmath>
#include <limits>
#include <vector>

#include "game/economy/medal_manager.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/bug.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/helper.h"
#include "game/objects/product.h"
#include "game/objects/product_bonus.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/farm.h"
#include "game/world/game_utilities.h"
#include "game/world/user.h"

namespace orvan::velmora {

namespace {

// These are the numbers cursor_kind_at returns to its caller; 0 means that nothing under the mouse
// asks for a special cursor.
constexpr int gather_cursor = 2;
constexpr int select_helper_cursor = 4;
constexpr int attack_cursor = 6;
constexpr int helper_pour_cursor = 10;
// The side of a bug's combo spot.
constexpr int combo_spot_side = 25;

// Converts without leaving the range of int, since casting a float beyond it is undefined. The
// limit 2147483520 is the largest float below 2^31, so values from there on clamp to the maximum.
int to_int(float value) {
  // The comparison is negated so that NaN, for which it is false, enters this branch too and
  // becomes 0.
  if (!(value > -2147483520.0f)) return value != value ? 0 : std::numeric_limits<int>::min();
  if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Halves round up: 2.5 becomes 3 and -2.5 becomes -2.
math::Point2<int> farm_clicks_rounded(const math::Vector2<float>& v) {
  return {to_int(std::floor(v.x() + 0.5f)), to_int(std::floor(v.y() + 0.5f))};
}

// left <= x < right and top <= y < bottom.
bool in_rect(const math::Point2<int>& p, int left, int top, int width, int height) {
  return p.x() >= left && p.x() < left + width && p.y() >= top && p.y() < top + height;
}

// The click area is a square around the rounded position. With a radius of 25, a bug at x = 200
// takes clicks from 175 to 224.
bool on_bug(const Bug& bug, const math::Point2<int>& point) {
  const math::Point2<int> at = farm_clicks_rounded(bug.position());
  const int r = bug.click_radius();
  return in_rect(point, at.x() - r, at.y() - r, 2 * r, 2 * r);
}

bool prize_tutorial_done() {
  User* user = Farm::profile();
  return user && user->has_shown_hint("prize_tutorial");
}

}  // namespace

// A missing game or weapon counts as 1. The kind is part of the skill's name, so a beetle also
// uses "attack_specific_beetle".
float Farm::click_damage(const Bug& bug) const {
  if (!game_) return 1.0f;
  const Skills& skills = game_->skills();
  const float weapon = game_->weapon() ? game_->weapon()->attack() : 1.0f;
  return skills.skill_factor("attack") * skills.skill_factor("attack_specific_" + bug.kind()) *
         weapon;
}

void Farm::on_select_press(const math::Point2<int>& point) {
  if (!game_) return;
  TargetClicksMedalManager& click = game_->target_clicks_manager();
  // Opens the click before the first test, because the watering step near the end asks whether
  // this click has hit something.
  click.begin_click();

  if (manual_work_enabled_) {
    for (const std::shared_ptr<Ridge>& ridge : ridges_) {
      // The cast gives null for an empty ridge as well as for growth of another type, and both are
      // passed over.
      auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
      if (plant && plant->on_select_press(point, *ridge, *game_)) click.mark_hit();
    }
    for (auto it = flying_products_.begin(); it != flying_products_.end();) {
      // Brings the product to its current place first, so the distance is measured from where it
      // is now.
      it->update_position();
      // A copy of the pointer, as the product is still used while its entry is taken apart and
      // erased.
      const std::shared_ptr<Product> product = it->product();
      if (!product ||
          pixel_distance(farm_clicks_rounded(it->position()), point) >=
              product->radius_of(product->name()) ||
          product->is_full(*game_)) {
        ++it;
        continue;
      }
      product->set_gathered(true);
      // The experience is credited with its fast-gather bonus by whoever
      // shows it (the gathered event), as for products picked off plants.
      game_->events().raise_product_gathered(it->plant().get(), product.get());
      game_->add_item(product);
      apply_bonuses(*game_, game_->bonuses(), product->bonuses());
      // The entry holds the grid id and the controller, so both must be dealt with before the
      // erase.
      way_map_.remove_object(it->grid_object());
      if (it->controller()) it->controller()->finish();
      it = flying_products_.erase(it);
      click.mark_hit();
    }
  }

  // The map's key is the object's id on the way map; picking an item has to remove both, or the
  // grid would keep an object that is gone.
  for (auto it = quest_items_.begin(); it != quest_items_.end();) {
    const std::shared_ptr<QuestItem> item = it->second;
    if (!item || pixel_distance(item->position(), point) >= item->pick_radius()) {
      ++it;
      continue;
    }
    game_->events().raise_quest_item_gathered(item.get(), game_);
    game_->add_item(item);
    way_map_.remove_object(it->first);
    it = quest_items_.erase(it);
    click.mark_hit();
  }

  // Until the hint has been shown, prizes stay on the field and do not mark the click as a hit.
  if (prize_tutorial_done()) {
    for (auto it = prizes_.begin(); it != prizes_.end();) {
      const std::shared_ptr<DroppedItem> prize = it->second;
      if (!prize || !prize->is_picked_at(point)) {
        ++it;
        continue;
      }
      game_->events().raise_dropped_item_picked(prize.get(), game_);
      way_map_.remove_object(it->first);
      it = prizes_.erase(it);
      click.mark_hit();
    }
  }

  bool bug_hit = false;
  if (manual_work_enabled_ && !bugs_.empty()) {
    // A copy: a dying bug's drops and the hit's listeners may change the list.
    const std::vector<std::shared_ptr<Bug>> bugs(bugs_.begin(), bugs_.end());
    for (const std::shared_ptr<Bug>& bug : bugs) {
      if (!bug || !on_bug(*bug, point)) continue;
      float factor = 1.0f;
      const math::Point2<int> at = farm_clicks_rounded(bug->position());
      const int r = bug->click_radius();
      // Without a shown mark the whole click area counts as the spot, so a first hit can start a
      // combo. With a mark, a bug at (200, 200), radius 25 and offset (10, 5) gives a square from
      // (185, 180) to (209, 204).
      const bool in_spot =
          !bug->mark_shown() || in_rect(point, at.x() + bug->mark_offset().x() - r,
                                        at.y() + bug->mark_offset().y() - r, combo_spot_side,
                                        combo_spot_side);
      if (in_spot) {
        bug->show_target_mark();
        // Counted per bug, not per click: one click on two overlapping bugs raises the combo by
        // two.
        ++combo_count_;
        combo_timer_ = combo_time_;
        // The last entry reached wins, in the table's order.
        for (const Combo& combo : game_->combos()) {
          if (combo.hits <= combo_count_) factor = combo.damage;
        }
        game_->events().raise_combo(bug.get(), combo_count_, factor);
      } else {
        bug->hide_target_mark();
        factor = 1.0f;
        // A hit beside the spot still does plain damage, but the next combo starts from zero.
        combo_count_ = 0;
        combo_timer_ = combo_time_;
      }
      bug->hit(click_damage(*bug), factor);
      if (bug->is_dead()) {
        game_->events().raise_bug_killed(bug.get());
        game_->add_experience(bug->experience());
      }
      bug_hit = true;
      click.mark_hit();
    }
  }
  // The helper answers only a click that hit no bug.
  Helper* helper = this->helper();
  if (!bug_hit && helper && helper->click(point)) click.mark_hit();

  // Every one is tried; several may take the click.
  if (owl_->level() > 0 && owl_->hit_test(point) && owl_->on_click(point)) click.mark_hit();
  for (PowerUpObject* power_up : power_ups()) {
    // The checks run left to right, so on_click is reached only by an object with a level under
    // the mouse, and its result decides whether the click counts.
    if (power_up->level() > 0 && power_up->hit_test(point) && power_up->on_click(point))
      click.mark_hit();
  }

  // A click nothing else took waters the thirsty plant drawn there.
  if (!click.click_hit()) {
    if (Vegetation* plant = thirsty_plant_drawn_at(point); plant && plant->pour_from_storage(*game_))
      click.mark_hit();
  }

  click.end_click();
}

Vegetation* Farm::thirsty_plant_drawn_at(const math::Point2<int>& point) {
  if (!manual_work_enabled_ || !game_) return nullptr;
  // Holds the frontmost plant so far. Equal priorities go to the later ridge, matching the drawing
  // order.
  Vegetation* front = nullptr;
  for (const std::shared_ptr<Ridge>& ridge : ridges_) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (!plant) continue;
    // A ripe bloom there is picked, not watered.
    if (product_capacity() > 0 && plant->products() &&
        plant->products()->hit_test(point, plant->position()) != 0)
      return nullptr;
    // The field draws plants by their beds' rows, later ones over earlier.
    if (plant->is_drawn_at(point) && (!front || plant->draw_priority() >= front->draw_priority()))
      front = plant;
  }
  // Only the front plant's thirst counts, so a thirsty plant hidden behind a watered one is not
  // chosen.
  return front && front->is_thirsty() ? front : nullptr;
}

// The helper is called wherever the click falls; can_whistle decides whether it happens.
void Farm::on_context_press(const math::Point2<int>& point) {
  (void)point;
  Helper* helper = this->helper();
  if (helper && helper->can_whistle()) helper->whistle();
}

// Returns at the first match, unlike the click, which goes on through its tests. It also changes
// state: it moves flying products and may show the bug hint.
int Farm::cursor_kind_at(const math::Point2<int>& point) {
  if (manual_work_enabled_ && game_) {
    for (const std::shared_ptr<Ridge>& ridge : ridges_) {
      auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
      if (!plant) continue;
      const int kind = plant->cursor_kind_at(point, *ridge, game_->inventory_for(*plant));
      if (kind != 0) return kind;
    }
  }
  if (manual_work_enabled_) {
    for (FlyingProduct& flying : flying_products_) {
      flying.update_position();
      const std::shared_ptr<Product>& product = flying.product();
      if (product && pixel_distance(farm_clicks_rounded(flying.position()), point) <
                         product->radius_of(product->name()))
        return gather_cursor;
    }
  }
  for (const auto& [id, item] : quest_items_) {
    // The strict comparison mirrors the click, which skips an item at a distance equal to its
    // radius.
    if (item && pixel_distance(item->position(), point) < item->pick_radius()) return gather_cursor;
  }
  // No tutorial check here, so a prize shows the gather cursor before a click can take it.
  for (const auto& [id, prize] : prizes_) {
    if (prize && pixel_distance(prize->position(), point) < prize->pick_radius()) return gather_cursor;
  }
  if (manual_work_enabled_) {
    for (const std::shared_ptr<Bug>& bug : bugs_) {
      if (!bug || !on_bug(*bug, point)) continue;
      // The flag belongs to the farm, so the first bug under the mouse shows the hint and later
      // ones do not.
      if (!bug_hint_given_) {
        bug->show_hint();
        bug_hint_given_ = true;
      }
      return attack_cursor;
    }
  }
  // A helper that can neither be boosted nor is hungry gives no cursor, and the search goes on to
  // the objects after it.
  if (Helper* helper = this->helper(); helper && !helper->is_away() && helper->hit_by(point)) {
    if (helper->can_boost()) return select_helper_cursor;
    if (helper->is_hungry()) return helper_pour_cursor;
  }
  if (owl_->level() > 0 && owl_->hit_test(point)) return owl_->cursor_kind();
  for (PowerUpObject* power_up : power_ups()) {
    if (power_up->level() > 0 && power_up->hit_test(point)) return power_up->cursor_kind();
  }
  // Shares the plant search with the click, so both mean the same plant; without water in its
  // inventory the cursor stays plain.
  if (Vegetation* plant = thirsty_plant_drawn_at(point);
      plant && game_->inventory_for(*plant).count_of(Water()) > 0)
    return Vegetation::pour_cursor;
  return 0;
}

}  // namespace orvan::velmora
