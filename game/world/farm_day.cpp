// The farm's day: one tick of the field, the start and the end of a day,
// the game screen's controls while it shows the farm, and the flying
// effects of gathered products, poured water and won prizes.
#include <algorithm>
#include <cmath>

#include "game/economy/weather.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/helper.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/world/effects_object.h"
#include "game/world/farm.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

// Every farm queues its hints under the first location's key.
constexpr const char* hint_key = "farm_location_1";

// One host serves all farms. It is made on first use, with its hooks empty until set_host replaces
// the whole struct, so callers test each hook before calling it.
FarmHost& installed_host() {
  static FarmHost host;
  return host;
}

// The plant takes a pending new name; its inventory group re-sorts.
void rename_plant(Game* game, Vegetation& plant, const std::string& name, const char* sound) {
  tandel::play_named_sound(sound, false);
  plant.set_name(name);
  // Without a game the plant still gets its name and the sound plays; only the regrouping is left
  // out.
  if (!game) return;
  if (InventoryGroup* group = game->inventory_for(plant).find_group(plant.group())) group->regroup();
}

// The top middle of the installed level that holds the unit the count
// reaches: levels are used up in order until `rest_limit` is reached; past
// the last installed level the last one is taken.
math::Vector2<float> level_top(const LevelStorage& storage, int count, int rest_limit) {
  // With two levels of capacity 2 and a rest_limit of 0, a count of 1 leaves -1 and stays on level
  // 0. A count of 3 leaves 1, then -1, and reaches level 1. A count of 6 never gets down to 0 and
  // falls back to the last level.
  const int installed = std::min(storage.installed_count(), storage.level_count());
  if (installed <= 0) return {0.0f, 0.0f};
  int level = installed - 1;
  int rest = count;
  for (int i = 0; i < installed; ++i) {
    rest -= storage.level_capacity(i);
    if (rest <= rest_limit) {
      level = i;
      break;
    }
  }
  // Without indicators there is no width to halve, so the level's own position is used.
  const int half = storage.indicators().empty() ? 0 : storage.top_indicator_size().width() / 2;
  const math::Point2<int>& at = storage.level_position(level);
  return {static_cast<float>(at.x() + half), static_cast<float>(at.y())};
}

}  // namespace

void Farm::set_host(FarmHost host) { installed_host() = std::move(host); }

const FarmHost& Farm::host() { return installed_host(); }

// The host's hook wins over the session. The result may be null, so callers have to check it.
User* Farm::profile() {
  if (host().profile) return host().profile();
  GameSession* session = GameSession::instance();
  return session ? session->user().get() : nullptr;
}

// --- the tick ------------------------------------------------------------------------

void Farm::update(float dt) {
  // Runs first, so everything below sees this tick's time. It returns early once the day is over,
  // but controllers, helper, screen controls, well and hints still move on.
  update_field(dt);
  combo_timer_ -= dt;
  if (game_) game_->events().raise_update(dt);
  update_controllers(controllers_, dt);
  if (Helper* helper = this->helper()) helper->advance(dt);
  if (hud_) hud_->update(dt, time_left_);
  if (well_control_) well_control_->update(dt);
  // finish_day sets this mark, so the sound comes with the first tick after the day's end, and
  // only once.
  if (day_start_sound_pending_) {
    tandel::play_named_sound("data/sounds/day_start", false);
    day_start_sound_pending_ = false;
  }
  // helper() gives null without a game, so game_ needs no check of its own in this branch.
  if (Helper* helper = this->helper()) {
    if (helper_hint_delay_ > 0) {
      helper_hint_delay_ -= dt;
    } else if (game_->hint_queue().enqueue(hint_key, "helper")) {
      const math::Vector2<float>& at = helper->position();
      game_->hint_queue().set_hint_position(
          hint_key, "helper",
          math::Point2<int>(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))));
    }
  }
  User* user = Farm::profile();
  // The delay below runs only while these conditions hold, so it is counted from the first dropped
  // prize and not from the start of the day.
  if (game_ && prize_dropped_ && !(user && user->has_shown_hint("prize_tutorial"))) {
    if (prize_hint_delay_ > 0) {
      prize_hint_delay_ -= dt;
    } else if (game_->hint_queue().enqueue(hint_key, "prize") && !prizes_.empty()) {
      game_->hint_queue().set_hint_position(hint_key, "prize", prizes_.rbegin()->second->position());
      // Recorded with the user, which keeps the hint from coming again in later days.
      if (user) user->add_shown_hint("prize_tutorial");
    }
  }
  marks_.update_from_marks(dt);
}

