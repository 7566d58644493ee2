#pragma once
// The placement walk: at every step, on the screen that takes the input, no
// balloon, plate or tooltip overlaps a control, an offer, a sign, a sell cell,
// a text, what the screen's picture shows, another balloon or plate, nor, on
// the field, a plant of another bed or a creature; a shown plate or balloon
// moves at most once a second. Faults are gathered with the moment they were
// seen; each new set of what is shown lands as a PNG.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>
#include "framework/graphics/image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/shop_button_ctrl.h"
#include "game/controls/stats_panel.h"
#include "game/controls/steady_place.h"
#include "game/controls/storage_full_sign_control.h"
#include "game/objects/bug.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/economy/medal.h"
#include "game/economy/medal_static_image.h"
#include "game/economy/power_up_shop_item.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/trophy_room_screen.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/product.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/hint_queue.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/user.h"
#include "game/world/ridge.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/basic_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing::placement_walk {

inline std::string str(const Quib::Rect& r) {
  std::ostringstream out;
  out << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
  return out.str();
}

inline bool overlaps(const Quib::Rect& a, const Quib::Rect& b) { return !a.Intersect(b).IsEmpty(); }

inline Quib::Rect rect_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x(), at.y(), control.dimensions().width(), control.dimensions().height()};
}

inline bool within(const tandel::Control* control, const tandel::Control* ancestor) {
  for (; control != nullptr; control = control->parent())
    if (control == ancestor) return true;
  return false;
}

inline std::string narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()).substr(0, 40); }

inline std::string text_of(const tandel::Tooltip& tip) {
  auto* text = dynamic_cast<tandel::StaticText*>(tip.content().get());
  return text != nullptr ? narrow(text->text()) : "?";
}

// What the player needs on a screen, found by the test itself.
struct Needed {
  std::string what;
  Quib::Rect rect;
  const tandel::Control* control = nullptr;
};

inline void collect(Quib::WidgetContainer& widget, std::vector<Needed>& needed, std::vector<const tandel::Tooltip*>& tips) {
  tandel::Control* control = tandel::control_of(&widget);
  if (control != nullptr) {
    if (!control->is_visible()) return;
    std::string what;
    if (auto* button = dynamic_cast<tandel::BasicButton*>(control))
      what = button->is_enabled() ? "the control " + button->path() : "";
    else if (dynamic_cast<ShopButtonCtrl*>(control) != nullptr)
      what = "an offer";
    else if (dynamic_cast<StorageFullSignControl*>(control) != nullptr)
      what = "a sign";
    else if (dynamic_cast<SellProductsControl::Slot*>(control) != nullptr)
      what = "a sell cell";
    else if (auto* tip = dynamic_cast<tandel::Tooltip*>(control)) {
      // A choice the player opened is no hint: hints keep off it.
      if (tip->frame_path() == "root/buy_shop_item_screen/rubber_back") {
        needed.push_back({"a popup", rect_of(*control), control});
        return;
      }
      tips.push_back(tip);
      needed.push_back({"the balloon \"" + text_of(*tip) + "\"", balloon_body(*tip), control});
      return;
    } else if (auto* text = dynamic_cast<tandel::StaticText*>(control); text != nullptr && !text->text().empty())
      what = "the text \"" + narrow(text->text()) + "\"";
    else if (widget.widgets.empty() && control->tooltip() != nullptr)
      what = "a control that explains itself";
    if (!what.empty()) needed.push_back({what, rect_of(*control), control});
    if (auto* panel = dynamic_cast<ItemStatControl*>(control))
      for (const math::Rect2& title : panel->title_rects())
        needed.push_back({"a heading of the panel",
                          {title.first().x(), title.first().y(), title.second().x() - title.first().x(),
                           title.second().y() - title.first().y()},
                          nullptr});
  }
  for (Quib::Widget* child : widget.widgets)
    if (child != nullptr) collect(*child, needed, tips);
}

// The tail's tip of a balloon frame on the window.
inline math::Point2<int> tail_tip(const tandel::Tooltip& balloon, int tail) {
  const Quib::Rect r = rect_of(balloon);
  return {balloon.is_flipped_horizontally() ? r.x + tail : r.x + r.width - tail,
          balloon.is_flipped_vertically() ? r.y : r.y + r.height};
}

inline bool contains(const Quib::Rect& r, math::Point2<int> p) {
  return p.x() >= r.x && p.x() < r.x + r.width && p.y() >= r.y && p.y() < r.y + r.height;
}

