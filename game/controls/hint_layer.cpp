/*
 * Turns a farm's events into what the player sees over the field: floating texts, health and
 * hunger bars, and marks at the beds. Some handlers also pay the experience, money or water that
 * goes with the event. They file records under raw object pointers; on_update ages those records
 * and drops bars whose creature, plant or helper has gone, and draw paints what remains. Gathering
 * and pouring share one scheme: an event opens a one-second window, acting inside it pays a
 * multiple and lengthens a streak, and an expired window resets the streak. HintLayer is a thin
 * control that owns the Impl, hands it out as the event listener and gives views of its state.
 */
#include "game/controls/hint_layer.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <sstream>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "game/controls/arrival_map.h"
#include "game/controls/field_marks.h"
#include "game/controls/stats_panel.h"
#include "game/objects/bug.h"
#include "game/objects/dropped_item.h"
#include "game/objects/helper.h"
#include "game/objects/owl.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/heart_progress.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "libs/core/interval_timer.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/string_spot.h"

namespace orvan::velmora {

namespace {

// The first three go with the multipliers 4, 3 and 2 in fast_kind; fast_color also marks the
// economic pour, and best_color the combo text.
const Quib::Color best_color(232, 102, 102, 255);
const Quib::Color good_color(210, 165, 55, 255);
const Quib::Color fast_color(121, 215, 129, 255);
// Also the colour of plants lost to being eaten, bitten or robbed.
const Quib::Color no_room_color(255, 55, 59, 255);
// Shared by the no-water warnings and by the marks for drying, dried and wilted plants.
const Quib::Color no_water_color(155, 55, 255, 255);
const Quib::Color quest_done_color(55, 255, 59, 255);
const Quib::Color quest_counting_color(255, 55, 59, 255);
const Quib::Color plain_color(255, 255, 255, 255);

constexpr const char* plain_font_id = "root/float_points/font";
constexpr const char* bonus_font_id = "root/bonus_events_white/font";
// warning_due needs more than this, so the same warning comes again after 3000 ms at the earliest.
constexpr std::uint64_t warning_interval_ms = 2999;
// The least half size of a creature's square kept in view.
constexpr int creature_reach = 16;
constexpr int creature_step = 4;
// How far round the beds a plate may stand.
constexpr int ground_margin = 40;

tandel::Skin* skin() { return tandel::Skin::instance(); }

// Without a skin the path itself is shown, widened character by character, which works because the
// paths are plain ASCII.
std::wstring skin_text(const std::string& path) {
  tandel::Skin* s = skin();
  return s != nullptr ? s->text(path) : std::wstring(path.begin(), path.end());
}

// A plant as it stands in its bed. The first stage's own name says what
// was bought (seeds, a bulb, a cutting); planted, it stands as its kind.
std::wstring standing_plant_name(const std::string& name) {
  // Only a name ending in exactly "_0" is shortened: "tulip_0" looks up "@tulip" and falls back to
  // "@tulip_0" when the skin has no such text, while "tulip_2" goes straight to its own entry.
  const std::size_t stage = name.rfind('_');
  if (stage != std::string::npos && name.compare(stage, std::string::npos, "_0") == 0) {
    const std::string kind = "root/item_names/@" + name.substr(0, stage);
    if (tandel::Skin* s = skin(); s != nullptr && s->text_exists(kind)) return s->text(kind);
  }
  return skin_text("root/item_names/@" + name);
}

// A plant's kind, as short words name it: "Tulip" at every stage of a tulip.
std::wstring plant_kind_name(const std::string& name) {
  const std::size_t stage = name.rfind('_');
  // With no underscore, stage is npos and substr gives the whole name; the npos test below then
  // sends such a name to standing_plant_name.
  const std::string kind = "root/item_names/@" + name.substr(0, stage);
  if (tandel::Skin* s = skin(); stage != std::string::npos && s != nullptr && s->text_exists(kind))
    return s->text(kind);
  return standing_plant_name(name);
}

// Gives an empty string without a skin, which show_centred takes as nothing to show.
std::wstring formatted(const std::string& path, const tandel::TextReplacements& values) {
  tandel::Skin* s = skin();
  return s != nullptr ? s->formatted_text(path, values) : std::wstring();
}

math::Point2<int> skin_offset(const std::string& path) {
  tandel::Skin* s = skin();
  return s != nullptr ? s->offset(path) : math::Point2<int>(0, 0);
}

Quib::Font* find_font(const char* id) {
  tandel::Skin* s = skin();
  return s != nullptr ? s->find_font(id) : nullptr;
}

int text_width(Quib::Font* font, const std::wstring& text) {
  return font != nullptr ? font->StringWidth(text) : 0;
}

int font_height(Quib::Font* font) { return font != nullptr ? font->GetHeight() : 0; }

// lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, where a plain cast
// would cut both towards zero.
math::Point2<int> rounded(const math::Vector2<float>& p) {
  return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

math::Vector2<float> as_vector(const math::Point2<int>& p) {
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

// Plant texts and bars are placed by the bed, and by the plant's own position only when it has no
// bed.
math::Point2<int> ridge_position(const Vegetation& plant) {
  return plant.ridge() != nullptr ? plant.ridge()->position() : plant.position();
}

std::wstring plus(int amount) { return L"+" + std::to_wstring(amount); }

// The stream's default form of a float: 1.5, 2, 0.75.
std::wstring float_text(float value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

// A colour bound to an editable property: changes apply at once.
struct BoundColor {
  // The updater below writes through a pointer to this member, so a BoundColor must stay where it
  // was built: in a copy, later edits would still go to the first object's colour.
  Quib::Color color;
  std::shared_ptr<tandel::TandelPropertyHolder> holder;

  BoundColor(const std::string& group, const Quib::Color& fallback) : color(fallback) {
    // Kept as a member so that the property binding lives as long as the colour it updates.
    holder = std::make_shared<tandel::TandelPropertyHolder>(group, true);
    Quib::Color* target = &color;
    color = holder->value_color("float_string_color", fallback,
                                properties::make_property_value_updater<Quib::Color>(
                                    [target](Quib::Color c) { *target = c; }));
    (void)holder->value_int("value", 0);
  }
};

}  // namespace

// Health bar over a creature, renewed by each hit. It stays for one second of hold, then fades at
// 2 per second, so it is gone about 1.5 seconds after the last hit.
struct CreatureBar {
  math::Point2<int> position;
  float health = 0, health_before = 0, max_health = 0;
  // Set between ticks: draw skips a dead bar at once, and the next on_update erases it.
  bool dead = false;
  float hold = 1.0f, fade = 1.0f;
  std::shared_ptr<HeartProgress> indicator;
};

// The same timing as a creature's bar, but it stays at the bed and is not moved on each tick.
struct PlantBar {
  math::Point2<int> position;
  float health = 0, health_before = 0, max_health = 0;
  float hold = 1.0f, fade = 1.0f;
  std::shared_ptr<HeartProgress> indicator;
};

// Has no hold time: it stays and follows the current level until a handler sets fading, then goes
// in half a second.
struct HungerBar {
  math::Point2<int> position;
  float value = 0, max = 0;
  float fade = 1.0f;
  bool fading = false;
  std::shared_ptr<HeartProgress> indicator;
};

// Lives one second and climbs about 50 pixels in that time.
struct FloatingText {
  std::shared_ptr<tandel::StringSpot> spot;
  Quib::Color color;
  float life = 1.0f;
  // The part of the climb not yet made, since a spot moves by whole pixels.
  float rise = 0;
};

// Holds all the state of the layer. Its maps are keyed by raw pointers that it does not own, so a
// key may be dereferenced only after the farm or game has been found to still hold that object.
class HintLayer::Impl : public GameEventsListener {
 public:
  Impl(tandel::Control& layer, Farm* farm, const math::Dimensions2<int>& field)
      : layer_(layer),
        farm_(farm),
        marks_([&layer](const Quib::Rect& area) { layer.mark_dirty_area(area); }, marks_bounds(field),
               [this](math::Point2<int> bed) {
                 // Asked afresh through this callback, so the answer has the plants and creatures
                 // of the moment and the last balloons given to keep_plates_off.
                 FieldMarks::Ground ground = ground_at(bed);
                 ground.kept.insert(ground.kept.end(), balloons_.begin(), balloons_.end());
                 return ground;
               }),
        exp_color_("root/dropped_items/exp", Quib::Color(190, 190, 190, 255)),
        gold_color_("root/dropped_items/gold", Quib::Color(200, 200, 0, 255)),
        water_color_("root/dropped_items/water", Quib::Color(100, 100, 255, 255)) {
    // Both intervals run from construction, so a warning raised in the first 2999 ms is held back
    // like one that follows another too closely.
    no_water_timer_.start();
    no_room_timer_.start();
  }

  Game* game() const { return farm_ != nullptr ? farm_->game() : nullptr; }

  // The field above the stats panel: a mark never covers its counts.
  static Quib::Rect marks_bounds(const math::Dimensions2<int>& field) {
    // With a field 600 high and the panel's position at y 520, marks get the area from 0 to 520;
    // without a skin or that value they get the full height.
    int bottom = field.height();
    if (tandel::Skin* s = skin();
        s != nullptr && s->value_exist(ItemStatControl::skin_path, "position"))
      bottom = std::min(bottom, s->position(ItemStatControl::skin_path).y());
    return Quib::Rect(0, 0, field.width(), bottom);
  }

  // What stands on the bed at `bed`, and what a plate there must leave in
  // view: every other bed's plant and every creature.
  FieldMarks::Ground ground_at(math::Point2<int> bed) const {
    // Without a farm the result stays empty.
    FieldMarks::Ground ground;
    if (farm_ == nullptr) return ground;
    for (const std::shared_ptr<Ridge>& ridge : farm_->ridges()) {
      // A bed may be empty or hold something that is not a Vegetation; both give null here and are
      // passed over.
      auto* plant = ridge ? dynamic_cast<Vegetation*>(ridge->vegetation().get()) : nullptr;
      if (plant == nullptr) continue;
      // What the player sees of it, not its picture's see-through frame.
      const Quib::Rect rect = plant->shown_area();
      if (rect.IsEmpty()) continue;
      // The plant on the asked bed is kept apart from the others, so a plate can be told from what
      // it must not cover.
      if (ridge->position() == bed)
        ground.own = rect;
      else
        ground.kept.push_back(rect);
    }
    // The ground of every bed, bought or for sale, and a margin round it.
    for (const auto* beds : {&farm_->ridges(), &farm_->uninstalled_ridges()})
      for (const std::shared_ptr<Ridge>& ridge : *beds)
        if (ridge) {
          const math::Point2<int> corner = ridge->top_left();
          // A bed of 80 by 60 with its corner at (100, 200) gives the area (60, 160, 160, 140): 40
          // more on each side.
          const Quib::Rect bed(corner.x() - ground_margin, corner.y() - ground_margin,
                               ridge->dimensions().width() + 2 * ground_margin,
                               ridge->dimensions().height() + 2 * ground_margin);
          // The first bed is taken as it is, because a union with the empty starting rectangle
          // could stretch the region to the origin.
          ground.region = ground.region.IsEmpty() ? bed : ground.region.Union(bed);
        }
    for (const std::shared_ptr<Bug>& bug : farm_->bugs()) {
      if (!bug) continue;
      // Plates are placed before the creatures step: a step's slack round each.
      const int r = std::max(bug->click_radius(), creature_reach) + creature_step;
      // The square is centred on the creature: a click radius of 10 gives r = 16 + 4 = 20 and a 40
      // by 40 square, a radius of 30 gives one of 68 by 68.
      const math::Point2<int> at = rounded(bug->position());
      ground.walking.emplace_back(at.x() - r, at.y() - r, 2 * r, 2 * r);
    }
    return ground;
  }

  // --- texts ---------------------------------------------------------------------
  static void keep_on_screen(tandel::StringSpot& spot) {
    // Moves the text sideways only. A text 150 wide at x 700 would end at 850, so it goes to 650;
    // one 200 wide at x 100 goes to 150.
    math::Point2<int> at = spot.position();
    const int width = spot.dimensions().width();
    if (at.x() + width > 799)
      at = {800 - width, at.y()};
    else if (at.x() <= 150)
      at = {150, at.y()};
    spot.set_position(at);
  }

  // Every floating text is made here. With centred, `at` is the middle of the text, otherwise its
  // top left corner. The returned reference is to a spot owned by texts_, so use it at once and do
  // not keep it: on_update and on_day_end drop entries.
  tandel::StringSpot& show_text(const std::wstring& text, const Quib::Color& color,
                                const char* font_id, math::Point2<int> at, bool centred,
                                bool clamp) {
    auto spot = std::make_shared<tandel::StringSpot>();
    if (Quib::Font* font = find_font(font_id)) spot->set_font(font);
    spot->set_color(color);
    spot->set_text(text);
    // The size depends on font and text, so it is read after both are set; centring and clamping
    // then rely on it.
    const math::Dimensions2<int> size = spot->text_size();
    spot->set_dimensions(size);
    // A text of 120 by 20 centred on (400, 300) gets its corner at (340, 290).
    if (centred) at = {at.x() - size.width() / 2, at.y() - size.height() / 2};
    spot->set_position(at);
    if (clamp) keep_on_screen(*spot);
    texts_.push_back({spot, color, 1.0f, 0.0f});
    return *spot;
  }

  void show_centred(const std::wstring& text, const Quib::Color& color, const char* font_id,
                    const math::Point2<int>& centre) {
    // Callers lean on this: a missing skin text or a pickup that added nothing arrives as an empty
    // string and leaves no entry.
    if (text.empty()) return;
    show_text(text, color, font_id, centre, true, true);
  }

  void add_experience(int amount) {
    if (Game* g = game()) g->add_experience(amount);
  }

  // Shows two lines at the bed, the label above and "+amount" below, and also pays the amount. A
  // caller must not call add_experience for the same sum.
  void show_bonus(Vegetation& plant, const std::wstring& label, const Quib::Color& color,
                  int amount) {
    Quib::Font* font = find_font(bonus_font_id);
    const math::Point2<int> ridge = ridge_position(plant);
    const math::Point2<int> offset = skin_offset("root/hint_layer/pour_offset");
    // The label is centred by hand instead of through show_text, because its lower edge, not its
    // middle, is to sit at the bed's y plus the skin's offset.
    show_text(label, color, bonus_font_id,
              {ridge.x() - text_width(font, label) / 2 + offset.x(),
               ridge.y() - font_height(font) + offset.y()},
              false, true);
    const std::wstring gained = plus(amount);
    // Not clamped to the screen, so the number stays centred on the bed even when the label above
    // it has been pushed sideways.
    show_text(gained, color, bonus_font_id,
              {ridge.x() - text_width(font, gained) / 2, ridge.y() - 10}, false, false);
    add_experience(amount);
  }

  // Multiplier, label key and colour of a fast action `left` seconds before
  // its window closed.
  struct FastKind {
    int multiplier;
    std::string key;
    Quib::Color color;
  };
  // The windows open at 1.0, so `left` of 0.6 means the player took 0.4 seconds and earns 4 times.
  // The bounds are strict: exactly 0.5 gives 3 and exactly 0.25 gives 2.
  static FastKind fast_kind(float left, const std::string& action) {
    if (left > 0.5f) return {4, "fast_" + action + "_best", best_color};
    if (left > 0.25f) return {3, "fast_" + action + "_good", good_color};
    return {2, "fast_" + action, fast_color};
  }

  // A streak of 1 adds no number; the callers raise the streak after making the label, so the next
  // fast action reads " x2".
  static std::wstring streak_label(const std::string& key, int streak) {
    std::wstring label = skin_text("root/bonus_events/@" + key);
    if (streak > 1) label += L" x" + std::to_wstring(streak);
    return label;
  }

  // --- indicators ------------------------------------------------------------------
  void update_vegetation_hunger(Vegetation* plant) {
    const math::Point2<int> at = ridge_position(*plant);
    auto found = plant_hunger_.find(plant);
    if (found == plant_hunger_.end()) {
      HungerBar bar;
      bar.indicator = std::make_shared<HeartProgress>("root/progresses/vegetation_hunger");
      bar.position = at;
      bar.value = plant->water_left();
      bar.max = plant->water_full();
      bar.indicator->set_position(at);
      // In these indicators the value is the full amount and the extra value is the current one;
      // the health bars are filled the same way.
      bar.indicator->set_value(bar.max);
      bar.indicator->set_extra_value(bar.value);
      plant_hunger_.emplace(plant, bar);
      return;
    }
    show_hunger(found->second, at, plant->water_left(), plant->water_full());
  }

  // Shows a hunger bar afresh: fully visible, not fading, at `at`.
  static void show_hunger(HungerBar& bar, const math::Point2<int>& at, float value, float max) {
    bar.position = at;
    bar.value = value;
    bar.max = max;
    bar.fade = 1.0f;
    bar.fading = false;
    bar.indicator->set_position(at);
    bar.indicator->set_value(bar.max);
    bar.indicator->set_alpha(1.0f);
    bar.indicator->set_extra_value(bar.value);
  }

  // Unlike the plant version, a new record goes through show_hunger too, so one path sets
  // position, amounts and alpha.
  void update_helper_hunger(Helper* helper) {
    const math::Point2<int> at = rounded(helper->position());
    auto found = helper_hunger_.find(helper);
    if (found == helper_hunger_.end()) {
      HungerBar bar;
      bar.indicator = std::make_shared<HeartProgress>("root/progresses/helper_hunger");
      found = helper_hunger_.emplace(helper, bar).first;
    }
    show_hunger(found->second, at, helper->hunger(), helper->hunger_period());
  }

  // The game's helper now; records of another one are never looked at.
  bool helper_alive(const Helper* helper) const {
    Game* g = game();
    return g != nullptr && g->helper().get() == helper;
  }

  // The farm's live creatures and planted plants: records of others are
  // never dereferenced (their objects may be gone).
  bool bug_alive(const Bug* bug) const {
    if (farm_ == nullptr) return false;
    for (const std::shared_ptr<Bug>& b : farm_->bugs())
      if (b.get() == bug) return true;
    return false;
  }
  bool plant_alive(const Vegetation* plant) const {
    if (farm_ == nullptr) return false;
    for (const std::shared_ptr<Ridge>& ridge : farm_->ridges())
      if (ridge && ridge->vegetation().get() == plant) return true;
    return false;
  }

  // --- events ----------------------------------------------------------------------
  void on_update(float dt) override {
    // Erasing while walking the map: each branch either takes the iterator that erase returns or
    // steps on, never both.
    for (auto it = creature_bars_.begin(); it != creature_bars_.end();) {
      CreatureBar& bar = it->second;
      // A creature gone from the field is never looked at again; its record
      // goes now, not at a redraw that a still screen may never make.
      if (!bar.dead && !bug_alive(it->first)) bar.dead = true;
      if (bar.dead) {
        it = creature_bars_.erase(it);
        continue;
      }
      // Reached only for a creature the farm still holds, as the test above sends all the others
      // to the erase; moving this line up would read through a stale pointer.
      bar.position = rounded(it->first->position());
      bar.indicator->set_position(bar.position);
      if (hold_then_fade(bar, dt)) {
        it = creature_bars_.erase(it);
        continue;
      }
      ++it;
    }
    for (auto it = plant_bars_.begin(); it != plant_bars_.end();) {
      // The order of the two tests matters: is_dead reads the plant, which is allowed only once
      // plant_alive has found it on a bed.
      if (!plant_alive(it->first) || it->first->is_dead()) {
        it = plant_bars_.erase(it);
        continue;
      }
      PlantBar& bar = it->second;
      if (hold_then_fade(bar, dt)) {
        it = plant_bars_.erase(it);
        continue;
      }
      ++it;
    }
    for (auto it = plant_hunger_.begin(); it != plant_hunger_.end();) {
      if (!plant_alive(it->first) || it->first->is_dead()) {
        it = plant_hunger_.erase(it);
        continue;
      }
      HungerBar& bar = it->second;
      if (!bar.fading) {
        // Keeps the level of the last tick, which on_vegetation_watered later reads as the level
        // before the pour. A fading bar is no longer updated.
        bar.value = it->first->water_left();
        bar.indicator->set_extra_value(bar.value);
      } else if (fade_step(bar, dt)) {
        it = plant_hunger_.erase(it);
        continue;
      }
      ++it;
    }
    for (auto it = helper_hunger_.begin(); it != helper_hunger_.end();) {
      HungerBar& bar = it->second;
      if (!helper_alive(it->first)) {
        it = helper_hunger_.erase(it);
        continue;
      }
      if (bar.fading) {
        if (fade_step(bar, dt)) {
          it = helper_hunger_.erase(it);
          continue;
        }
      } else {
        // The helper moves, so its bar follows it until it starts to fade; then it fades where it
        // stands.
        bar.value = it->first->hunger();
        bar.position = rounded(it->first->position());
        bar.indicator->set_position(bar.position);
        bar.indicator->set_extra_value(bar.value);
      }
      ++it;
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
      it->rise += dt * 50;
      // With dt 0.05 the climb grows by 2.5: the text goes up 2 pixels and 0.5 is carried to the
      // next tick, so the speed does not depend on the frame rate.
      while (it->rise > 1) {
        const math::Point2<int> at = it->spot->position();
        it->spot->set_position({at.x(), at.y() - 1});
        it->rise -= 1;
      }
      it->life -= dt;
      if (it->life <= 0)
        it = texts_.erase(it);
      else
        ++it;
    }
    marks_.update(dt);
    // Polled on each tick instead of driven by an event, so a warning also goes when its bed is
    // emptied by any route.
    update_drying_warnings();
    expire(gather_windows_, gather_streak_, dt);
    expire(pour_windows_, pour_streak_, dt);
    update_gift(dt);
  }

  // One tick of a bar's fading; true once it has faded out.
  template <class Bar>
  static bool fade_step(Bar& bar, float dt) {
    bar.fade -= 2 * dt;
    bar.indicator->set_alpha(bar.fade);
    return bar.fade <= 0;
  }

  // A bar stays for its hold time, then fades; true once it has faded out.
  template <class Bar>
  static bool hold_then_fade(Bar& bar, float dt) {
    // The tick that uses up the hold does not fade yet; what dt has left over is dropped.
    if (bar.hold > 0) {
      bar.hold -= dt;
      return false;
    }
    return fade_step(bar, dt);
  }

  template <class Key>
  static void expire(ArrivalMap<Key, float>& windows, int& streak, float dt) {
    for (auto it = windows.begin(); it != windows.end();) {
      it->second -= dt;
      if (it->second <= 0) {
        it = windows.erase(it);
        streak = 1;
      } else {
        ++it;
      }
    }
  }

  // Pours the gift set up by start_gift into the storage bit by bit. A unit that finds the storage
  // full is dropped and still counted off, so the gift always comes to an end.
  void update_gift(float dt) {
    if (gift_pending_ <= 0) return;
    // With 10 units the rate is 20 per second: a tick of 0.1 seconds gives 2 units, and the whole
    // gift takes half a second.
    gift_accumulator_ += dt * gift_rate_;
    while (gift_accumulator_ >= 1 && gift_pending_ > 0) {
      gift_accumulator_ -= 1;
      --gift_pending_;
      if (gift_farm_ != nullptr && gift_farm_->game() != nullptr) {
        Game& g = *gift_farm_->game();
        auto water = std::make_shared<Water>();
        // Asked for each unit, since the one added just before may have filled the storage.
        if (!water->is_full(g)) {
          g.add_item(water);
          gift_farm_->water_storage().update_fill();
        }
      }
    }
    // The farm pointer is kept only while units are pending.
    if (gift_pending_ <= 0) gift_farm_ = nullptr;
  }

  void on_bug_hit(Bug* bug, float damage) override {
    if (bug == nullptr) return;
    auto found = creature_bars_.find(bug);
    if (found == creature_bars_.end()) {
      tandel::TandelPropertyHolder group("root/progresses", false);
      // The skin sets from which max_life a creature gets the strong bar, 10 if it says nothing:
      // then 10 is strong and 9 is not. The choice is made once, when the bar is created.
      const int strong = group.value_int("strong_heart", 10);
      CreatureBar bar;
      bar.indicator = std::make_shared<HeartProgress>(bug->max_life() >= static_cast<float>(strong)
                                                          ? "root/progresses/attack_bug_strong"
                                                          : "root/progresses/attack_bug");
      bar.position = rounded(bug->position());
      bar.health = bug->life();
      bar.health_before = bug->life() + damage;
      bar.max_health = bug->max_life();
      bar.indicator->set_position(bar.position);
      bar.indicator->set_value(bar.max_health);
      bar.indicator->set_extra_value(bar.health);
      creature_bars_.emplace(bug, bar);
      return;
    }
    CreatureBar& bar = found->second;
    // A further hit starts the hold again and undoes a fade in progress, so the bar stays for as
    // long as hits keep coming.
    bar.hold = 1.0f;
    bar.fade = 1.0f;
    bar.position = rounded(bug->position());
    bar.health = bug->life();
    bar.health_before = bug->life() + damage;
    bar.max_health = bug->max_life();
    // A record marked dead may still wait for the next tick; a hit before then puts it back in
    // use, and on_update checks the creature again.
    bar.dead = false;
    bar.indicator->set_alpha(1.0f);
    bar.indicator->set_position(bar.position);
    bar.indicator->set_extra_value(bar.health);
  }

  void on_bug_killed(Bug* bug) override {
    if (bug == nullptr) return;
    if (farm_ != nullptr && game() != nullptr) {
      bool planted = false;
      // One coin is paid for a kill only when no bed holds anything; a single planted bed is
      // enough to stop it.
      for (const std::shared_ptr<Ridge>& ridge : farm_->ridges())
        planted = planted || (ridge && ridge->vegetation());
      if (!planted) game()->add_money(1);
    }
    bug->stop_attack_sound();
    if (auto found = creature_bars_.find(bug); found != creature_bars_.end())
      found->second.dead = true;
    // Only shows the number; unlike the gathering and pouring handlers, this one does not add the
    // experience itself.
    show_centred(plus(bug->experience()), plain_color, plain_font_id, rounded(bug->position()));
  }

  void on_product_appeared(Vegetation*, Product* product) override {
    // Opens the window in which gathering counts as fast; a second event for the same product sets
    // it back to a full second.
    if (product != nullptr) gather_windows_[product] = 1.0f;
  }

  // Takes one of three ways: picked by the helper with no pay, inside the window with a multiple
  // and a streak, or after it with the plain experience. The product effect is shown in all three.
  void on_product_gathered(Vegetation*, Product* product) override {
    if (product == nullptr) return;
    const math::Point2<int> at = product->position();
    auto window = gather_windows_.find(product);
    if (Game* g = game(); g != nullptr && !g->events().gathering_earns_experience()) {
      // Picked off the ground by the helper: it flies home and earns nothing.
      if (window != gather_windows_.end()) gather_windows_.erase(window);
      if (farm_ != nullptr) farm_->show_product_effect(as_vector(at), product->name());
      return;
    }
    if (window != gather_windows_.end()) {
      if (Game* g = game()) g->events().raise_fast_gather();
      // Copied before the erase, which ends the iterator's life.
      const float left = window->second;
      gather_windows_.erase(product);
      const FastKind kind = fast_kind(left, "gather");
      const std::wstring label = streak_label(kind.key, gather_streak_);
      Quib::Font* font = find_font(bonus_font_id);
      show_text(label, kind.color, bonus_font_id,
                {at.x() - text_width(font, label) / 2, at.y() - font_height(font)}, false, true);
      ++gather_streak_;
      // A product worth 5 gathered with 0.6 seconds left pays 5 * 4 = 20.
      const int amount = product->exp() * kind.multiplier;
      const std::wstring gained = plus(amount);
      const math::Point2<int> offset = skin_offset("root/hint_layer/gather_offset");
      show_text(gained, kind.color, bonus_font_id,
                {at.x() - text_width(font, gained) / 2 + offset.x(), at.y() - 10 + offset.y()},
                false, false);
      if (farm_ != nullptr) farm_->show_product_effect(as_vector(at), product->name());
      add_experience(amount);
      return;
    }
    show_centred(plus(product->exp()), plain_color, plain_font_id, at);
    add_experience(product->exp());
    if (farm_ != nullptr) farm_->show_product_effect(as_vector(at), product->name());
  }

  void on_quest_item_gathered(QuestItem* item, Game* g) override {
    if (item == nullptr || g == nullptr) return;
    const std::string name = item->name();
    if (!g->is_bug_item_enabled(name)) return;
    const int total = g->bug_item_total(name);
    // One less than the game reports, so that the item just gathered is counted. With a total of 5
    // and 3 reported left, this makes 2 left and shows 3 as current; the last item gives 5 and the
    // done colour.
    const int left = g->bug_item_left(name) - 1;
    const int current = total - left;
    tandel::TextReplacements values;
    values.set_number(L"%total%", total);
    values.set_number(L"%left%", left);
    values.set_number(L"%current%", current);
    show_centred(formatted("root/events/@gather_quest_item", values),
                 current == total ? quest_done_color : quest_counting_color, bonus_font_id,
                 item->position());
  }

  void on_dropped_item_picked(DroppedItem* item, Game* g) override {
    if (item == nullptr || g == nullptr) return;
    const std::string name = item->name();
    const int amount = item->value();
    const math::Vector2<float> at = as_vector(item->position());
    std::shared_ptr<Farm> farm = g->current_farm();
    tandel::TextReplacements values;
    values.set_number(L"%value%", amount);
    std::wstring text;
    Quib::Color color;
    // The kind is found by a part of the name, tried in the order exp, gold, water. An item
    // matching none of them shows nothing and pays nothing.
    if (name.find("exp") != std::string::npos) {
      color = exp_color_.color;
      text = formatted("root/events/@dropped_item_exp", values);
      if (farm) farm->show_prize_effect_2(at, name);
      g->add_experience(amount);
    } else if (name.find("gold") != std::string::npos) {
      color = gold_color_.color;
      // Only the wording differs at "location_5"; the amount goes to money there as well.
      text = formatted(g->current_location() == "location_5" ? "root/events/@dropped_item_crystal"
                                                             : "root/events/@dropped_item_gold",
                       values);
      if (farm) farm->show_prize_effect(at, name);
      g->add_money(amount);
    } else if (name.find("water") != std::string::npos) {
      color = water_color_.color;
      int added = 0;
      for (int i = 0; i < amount; ++i) {
        auto water = std::make_shared<Water>();
        // Stops at the first unit that does not fit. If not even one did, text stays empty and
        // show_centred shows nothing.
        if (water->is_full(*g)) break;
        g->add_item(water);
        ++added;
      }
      if (added > 0) {
        text = formatted("root/events/@dropped_item_water", values);
        if (farm) farm->show_water_effect_2(at);
      }
      if (farm) farm->water_storage().update_fill();
    } else {
      return;
    }
    show_centred(text, color, bonus_font_id, item->position());
  }

  // Works as on_bug_hit does for creatures: the first attack makes a bar at the bed, later ones
  // refresh it and start its hold again.
  void on_vegetation_attacked(Vegetation* plant, float damage) override {
    if (plant == nullptr) return;
    const math::Point2<int> at = ridge_position(*plant);
    auto found = plant_bars_.find(plant);
    if (found == plant_bars_.end()) {
      PlantBar bar;
      bar.indicator = std::make_shared<HeartProgress>("root/progresses/attack_vegetation");
      bar.position = at;
      bar.health = plant->life();
      bar.health_before = plant->life() + damage;
      bar.max_health = plant->life_max();
      bar.indicator->set_position(at);
      bar.indicator->set_value(bar.max_health);
      bar.indicator->set_extra_value(bar.health);
      plant_bars_.emplace(plant, bar);
      return;
    }
    PlantBar& bar = found->second;
    bar.hold = 1.0f;
    bar.fade = 1.0f;
    bar.position = at;
    bar.health = plant->life();
    bar.health_before = plant->life() + damage;
    bar.max_health = plant->life_max();
    bar.indicator->set_alpha(1.0f);
    bar.indicator->set_position(at);
    bar.indicator->set_extra_value(bar.health);
  }

  void on_vegetation_hungry(Vegetation* plant) override {
    if (plant == nullptr) return;
    // show_vegetation_hunger on the layer calls the same method, but only this event also opens
    // the window for a fast pour.
    update_vegetation_hunger(plant);
    pour_windows_[plant] = 1.0f;
  }

  static std::wstring plant_words(const Vegetation& plant, const char* event) {
    tandel::TextReplacements values;
    values[L"%name%"] = standing_plant_name(plant.name());
    return formatted(std::string("root/events/@") + event, values);
  }

  // The same in fewer words, for a plate with no room for the whole; they
  // still name the plant's kind.
  static std::wstring brief_words(const Vegetation& plant, const char* event) {
    const std::string path = std::string("root/events/@") + event + "_brief";
    // An empty result means the skin has no short form; a caller gets no warning, and the mark
    // receives just the long words.
    tandel::Skin* s = skin();
    if (s == nullptr || !s->text_exists(path)) return std::wstring();
    tandel::TextReplacements values;
    values[L"%name%"] = plant_kind_name(plant.name());
    return formatted(path, values);
  }

  // A mark where the plant stands (or stood: the farm clears a dead
  // plant's bed at once), naming it as it was. Every loss comes here.
  void tell_plant_lost(Vegetation* plant, const char* event, const Quib::Color& color, bool plant_stays = false) {
    // Without a bed there is no place for a mark, so the loss goes unmarked.
    if (plant == nullptr || plant->ridge() == nullptr) return;
    marks_.show_loss(ridge_position(*plant), plant_words(*plant, event), color, brief_words(*plant, event),
                     plant_stays);
  }

  // A plant near drying says so under its bed until it is watered or lost,
  // on every day.
  void update_drying_warnings() {
    if (farm_ == nullptr) return;
    for (const std::shared_ptr<Ridge>& ridge : farm_->ridges()) {
      if (!ridge) continue;
      auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
      const bool drying = plant != nullptr && plant->is_near_drying();
      const math::Point2<int> at = ridge->position();
      // Acts only on a change: a bed already showing its warning is left alone, so the mark is
      // made once per dry spell and not on each tick.
      if (drying == marks_.has_warning(at)) continue;
      if (drying)
        marks_.show_warning(at, plant_words(*plant, "vegetation_drying"), no_water_color,
                            brief_words(*plant, "vegetation_drying"));
      else
        marks_.drop_warning(at);
    }
  }

  void on_vegetation_died(Vegetation* plant) override {
    tell_plant_lost(plant, "vegetation_dried", no_water_color);
  }

  void on_vegetation_wilted(Vegetation* plant) override {
    // Dry and set back a stage: the plant stays, and wants water.
    tell_plant_lost(plant, "vegetation_wilted", no_water_color, true);
  }

  // Eaten, or set back a stage when it has one to go back to.
  void on_vegetation_killed(Vegetation* plant) override {
    if (plant == nullptr) return;
    // The handler runs for both outcomes, so the plant's own state picks the words: dead is eaten,
    // alive is bitten.
    tell_plant_lost(plant, plant->is_dead() ? "vegetation_eaten" : "vegetation_bitten", no_room_color);
  }

  void on_vegetation_robbed(Vegetation* plant) override {
    tell_plant_lost(plant, "vegetation_robbed", no_room_color);
  }

  void on_helper_hungry(Helper* helper) override {
    if (helper != nullptr) update_helper_hunger(helper);
  }

  void on_helper_fed(Helper* helper) override {
    auto found = helper_hunger_.find(helper);
    // Only an existing bar is brought up to date and sent fading; feeding a helper without one
    // shows nothing.
    if (helper == nullptr || found == helper_hunger_.end()) return;
    HungerBar& bar = found->second;
    bar.value = helper->hunger();
    bar.max = helper->hunger_period();
    bar.indicator->set_value(bar.max);
    bar.indicator->set_extra_value(bar.value);
    bar.fading = true;
  }

  // Pays at most one reward per pour. The economic bonus is tried first, then the fast pour, then
  // the plain experience, and each way returns or ends before the next.
  void on_vegetation_watered(Vegetation* plant, bool flag) override {
    if (plant == nullptr) return;
    auto record = plant_hunger_.find(plant);
    // A degraded plant earns nothing; its bar just fades.
    if (plant->is_degraded()) {
      if (record != plant_hunger_.end()) record->second.fading = true;
      return;
    }
    const math::Point2<int> at = ridge_position(*plant);
    if (record != plant_hunger_.end()) {
      HungerBar& bar = record->second;
      // bar.value is still the level from before this pour, so it must be judged before the lines
      // below overwrite it. Watering at 3 or less counts as economic and pays double: 2 * 3 = 6
      // for a pour worth 3.
      const bool economic = bar.value <= 3.0f;
      if (economic) {
        show_bonus(*plant, skin_text("root/bonus_events/@econom_pour"), fast_color,
                   2 * plant->exp_for_pour());
        if (farm_ != nullptr) farm_->show_water_effect(as_vector(at));
      }
      bar.value = plant->water_left();
      bar.max = plant->water_full();
      bar.indicator->set_value(bar.max);
      bar.indicator->set_extra_value(bar.value);
      // A plant still thirsty after this pour keeps its bar.
      if (!plant->is_thirsty()) bar.fading = true;
      if (economic) {
        // The window counts as used, so the pour is not paid twice and the window cannot expire
        // and reset the streak.
        pour_windows_.erase(plant);
        return;
      }
    }
    // Nothing is paid in the first second of the day: with a day_length of 120, a time_left of 119
    // or more ends here. The economic bonus above is not held back by this.
    if (farm_ != nullptr && farm_->time_left() >= farm_->day_length() - 1) return;
    auto window = pour_windows_.find(plant);
    if (window != pour_windows_.end()) {
      if (Game* g = game()) g->events().raise_fast_pour();
      const float left = window->second;
      pour_windows_.erase(window);
      const FastKind kind = fast_kind(left, "pour");
      const std::wstring label = streak_label(kind.key, pour_streak_);
      // A pour worth 3 made with 0.3 seconds left pays 3 * 3 = 9.
      const int amount = plant->exp_for_pour() * kind.multiplier;
      ++pour_streak_;
      show_bonus(*plant, label, kind.color, amount);
      // Here and below the water effect depends on the caller's flag; the economic pour shows it
      // regardless.
      if (flag && farm_ != nullptr) farm_->show_water_effect(as_vector(at));
      return;
    }
    show_centred(plus(plant->exp_for_pour()), plain_color, plain_font_id, at);
    add_experience(plant->exp_for_pour());
    if (flag && farm_ != nullptr) farm_->show_water_effect(as_vector(at));
  }

  void on_day_end() override {
    // The helper's bar is not cleared with the others; on_update drops it once the game has
    // another helper or none.
    creature_bars_.clear();
    plant_bars_.clear();
    plant_hunger_.clear();
    texts_.clear();
    marks_.clear();
    // A window never outlives its day: tomorrow's plants and flowers may
    // be made where today's stood.
    gather_windows_.clear();
    pour_windows_.clear();
    gather_streak_ = 2;
    pour_streak_ = 2;
    // The farm stops stepping at the day's end: nothing else marks the
    // field where the texts and bars were.
    layer_.mark_dirty();
  }

  void on_combo(Bug* bug, int hits, float factor) override {
    // A combo is announced from the third hit on, and shorter ones do not touch last_combo_factor_
    // either.
    if (bug == nullptr || hits < 3) return;
    std::wstring text = skin_text("root/bonus_events/@combo_hits") + std::to_wstring(hits);
    // The factor is named only when it changes. Hits 3 and 4 at 1.5 show it once; a return to 1 is
    // remembered silently, so a later 1.5 is named again.
    if (factor != last_combo_factor_) {
      last_combo_factor_ = factor;
      if (factor != 1.0f)
        text += L" " + skin_text("root/bonus_events/@damages") + float_text(factor);
    }
    show_centred(text, best_color, bonus_font_id, rounded(bug->position()));
  }

  // True when the first-time hint takes the place of the warning.
  bool first_time(const std::string& hint) {
    Game* g = game();
    if (g == nullptr) return false;
    // The profile hook may be unset or give no user; then no hint is tried and the usual warning
    // appears.
    User* user = Farm::host().profile ? Farm::host().profile() : nullptr;
    if (user == nullptr || user->has_shown_hint(hint)) return false;
    (void)g->hint_queue().enqueue("farm_location_1", hint);
    // The hint is queued in either case, but with the queue disabled the caller must still show
    // its warning, hence the result.
    return g->hint_queue().enabled();
  }

  static bool warning_due(IntervalTimer& timer) {
    // Starts the interval anew only when a warning is let through, so a stream of refused calls
    // does not put off the next one.
    if (timer.elapsed_ms() <= warning_interval_ms) return false;
    timer.start();
    return true;
  }

  void on_no_room(Vegetation* plant, Product*) override {
    if (plant == nullptr) return;
    // Asked before the timer, so that a hint shown instead does not use up the warning's interval.
    if (first_time("first_no_room")) return;
    if (!warning_due(no_room_timer_)) return;
    const std::wstring text = skin_text("root/events/@no_room");
    const math::Point2<int> at = ridge_position(*plant);
    tandel::StringSpot& spot = show_text(text, no_room_color, bonus_font_id, at, false, false);
    const math::Dimensions2<int> size = spot.dimensions();
    // The text is first made unclamped to learn its size, then centred 80 pixels above the bed and
    // clamped. One of 200 by 20 at (400, 300) ends with its corner at (300, 210).
    spot.set_position({at.x() - size.width() / 2, at.y() - (size.height() / 2 + 80)});
    keep_on_screen(spot);
  }

  void on_no_water(Vegetation* plant) override {
    if (plant == nullptr) return;
    if (first_time("first_no_water")) {
      // The first-time hint comes with a gift of water in place of the warning text.
      start_gift(plant);
      return;
    }
    if (!warning_due(no_water_timer_)) return;
    show_centred(skin_text("root/events/@no_water"), no_water_color, bonus_font_id,
                 ridge_position(*plant));
  }

  void on_helper_no_water(Helper* helper) override {
    if (helper == nullptr) return;
    // Shares the timer with on_no_water, so plant and helper together give one such warning per
    // interval.
    if (!warning_due(no_water_timer_)) return;
    show_centred(skin_text("root/events/@no_water"), no_water_color, bonus_font_id,
                 rounded(helper->position()));
  }

  void start_gift(Vegetation* plant) {
    Farm* farm = plant->ridge() != nullptr ? plant->ridge()->farm() : farm_;
    if (farm == nullptr) return;
    gift_farm_ = farm;
    // Starting again replaces a gift still running; its remaining units are not added to the new
    // one.
    gift_pending_ = farm->water_storage().barrel_capacity(0);
    gift_accumulator_ = 0;
    // Twice the amount per second, so a gift of any size lasts half a second.
    gift_rate_ = 2.0f * static_cast<float>(gift_pending_);
  }

  void on_exp_dropped(Farm* farm, const math::Point2<int>& position) override {
    const int amount = farm != nullptr ? farm->owl().dropped_experience() : owl_experience_ + 1;
    if (amount <= 0) return;
    add_experience(amount);
    tandel::TextReplacements values;
    values.set_number(L"%value%", amount);
    show_centred(formatted("root/events/@dropped_item_exp", values), exp_color_.color,
                 bonus_font_id, position);
  }

  void on_water_dropped(int units, const math::Point2<int>& position) override {
    // Only shows the amount; no water is added to the game here.
    tandel::TextReplacements values;
    values.set_number(L"%value%", units);
    show_centred(formatted("root/events/@dropped_item_water", values), water_color_.color,
                 bonus_font_id, position);
  }

  void draw(Quib::Graphics& g) {
    // Later items cover earlier ones: bars lie lowest, then texts, then the marks.
    for (auto& [bug, bar] : creature_bars_)
      if (!bar.dead) bar.indicator->draw(g);
    for (auto& [plant, bar] : plant_bars_) bar.indicator->draw(g);
    for (auto& [plant, bar] : plant_hunger_) bar.indicator->draw(g);
    for (auto& [helper, bar] : helper_hunger_) bar.indicator->draw(g);
    for (FloatingText& text : texts_) text.spot->draw(g);
    // Over everything else on the field: a loss is never hidden.
    marks_.draw(g);
  }

  // Refers to the HintLayer that owns this Impl, so it is valid for the whole life of the object.
  tandel::Control& layer_;
  // Not owned and may be null; each use tests it first.
  Farm* farm_;
  ArrivalMap<Bug, CreatureBar> creature_bars_;
  ArrivalMap<Vegetation, PlantBar> plant_bars_;
  ArrivalMap<Vegetation, HungerBar> plant_hunger_;
  ArrivalMap<Helper, HungerBar> helper_hunger_;
  std::list<FloatingText> texts_;
  FieldMarks marks_;
  // The field's balloons shown, on the layer.
  std::vector<Quib::Rect> balloons_;
  // Seconds left for a fast gather or pour, by product or plant. The pointers serve as keys only
  // and are not read through while the windows age.
  ArrivalMap<Product, float> gather_windows_;
  ArrivalMap<Vegetation, float> pour_windows_;
  IntervalTimer no_water_timer_;
  IntervalTimer no_room_timer_;
  // The number the next fast label will carry; 1 shows none.
  int gather_streak_ = 1;
  int pour_streak_ = 1;
  int gift_pending_ = 0;
  float gift_accumulator_ = 0;
  float gift_rate_ = 1.0f;
  float last_combo_factor_ = 1.0f;
  // Set by start_gift, as the gift may belong to the farm of the plant's bed and not to farm_.
  Farm* gift_farm_ = nullptr;
  BoundColor exp_color_;
  BoundColor gold_color_;
  BoundColor water_color_;
  // The owl's glow share times its experience; the field has no owl yet,
  // so a catch gives the formula's 1.
  int owl_experience_ = 0;
};

// The Control base is complete before impl_ is made, so the Impl can hold a reference to it. The
// field size comes from the parent because the layer's own dimensions are set only in the body.
HintLayer::HintLayer(tandel::Control& parent, Farm* farm)
    : tandel::Control(parent, std::string()),
      impl_(std::make_unique<Impl>(*this, farm, parent.dimensions())) {
  set_position({0, 0});
  set_dimensions(parent.dimensions());
}

// Defined here because unique_ptr needs the complete Impl to delete it, and Impl is defined in
// this file.
HintLayer::~HintLayer() = default;

// The pointer stays owned by the layer, so it must be unhooked from any event source before the
// layer goes.
GameEventsListener* HintLayer::listener() { return impl_.get(); }

void HintLayer::show_vegetation_hunger(Vegetation* plant) {
  if (plant != nullptr) impl_->update_vegetation_hunger(plant);
}

void HintLayer::draw(Quib::Graphics& g) {
  // Spots and indicators may change the colour of the shared graphics object, so it is put back
  // for whatever is drawn next.
  const Quib::Color saved = g.GetColor();
  impl_->draw(g);
  g.SetColor(saved);
}

std::vector<HintLayer::TextView> HintLayer::texts() const {
  std::vector<TextView> out;
  for (const FloatingText& text : impl_->texts_)
    out.push_back({text.spot->text(), text.spot->position(), text.spot->dimensions().width(),
                   text.color, text.life});
  return out;
}

std::vector<FieldMarks::View> HintLayer::marks() const { return impl_->marks_.views(); }

// Collects the areas already taken round a bed: other plants, creatures, visible marks and
// floating texts. The plant on the asked bed and the balloons are not among them.
std::vector<Quib::Rect> HintLayer::kept_round(math::Point2<int> bed) const {
  const FieldMarks::Ground ground = impl_->ground_at(bed);
  std::vector<Quib::Rect> kept = ground.kept;
  kept.insert(kept.end(), ground.walking.begin(), ground.walking.end());
  for (const FieldMarks::View& mark : impl_->marks_.views())
    if (!mark.hidden) kept.push_back(mark.area);
  for (const FloatingText& text : impl_->texts_) {
    const math::Point2<int> at = text.spot->position();
    kept.emplace_back(at.x(), at.y(), text.spot->dimensions().width(), text.spot->dimensions().height());
  }
  return kept;
}

// Takes balloon areas in absolute coordinates and replaces the former list; an empty vector clears
// it. The marks read it when they next ask for the ground.
void HintLayer::keep_plates_off(std::vector<Quib::Rect> balloons) {
  const math::Point2<int> origin = absolute_position();
  for (Quib::Rect& body : balloons) {
    // Moves each area into the layer's own coordinates, in which the marks are placed: with the
    // layer at (10, 20), a balloon at (110, 70) becomes (100, 50).
    body.x -= origin.x();
    body.y -= origin.y();
  }
  impl_->balloons_ = std::move(balloons);
}

int HintLayer::gather_streak() const { return impl_->gather_streak_; }
int HintLayer::pour_streak() const { return impl_->pour_streak_; }

// Counts records, not what is painted: a killed creature's bar is included until the next
// on_update.
int HintLayer::indicator_count() const {
  return static_cast<int>(impl_->creature_bars_.size() + impl_->plant_bars_.size() +
                          impl_->plant_hunger_.size() + impl_->helper_hunger_.size());
}

}  // namespace orvan::velmora