// Moves the field's own objects while time is left. The time is taken off first, so the tick that
// reaches zero ends the day without moving anything.
void Farm::update_field(float dt) {
  time_left_ -= dt;
  if (time_left_ <= 0) {
    bug_time_k_ = 1.0f;
    // Clamped, so the screen controls are never given a negative time.
    time_left_ = 0;
    effects_.clear();
    return;
  }
  owl_->step(dt);
  for (PowerUpObject* power_up : power_ups()) power_up->step(dt);
  marks_.update_from_marks(dt);
  for (const std::shared_ptr<Ridge>& ridge : ridges_) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (!plant) continue;
    std::string name;
    // Pending names are applied before the plant advances, so this tick already runs under the new
    // name.
    if (plant->take_upgrade(name)) rename_plant(game_, *plant, name, "data/sounds/vegetation_upgrade");
    if (plant->take_degrade(name)) rename_plant(game_, *plant, name, "data/sounds/vegetation_degrade");
    plant->advance(dt);
    // Checked after advance(), so a plant that dies in this tick leaves its ridge in the same
    // tick.
    if (plant->is_dead()) ridge->clear_vegetation();
  }
  for (auto it = bugs_.begin(); it != bugs_.end();) {
    // Held while it ticks: a bug may take itself off the list.
    const std::shared_ptr<Bug> bug = *it;
    // A life of zero alone does not take a bug off: it goes on ticking until is_dead() holds as
    // well.
    if (!bug || bug->is_gone() || (bug->life() <= 0.0f && bug->is_dead())) {
      it = bugs_.erase(it);
    } else {
      bug->tick(dt);
      ++it;
    }
  }
  for (auto it = flying_products_.begin(); it != flying_products_.end();) {
    if (it->product() && it->product()->is_gathered()) {
      // The entry holds the grid id and the controller, so both are dealt with before it is
      // erased.
      way_map_.remove_object(it->grid_object());
      if (it->controller()) it->controller()->finish();
      it = flying_products_.erase(it);
    } else {
      ++it;
    }
  }
  // Last in the tick, so a bug added here gets its first tick in the next update.
  if (bug_arriver_) bug_arriver_->update(dt);
}

// --- the owl and the power-ups ---------------------------------------------------------

std::vector<PowerUpObject*> Farm::power_ups() const {
  // Callers use the pointers without a check, so all four objects must exist before a farm ticks
  // or loads its levels.
  return {altar_.get(), neptun_.get(), horn_.get(), clock_.get()};
}

void Farm::load_power_ups() {
  owl_->load_level();
  for (PowerUpObject* power_up : power_ups()) power_up->load_level();
}

// --- start and end of a day ---------------------------------------------------------------

void Farm::start_new_day() {
  combo_count_ = 0;
  // The day takes the present length before it grows. From 10 with a step of 1 and a longest day
  // of 12, successive days last 10, 11, 12 and 12.
  time_left_ = day_length_;
  // Grows up to the longest day; a field without day data keeps its length.
  day_length_ = std::max(day_length_, std::min(day_length_ + day_length_step_, max_day_length_));
  bugs_.clear();
  if (bug_arriver_) bug_arriver_->skip_group_wait();
  // The ids live only in this map, so the places must be freed before it is cleared, or they would
  // stay occupied for good.
  for (const auto& [id, item] : quest_items_) way_map_.remove_object(id);
  quest_items_.clear();
  for (const auto& [id, prize] : prizes_) way_map_.remove_object(id);
  prizes_.clear();
  for (const std::shared_ptr<Ridge>& ridge : ridges_) {
    const InventoryItemPtr& item = ridge->vegetation();
    if (!item) continue;
    // Used-up items go, whatever their type; of the rest, only vegetation is told about the new
    // day.
    if (item->is_used()) {
      ridge->clear_vegetation();
    } else if (auto* plant = dynamic_cast<Vegetation*>(item.get())) {
      plant->start_day();
    }
  }
  for (FlyingProduct& product : flying_products_) {
    way_map_.remove_object(product.grid_object());
    // The controller was created apart from this entry, so it is finished explicitly before the
    // list lets go of it.
    if (product.controller()) product.controller()->finish();
  }
  flying_products_.clear();
  if (well_control_) well_control_->start_new_day();
  water_storage_.update_fill();
  product_storage_.update_fill();
  // The field stands still between days: only this mark draws what went.
  if (hud_) hud_->redraw_field();
  // Only finish_day clears this mark, so starting a day again without finishing one keeps the
  // weather and makes no new choice.
  if (!weather_chosen_) {
    weather_chosen_ = true;
    weather_ = choose_day_weather(game_ ? game_->day() : 0);
    if (hud_) hud_->set_weather(weather_);
  }
}