class PlacementChecker {
 public:
  explicit PlacementChecker(std::string mode) : mode_(std::move(mode)) {}

  // Checks the rule on the screen that takes the input now; each fault once.
  void check(GameDriver& driver, const std::string& moment) {
    FarmScreenSystem& system = driver.app().farm_screen_system();
    const tandel::BasicScreen* top = top_screen(system);
    if (top == nullptr) return;
    ++checks_;
    std::vector<Needed> needed;
    std::vector<const tandel::Tooltip*> tips;
    collect(*top->control().widget(), needed, tips);
    const math::Point2<int> origin = top->control().absolute_position();
    std::vector<Quib::Rect> titles;
    if (auto* bouquets = dynamic_cast<const BouquetsScreen*>(top)) titles = bouquets->caption_areas();
    for (Quib::Rect area : top->kept_areas()) {
      const bool title = std::find(titles.begin(), titles.end(), area) != titles.end();
      area.x += origin.x();
      area.y += origin.y();
      needed.push_back({(title ? "the title " : "what the screen's picture shows ") + str(area), area, nullptr});
    }
    std::string seen;
    const auto against = [&](const std::string& name, const Quib::Rect& body, const tandel::Control* self,
                             const tandel::Control* named) {
      for (const Needed& other : needed) {
        if (other.control != nullptr && (within(other.control, self) || within(self, other.control) ||
                                         (named != nullptr && within(named, other.control))))
          continue;
        if (!overlaps(body, other.rect)) continue;
        if (hurts_least && hurts_least(other, body.Intersect(other.rect))) {
          ++hurt_least_;
          continue;
        }
        fault(name + " " + str(body) + " covers " + other.what + " " + str(other.rect), moment);
      }
    };
    // Balloons and plates on the screen.
    for (const tandel::Tooltip* tip : tips) {
      const std::string name = "\"" + text_of(*tip) + "\"";
      seen += name + str(balloon_body(*tip));
      against(name, balloon_body(*tip), tip, nullptr);
      if (!reads_well(*tip)) fault(name + " has fewer than three words on a line", moment);
    }
    // The tails of the balloons that name one thing.
    const auto tail_in = [&](const tandel::Tooltip* balloon, const tandel::Control& named, int tail) {
      if (balloon == nullptr || !balloon->is_visible() || balloon->parent() == nullptr) return;
      if (!contains(rect_of(named), tail_tip(*balloon, tail)))
        fault("the tail of \"" + text_of(*balloon) + "\" ends outside " + str(rect_of(named)), moment);
    };
    // A lesson's balloon is never left waiting hidden: the player needs it.
    const auto shown = [&](const tandel::Tooltip* balloon, const std::string& what) {
      if (lessons_show && balloon != nullptr && balloon->parent() != nullptr && !balloon->is_visible()) {
        fault(what + " waits hidden", moment);
        seen += what + " hidden";
      }
    };
    if (auto* shop = dynamic_cast<const ShopScreenFarm*>(top)) {
      shown(shop->start_day_balloon(), "the start-day balloon");
      if (const tandel::Tooltip* balloon = shop->start_day_balloon())
        for (const Needed& n : needed)
          if (n.what.find("/start_day") != std::string::npos) tail_in(balloon, *n.control, 20);
    }
    if (auto* bouquets = dynamic_cast<const BouquetsScreen*>(top)) {
      auto& screen = const_cast<BouquetsScreen&>(*bouquets);
      shown(screen.sell_balloon(), "the sell balloon");
      shown(screen.back_balloon(), "the back balloon");
      tail_in(screen.sell_balloon(), screen.sell_panel(), 20);
      tail_in(screen.back_balloon(), screen.exit_button(), 20);
    }
    // The hover tooltip: beside what it names.
    if (const std::shared_ptr<tandel::Tooltip>& tooltip = system.shown_tooltip();
        tooltip && tooltip->is_visible() && tooltip->is_shown()) {
      const tandel::Control* named = nullptr;
      for (const Needed& n : needed)
        if (n.control != nullptr && n.control->tooltip() == tooltip) named = n.control;
      const std::string name = "the tooltip \"" + text_of(*tooltip) + "\"";
      seen += name + str(rect_of(*tooltip));
      ++tooltips_;
      against(name, rect_of(*tooltip), tooltip.get(), named);
      if (!reads_well(*tooltip)) fault(name + " has fewer than three words on a line", moment);
    }
    // The field's plates and balloons.
    if (auto* game_screen = dynamic_cast<const GameScreen*>(top))
      // On the farm's clock, which the plates keep (a day run out at once runs it fast).
      check_field(*game_screen, needed, tips, -static_cast<double>(game_screen->farm().time_left()), moment, seen);
    // What appears in a step is drawn in the next: kept after one more.
    if (!seen.empty() && shot_.insert(typeid(*top).name() + seen).second && driver.run_ticks(1)) keep(driver, moment);
  }

  void check_field(const GameScreen& screen, const std::vector<Needed>& needed,
                   const std::vector<const tandel::Tooltip*>& tips, double now, const std::string& moment,
                   std::string& seen) {
    std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr;
    std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr;
    auto* controls = farm ? dynamic_cast<FarmScreenControls*>(farm->hud()) : nullptr;
    if (controls == nullptr) return;
    HintLayer& layer = controls->field().hint_layer();
    const math::Point2<int> origin = layer.absolute_position();
    struct Thing {
      std::string what;
      Quib::Rect rect;
      math::Point2<int> bed;
    };
    std::vector<Thing> things;
    for (const std::shared_ptr<Ridge>& ridge : farm->ridges()) {
      auto* plant = ridge ? dynamic_cast<Vegetation*>(ridge->vegetation().get()) : nullptr;
      if (plant == nullptr) continue;
      // What a player sees of it: its picture's drawn part, its thirst sign.
      Quib::Rect shown = plant->shown_area();
      if (shown.IsEmpty()) continue;
      shown.x += origin.x();
      shown.y += origin.y();
      things.push_back({"the plant " + plant->name(), shown, ridge->position()});
    }
    for (const std::shared_ptr<Bug>& bug : farm->bugs()) {
      if (!bug) continue;
      const int r = bug->click_radius();
      const int x = static_cast<int>(bug->position().x()), y = static_cast<int>(bug->position().y());
      things.push_back({"a creature", {x - r + origin.x(), y - r + origin.y(), 2 * r, 2 * r}, {-1000, -1000}});
    }
    const std::vector<FieldMarks::View> marks = layer.marks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const FieldMarks::View& mark = marks[i];
      if (mark.hidden) {
        ++waiting_plates_;
        continue;
      }
      ++plates_;
      const Quib::Rect area(mark.area.x + origin.x(), mark.area.y + origin.y(), mark.area.width, mark.area.height);
      const std::string name = "the plate \"" + narrow(mark.text) + "\"";
      seen += name + str(area);
      // A loss with no clear place near its bed stands where it covers
      // least (it is never left unseen) and says so.
      if (mark.hurting) ++hurting_plates_;
      // With no clear place it stays over its own bed and covers only what
      // walks there, never another bed's plant.
      for (const Thing& thing : things)
        if (thing.bed != mark.bed && overlaps(area, thing.rect) && !(mark.hurting && thing.what == "a creature"))
          fault(name + " " + str(area) + " covers " + thing.what + " " + str(thing.rect), moment);
      for (const Needed& other : needed)
        if (overlaps(area, other.rect)) fault(name + " " + str(area) + " covers " + other.what, moment);
      for (std::size_t j = 0; j < marks.size(); ++j)
        if (j != i && !marks[j].hidden && overlaps(mark.area, marks[j].area))
          fault(name + " covers another plate", moment);
      if (mark.fewest_words < std::min(3, word_count(mark.text)))
        fault(name + " has fewer than three words on a line", moment);
      // It touches what stands on its bed (or the bed's middle).
      Quib::Rect own(mark.bed.x() - 20 + origin.x(), mark.bed.y() - 20 + origin.y(), 40, 40);
      for (const Thing& thing : things)
        if (thing.bed == mark.bed) own = thing.rect;
      const Quib::Rect near(area.x - 2, area.y - 2, area.width + 4, area.height + 4);
      if (!overlaps(near, own)) fault(name + " " + str(area) + " stands apart from its bed " + str(own), moment);
      // A warning leaves the plant it asks for in view.
      if (mark.warning && !mark.hurting)
        for (const Thing& thing : things)
          if (thing.bed == mark.bed && overlaps(area, thing.rect))
            fault(name + " " + str(area) + " hides the plant it asks for", moment);
    }
    follow_plates(marks, origin, now, moment);
    // The field's balloons: off every other bed's plant and every plate; a
    // creature passes under one for a moment at most.
    const Vegetation* named = screen.first_flower_plant();
    std::set<const tandel::Tooltip*> shown_tips;
    for (const tandel::Tooltip* tip : tips) {
      if (!tip->is_visible()) continue;
      shown_tips.insert(tip);
      const Quib::Rect body = balloon_body(*tip);
      const std::string name = "the balloon \"" + text_of(*tip) + "\"";
      bool over_creature = false;
      for (const Thing& thing : things) {
        if (!overlaps(body, thing.rect)) continue;
        if (thing.what == "a creature") {
          over_creature = true;
          continue;
        }
        if (tip == screen.first_flower_balloon() && named != nullptr && named->ridge() != nullptr &&
            thing.bed == named->ridge()->position())
          continue;
        fault(name + " " + str(body) + " covers " + thing.what + " " + str(thing.rect), moment);
      }
      for (const FieldMarks::View& mark : marks)
        if (!mark.hidden && overlaps(body, Quib::Rect(mark.area.x + origin.x(), mark.area.y + origin.y(),
                                                      mark.area.width, mark.area.height)))
          fault(name + " " + str(body) + " covers the plate \"" + narrow(mark.text) + "\"", moment);
      if (!over_creature) {
        over_creature_since_.erase(tip);
        continue;
      }
      const double since = over_creature_since_.try_emplace(tip, now).first->second;
      if (now - since > SteadyPlace::moment + SteadyPlace::least_stay + 0.1)
        fault(name + " stands over a creature for " + std::to_string(now - since) + " s", moment);
    }
    for (auto it = over_creature_since_.begin(); it != over_creature_since_.end();)
      it = shown_tips.count(it->first) != 0 ? std::next(it) : over_creature_since_.erase(it);
  }

  // Follows the field's plates after every step (a player's action takes
  // several): a plate's second is counted from the step it showed or moved,
  // not from the moment a check first saw it.
  void watch(GameDriver& driver) {
    follow_balloons(driver);
    const auto* screen = dynamic_cast<const GameScreen*>(top_screen(driver.app().farm_screen_system()));
    std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr;
    std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr;
    auto* controls = farm ? dynamic_cast<FarmScreenControls*>(farm->hud()) : nullptr;
    if (screen == nullptr || controls == nullptr) return;
    HintLayer& layer = controls->field().hint_layer();
    follow_plates(layer.marks(), layer.absolute_position(), -static_cast<double>(screen->farm().time_left()),
                  "step_" + std::to_string(driver.tick()));
  }

  // The lesson balloons of the screen on top after every step: once shown
  // one keeps its place, and moves (or hides and shows elsewhere) at most
  // once a second.
  void follow_balloons(GameDriver& driver) {
    const tandel::BasicScreen* top = top_screen(driver.app().farm_screen_system());
    std::vector<std::pair<std::string, const tandel::Tooltip*>> lessons;
    if (auto* shop = dynamic_cast<const ShopScreenFarm*>(top))
      lessons = {{"the start-day balloon", shop->start_day_balloon()},
                 {"the water balloon", shop->shop_view().buy_water_balloon()},
                 {"the selling balloon", shop->shop_view().sell_prod_balloon()}};
    else if (auto* bouquets = dynamic_cast<const BouquetsScreen*>(top))
      lessons = {{"the sell balloon", bouquets->sell_balloon()}, {"the back balloon", bouquets->back_balloon()}};
    else if (auto* field = dynamic_cast<const GameScreen*>(top))
      lessons = {{"the well balloon", field->well_balloon()}, {"the first bloom's balloon", field->first_flower_balloon()}};
    const double now = static_cast<double>(driver.tick()) * driver.app().update_step_ms() / 1000.0;
    std::set<BalloonKey> alive;
    for (const auto& [what, balloon] : lessons) {
      if (balloon == nullptr || balloon->parent() == nullptr) continue;
      const BalloonKey key{balloon, what + " \"" + text_of(*balloon) + "\""};
      alive.insert(key);
      const bool shown = balloon->is_visible();
      // On its parent: a screen that slides in moves none of its balloons.
      const Quib::Rect place(balloon->position().x() + (balloon->is_flipped_horizontally() ? 10000 : 0),
                             balloon->position().y() + (balloon->is_flipped_vertically() ? 10000 : 0),
                             balloon->dimensions().width(), balloon->dimensions().height());
      auto [at, fresh] = balloon_places_.try_emplace(key, BalloonPlace{place, now, shown, shown});
      BalloonPlace& was = at->second;
      if (fresh) continue;
      if (shown && (!was.ever_shown || place != was.area)) {
        if (was.ever_shown && now - was.since < SteadyPlace::least_stay - 0.01)
          fault(key.second + " moved twice within a second: " + str(was.area) + " to " + str(place) + " after " +
                    std::to_string(now - was.since) + " s",
                "step_" + std::to_string(driver.tick()));
        if (was.ever_shown) ++balloon_moves_;
        was.area = place;
        was.since = now;
        was.ever_shown = true;
      }
      // A hide starts its second too.
      if (!shown && was.shown) was.since = now;
      was.shown = shown;
    }
    for (auto it = balloon_places_.begin(); it != balloon_places_.end();)
      it = alive.count(it->first) != 0 ? std::next(it) : balloon_places_.erase(it);
  }

  // Once shown a plate keeps its place: a move at most once a second; a
  // hide and a show elsewhere within a second count as a move.
  void follow_plates(const std::vector<FieldMarks::View>& marks, math::Point2<int> origin, double now,
                     const std::string& moment) {
    std::set<PlateKey> seen_plates;
    for (const FieldMarks::View& mark : marks) {
      const PlateKey key{mark.bed.x(), mark.bed.y(), narrow(mark.text)};
      seen_plates.insert(key);
      if (mark.hidden) {
        // Its second starts again as it hides.
        if (auto at = plate_places_.find(key); at != plate_places_.end() && !at->second.hidden) {
          at->second.hidden = true;
          at->second.since = now;
        }
        continue;
      }
      const Quib::Rect area(mark.area.x + origin.x(), mark.area.y + origin.y(), mark.area.width, mark.area.height);
      auto [at, fresh] = plate_places_.try_emplace(key, PlatePlace{area, now, mark.seconds_left, now});
      at->second.hidden = false;
      // A shown loss counts down with the farm's clock: one with more time
      // left than that is a new plate of the same words at that bed.
      if (!fresh && !mark.warning &&
          mark.seconds_left + (now - at->second.seen) > at->second.seconds_left + 0.01)
        at->second = {area, now, mark.seconds_left, now};
      at->second.seconds_left = mark.seconds_left;
      at->second.seen = now;
      if (!fresh && at->second.area != area) {
        ++plate_moves_;
        if (now - at->second.since < SteadyPlace::least_stay - 0.01)
          fault("the plate \"" + narrow(mark.text) + "\" moved twice within a second: " +
                    str(at->second.area) + " to " + str(area) + " after " + std::to_string(now - at->second.since) +
                    " s",
                moment);
        at->second = {area, now, mark.seconds_left, now};
      }
    }
    for (auto it = plate_places_.begin(); it != plate_places_.end();)
      it = seen_plates.count(it->first) != 0 ? std::next(it) : plate_places_.erase(it);
  }

  void keep(const GameDriver& driver, const std::string& moment) {
    if (shots_ >= 400) return;
    std::vector<uint32_t> pixels = driver.frame();
    if (pixels.empty()) return;
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    const std::filesystem::path folder = std::filesystem::path(VELMORA_SHOT_DIR) / mode_;
    std::filesystem::create_directories(folder);
    char name[160];
    std::snprintf(name, sizeof name, "%03d_%s.png", shots_++, moment.c_str());
    (void)Quib::WritePngFile((folder / name).string(), pixels.data(), driver.frame_width(), driver.frame_height());
  }

  void fault(const std::string& what, const std::string& moment) {
    if (faults_.insert(what).second) ADD_FAILURE() << what << " at " << moment;
  }

  // Whether a lesson's balloon must find a place (else it may wait hidden).
  bool lessons_show = false;
  // What the test lets a tooltip touch where no clear place is near.
  std::function<bool(const Needed& covered, const Quib::Rect& common)> hurts_least;
  int hurt_least_ = 0;
  int checks_ = 0;
  int tooltips_ = 0;
  int plates_ = 0;
  int waiting_plates_ = 0;
  int hurting_plates_ = 0;
  int plate_moves_ = 0;
  int balloon_moves_ = 0;

 private:
  using PlateKey = std::tuple<int, int, std::string>;
  struct PlatePlace {
    Quib::Rect area;
    double since = 0;
    float seconds_left = 0;
    // The farm's time it was last seen.
    double seen = 0;
    bool hidden = false;
  };
  std::map<PlateKey, PlatePlace> plate_places_;
  using BalloonKey = std::pair<const tandel::Tooltip*, std::string>;
  struct BalloonPlace {
    Quib::Rect area;
    double since = 0;
    bool shown = false;
    bool ever_shown = false;
  };
  std::map<BalloonKey, BalloonPlace> balloon_places_;
  std::map<const tandel::Tooltip*, double> over_creature_since_;
  std::string mode_;
  std::set<std::string> faults_;
  std::set<std::string> shot_;
  int shots_ = 0;
};

}  // namespace orvan::velmora::testing::placement_walk