// Closes the day in a fixed order: power-ups, inventory, announcement, next wave, story marks, and
// the save at the very end.
void Farm::finish_day() {
  bug_time_k_ = 1.0f;
  // This order differs from that of power_ups(), so the two lists cannot be swapped for each
  // other.
  const std::vector<PowerUpObject*> day_end_order = {horn_.get(), neptun_.get(), clock_.get(), altar_.get()};
  for (PowerUpObject* power_up : day_end_order)
    if (power_up->level() > 0) power_up->finish_day();
  inventory_.day_end();
  water_storage_.update_fill();
  product_storage_.update_fill();
  weather_chosen_ = false;
  day_start_sound_pending_ = true;
  if (game_) game_->events().raise_farm_day_finished();
  // Moves the arriver on to the coming day's wave, so a wave is chosen here and not in
  // start_new_day.
  if (bug_arriver_) bug_arriver_->next_wave();
  if (game_) {
    if (!game_->has_mark("end_day3") && game_->current_location() == "location_5") {
      // One step of the story chain per day, once the quest is finished.
      if (game_->has_mark("end_day2")) game_->set_mark("end_day3");
      // The steps are tested from the last to the first, so a mark set here cannot trigger the
      // next one on the same day. With "end_day1" present, this day sets "end_day2" and "end_day3"
      // has to wait for another.
      if (game_->has_mark("end_day1") && !game_->has_mark("end_day2")) game_->set_mark("end_day2");
      if (!game_->has_mark("end_day1") && game_->has_mark("finish_quest")) game_->set_mark("end_day1");
    }
  }
  ++days_finished_;
  // Saving comes after all changes above, so the save holds the new wave, marks and day count. A
  // host's hook replaces the session's save.
  if (host().autosave) {
    host().autosave();
  } else if (GameSession* session = GameSession::instance()) {
    session->autosave();
  }
}

// --- screen controls ------------------------------------------------------------------------

void Farm::create_screen_controls(tandel::Control& parent) {
  // The old controls are released before new ones are made, and stay released if the host makes
  // none.
  hud_.reset();
  if (host().make_hud) hud_ = host().make_hud(*this, parent);
  if (!hud_) return;
  for (const std::shared_ptr<Ridge>& ridge : ridges_) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    // Fresh controls know nothing of plants that became thirsty earlier, so their hints are shown
    // again here.
    if (plant && plant->is_thirsty()) hud_->show_thirst_hint(*plant);
  }
}

void Farm::destroy_screen_controls() { hud_.reset(); }

// Without a maker, or when the maker returns null, the present well and its level stay as they
// were.
void Farm::install_well(const std::string& pail, int delay, int fill_time, int water_capacity,
                        int pail_height) {
  if (!host().make_installed_well) return;
  std::shared_ptr<FarmWell> well =
      host().make_installed_well(*this, pail, delay, fill_time, water_capacity, pail_height);
  if (!well) return;
  well_control_ = std::move(well);
  // Counts successful installations only.
  ++well_level_;
}

bool Farm::menu_requested() const { return hud_ && hud_->menu_requested(); }

void Farm::clear_menu_request() {
  if (hud_) hud_->clear_menu_request();
}

// --- flying effects ------------------------------------------------------------------------

namespace {

// Without the host's hook the effects are off, and no show method adds any.
bool effects_shown() {
  const FarmHost& host = Farm::host();
  return host.is_3d_mode && host.is_3d_mode();
}

std::shared_ptr<EffectsObject> make_effect(const char* kind, const std::string& particles,
                                           const math::Vector2<float>& from,
                                           const math::Vector2<float>& to) {
  auto effect = std::make_shared<EffectsObject>(kind);
  if (!particles.empty()) effect->spawn_particles(particles);
  effect->set_path(from, to);
  return effect;
}

}  // namespace

// The flight ends at the box that holds the newest product, so the count must already include it.
void Farm::show_product_effect(const math::Vector2<float>& from, const std::string& product) {
  if (!effects_shown()) return;
  effects_.push_back(make_effect("product", product, from, level_top(product_storage_, products_in_box(), 0)));
}

void Farm::show_water_effect(const math::Vector2<float>& to) {
  if (!effects_shown()) return;
  const int count = inventory_.count_of(Water());
  // A limit of 1 shifts the choice by one unit: with 3 units and levels of 2, the rest after level
  // 0 is 1, so the flight starts at level 0.
  effects_.push_back(make_effect("water", "", level_top(water_storage_, count, 1), to));
}

void Farm::show_water_effect_2(const math::Vector2<float>& from) {
  if (!effects_shown()) return;
  const int count = inventory_.count_of(Water());
  // A limit of 0 puts the same 3 units on level 1, where the third one lies.
  effects_.push_back(make_effect("water", "", from, level_top(water_storage_, count, 0)));
}

void Farm::show_prize_effect(const math::Vector2<float>& from, const std::string& prize) {
  // The target is a position on the screen controls, so without them there is no effect.
  if (!effects_shown() || !hud_) return;
  effects_.push_back(make_effect("prizes", prize, from, hud_->stats_position()));
}

void Farm::show_prize_effect_2(const math::Vector2<float>& from, const std::string& prize) {
  if (!effects_shown() || !hud_) return;
  effects_.push_back(make_effect("prizes", prize, from, hud_->prize_counter_middle()));
}

}  // namespace orvan::velmora
