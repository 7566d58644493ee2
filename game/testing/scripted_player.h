#pragma once
// A player for scenarios of the real program: it looks at the screen on top
// of the stack and at the running game (through the game session) and does
// what a person would do there next, by clicks and keys delivered through
// the driver. Every action waits a few ticks, as a person would, so the
// screens' fades and pushes run as in a real game. Its hand (PlayerHand)
// keeps a person's pace: it acts on a thing on the farm a reaction time after
// the thing showed, brings the pointer over in a hand's time, presses a few
// times a second at most, aims where a creature was a moment before and
// lands a little off the aimed point.
//
//   GameDriver game(options);
//   ScriptedPlayer player(game, {.name = U"Anna"});
//   player.play_until([&] { return player.top_type() == "GameScreen"; });
//
// `visited()` lists the screens that came on top, in order (short type
// names, repeats of the same screen in a row folded). Deterministic: it only
// reads the game's state and the driver's virtual clock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/screens/buy_vegetation_control.h"
#include "game/testing/farm_watch.h"
#include "game/testing/game_driver.h"
#include "game/testing/player_hand.h"
#include "libs/core/point2.h"

namespace orvan::screens {
class Screen;
}  // namespace orvan::screens

namespace orvan::tandel {
class BasicScreen;
class Control;
}  // namespace orvan::tandel

namespace orvan::velmora {
class Bug;
class Farm;
class GameScreen;
class TownScreen;
class ShopScreenFarm;
class ShopViewControl;
class GlobalMapScreen;
class BouquetsScreen;
}  // namespace orvan::velmora

namespace orvan::velmora::testing {

// The first control under `root` (depth first, `root` included) that
// `match` accepts; null when none.
tandel::Control* find_control(tandel::Control& root, const std::function<bool(tandel::Control&)>& match);
template <typename C>
C* find_control(tandel::Control& root) {
  return dynamic_cast<C*>(
      find_control(root, [](tandel::Control& c) { return dynamic_cast<C*>(&c) != nullptr; }));
}

struct PlayerGoals {
  // The name typed into the new profile form.
  std::u32string name = U"Anna";
  // Ticks of a farm day played by hand before the rest of it runs out at
  // once (0: the whole day by hand).
  uint64_t farm_ticks = 0;
  // Ticks a quest giver is talked to at most per town visit.
  int talks_per_visit = 3;
  // Continue the autosaved game where the game offers it (else a new one).
  bool continue_game = false;
  // The whole game: every open town in turn, every giver once a day, the
  // shop's beds, plants and storages, the products sold; off, the player
  // does what the first day asks and nothing more.
  bool campaign = false;
  // The hard difficulty instead of casual.
  bool hardcore = false;
  // The answer (1 or 2) given where the last giver offers the two endings.
  int ending = 1;
  // Farm steps run per tick of a farm day (1: real speed); the player acts
  // as often per tick, so it sees the day pass that much faster.
  int fast_forward = 1;
  // Once, after this many finished farm days (0: never), the player leaves
  // through the game menu's "Main Menu" from the map and comes back into
  // the saved game.
  int exit_after_days = 0;
  // The hand's pace and the seed of its scatter.
  HandPace hand;
  // Creatures are clicked at only once the lesson on them has shown, as
  // a player who has not been told they can be driven off.
  bool pests_after_lesson = false;
  // Water bought through the barrel's offer before a day the shop warns is
  // short of it. Off, the day starts dry, as the campaigns' runs measured
  // in content/README.md play it.
  bool buys_water = false;
  // The plants the player buys, by name ("tulip_0"), taken in turn; where
  // none of them is offered or affordable, none. Empty: its own choice.
  std::vector<std::string> plants;

  // The whole game at twelve farm steps a tick: a few days in minutes.
  static PlayerGoals fast_campaign() {
    PlayerGoals goals;
    goals.campaign = true;
    goals.fast_forward = 12;
    return goals;
  }
};

// One finished farm day: where, which day of the game, the purse after it.
struct DayNote {
  std::string location;
  int day = 0;
  int money = 0;
};

// What the player did on the farm.
struct FarmDeeds {
  int gathered = 0;
  int watered = 0;
  // Clicks aimed at creatures, and those of them that hurt one.
  int bug_clicks = 0;
  int bug_hits = 0;
  // Clicks at blooms (`gathered` of them took one).
  int gather_clicks = 0;
  // Every press on a farm day, and the times between two presses of one
  // day: how many, their sum and the shortest (-1: none yet).
  int farm_clicks = 0;
  int click_gaps = 0;
  long long click_gap_ms = 0;
  int shortest_gap_ms = -1;
  int bugs_seen = 0;
  int plants_bought = 0;
  int days_started = 0;
  int days_ended = 0;
  int products_sold = 0;
  int ridges_bought = 0;
  int storages_bought = 0;
  int plants_sold = 0;
  // Power-up levels bought in the shop, clicks at power-ups while they
  // glowed, and the times one went to work (a click that missed, or came
  // as its glow ended, does nothing), by kind ("owl", "altar", "neptun",
  // "horn", "clock").
  std::map<std::string, int> power_ups_bought;
  std::map<std::string, int> power_up_clicks;
  std::map<std::string, int> power_up_uses;
};

class ScriptedPlayer {
 public:
  ScriptedPlayer(GameDriver& game, PlayerGoals goals = {});

  // One person-like action on the top screen, then the ticks it takes;
  // false when the program ended.
  bool act();
  // Acts until `done` holds, at most `actions` actions; false when it never
  // held (the program ended or the player got stuck).
  bool play_until(const std::function<bool()>& done, int actions = 400);

  // Runs ticks, noting the screens on top; false when the program ended.
  bool wait(uint64_t ticks);

  // The top screen: its short type name ("MainMenuScreen"), "" for none.
  std::string top_type() const;
  tandel::BasicScreen* top() const;
  template <typename S>
  S* top_as() const {
    return dynamic_cast<S*>(top());
  }

  const std::vector<std::string>& visited() const { return visited_; }
  const FarmDeeds& deeds() const { return deeds_; }
  // The last thing the player did, for failure messages.
  const std::string& last_action() const { return last_action_; }
  // The actions done, with the tick each began at, in order.
  const std::vector<std::string>& actions() const { return actions_; }
  // The farm days finished, in order (noted when their summary shows).
  const std::vector<DayNote>& days() const { return days_; }

  // The game menu over the top screen: the stats panel's menu button where
  // the screen has a panel, else Escape; false when it did not open.
  bool open_game_menu();
  // The game menu's "Main Menu"; false when the menu was not on top.
  bool choose_main_menu();
  // The number of times the player left a game for the main menu, and the
  // times it came back into the saved game after that.
  int exits() const { return exits_; }
  int returns() const { return returns_; }

  // --- a person's hands -------------------------------------------------------
  // Each brings the pointer over in the hand's time, then presses, then
  // waits `ticks` ticks.
  void click(const tandel::Control& control, uint64_t ticks = 3);
  void click_point(int x, int y, uint64_t ticks = 3);
  // A click on a target that may move: the pointer heads for the point
  // `where` gives on each tick of the way and presses where it gives then,
  // off by the hand's scatter for a target `width` wide (on a farm day's
  // field as it falls, elsewhere within a quarter of `width`).
  void click_following(const std::function<math::Point2<int>()>& where, int width = 0, uint64_t ticks = 3);
  // The person's clock: milliseconds of the farm's time while a farm day
  // runs (fast-forwarded or not), of the game's ticks elsewhere.
  uint64_t clock_ms() const { return clock_ms_; }
  // Presses and lets go of the key once the top screen is shown, then waits.
  void key(int virtual_key, uint64_t ticks = 3);
  // Press at `from`, move, release at `to`, at the hand's pace.
  void drag(const math::Point2<int>& from, const math::Point2<int>& to);

 private:
  void note_top_();
  // A screen is known by its address only while it stays stacked: the next
  // of its kind may be built where a closed one stood.
  void forget_closed_screens_();
  bool on_town_(TownScreen& town);
  bool on_shop_(ShopScreenFarm& shop);
  bool on_farm_(GameScreen& screen);
  bool gather_(Farm& farm);
  // Waters the first thirsty plant whose hunger bar shows less than `below`
  // of its water left.
  bool water_(Farm& farm, float below = 1.0f);
  bool hit_bug_(Farm& farm);
  bool pest_lesson_shown_() const;
  bool use_well_(Farm& farm);
  // Watches the farm until something seen can be acted on, a few ticks at most.
  bool watch_farm_();
  // One tick, after up to `extra` farm steps run here while a
  // fast-forwarded farm day is on top (fewer once `stop` holds); every
  // step is noted by the watch and counted on the clock.
  bool tick_(int extra, const std::function<bool()>& stop = {});
  // Up to `extra` of those farm steps alone; answers how many ran.
  int farm_steps_(int extra, const std::function<bool()>& stop = {});
  // The farm day on top when its steps are fast-forwarded, else null.
  Farm* fast_farm_();
  void note_farm_();
  // Counts each power-up that went to work since the last look: only a
  // click that reached it while it glowed turns it to "action".
  void note_power_ups_(Farm& farm);
  // The thing is seen long enough to act on (always while a hint waits).
  bool ready_(uint64_t ready_at) const { return reading_hint_ || ready_at <= clock_ms_; }
  // --- the whole game ---
  bool on_map_campaign_(GlobalMapScreen& map);
  bool on_town_campaign_(TownScreen& town);
  bool on_shop_campaign_(ShopScreenFarm& shop);
  bool plant_bed_(ShopViewControl& view);
  bool replace_plant_(ShopViewControl& view);
  // The goals' next plant among those offered, if affordable.
  const BuyVegetationControl::Entry* chosen_plant_(const BuyVegetationControl* choice) const;
  void sell_spare_products_();
  // The bouquets screen is on the stack, on top or under a hint.
  bool bouquets_stacked_() const;
  bool on_bouquets_(BouquetsScreen& screen);
  // The products the open quests ask for and the box keeps, by name.
  std::map<std::string, int> keeps_() const;
  void buy_upgrades_(ShopViewControl& view);
  // Water bought through the barrel's offer when the shop would warn that
  // the day starts short of it; false when there was nothing to do.
  bool buy_water_(ShopScreenFarm& shop);
  // The next level of a power-up on offer, bought through its panel and the
  // buy popup once the purse holds its price beyond what is kept back.
  bool buy_power_up_(ShopViewControl& view);
  // A glowing power-up clicked when a person would find it of use.
  bool use_power_up_(Farm& farm);
  // How many of a product the open quests of the current town still ask.
  int wanted_(const std::string& product) const;
  // Notes, at the day's planting, since which day each flower the town's
  // open quests ask for has been asked while the box holds too few.
  void note_orders_();
  // An order of the flower has waited two farm days or more: it wants more beds.
  bool stalled_(const std::string& product) const;
  // A question of a quest that asks for money the player keeps for later.
  bool saves_for_road_(const std::string& text_path) const;

  // A creature clicked at, the clicks in a row that did not hurt it (as the
  // kind it is now), and the farm's time left in the day until which it is
  // left alone.
  struct BugTarget {
    std::weak_ptr<Bug> bug;
    std::string kind;
    int harmless = 0;
    float rest_until = 0.0f;
  };
  BugTarget& target_of_(const std::shared_ptr<Bug>& bug);

  GameDriver& game_;
  PlayerGoals goals_;
  FarmDeeds deeds_;
  std::vector<std::string> visited_;
  std::string last_action_;
  std::vector<std::string> actions_;
  // The town visit being talked in, and the talks in it.
  const screens::Screen* talk_town_ = nullptr;
  int talks_ = 0;
  // The farm day being played and the tick it began.
  const screens::Screen* day_screen_ = nullptr;
  uint64_t day_began_ = 0;
  bool typed_name_ = false;
  const screens::Screen* summary_ = nullptr;
  std::vector<DayNote> days_;
  // The givers talked to in this day's town round (giver and sub-quests).
  std::vector<std::string> talked_;
  int talk_day_ = -1;
  int talk_waits_ = 0;
  // The day the player last went through the town before the farm.
  int town_day_ = -1;
  // The day the shop's upkeep (sales, upgrades) was done.
  int upkeep_day_ = -1;
  int plant_tries_ = 0;
  // The next of the goals' plants to buy.
  std::size_t next_plant_ = 0;
  int replaced_day_ = -1;
  // The day water was last looked to.
  int water_day_ = -1;
  // Flowers asked for and short in the box, by the farm day first seen so.
  std::map<std::string, int> short_since_;
  // The flowers whose plants the shop's plant list offered when last open,
  // and the location of that shop.
  std::set<std::string> offered_;
  std::string offered_at_;
  const screens::Screen* bouquet_screen_ = nullptr;
  int bouquet_drags_ = 0;
  int exits_ = 0;
  int returns_ = 0;
  bool exit_pending_return_ = false;
  std::vector<BugTarget> bug_targets_;
  PlayerHand hand_;
  FarmWatch watch_;
  // Each power-up's state at the last look, by kind.
  std::map<std::string, std::string> power_up_states_;
  uint64_t clock_ms_ = 0;
  // The last press on a farm day: the farm it was on, its time left then
  // and the clock.
  const Farm* press_farm_ = nullptr;
  float press_time_left_ = 0.0f;
  uint64_t press_ms_ = 0;
  bool pressed_ = false;
  // The last press anywhere, on the clock.
  bool any_press_ = false;
  uint64_t last_press_ms_ = 0;
  // The last key pressed and the tick it went down.
  int last_key_ = -1;
  uint64_t last_key_tick_ = 0;
  // A hint names what to do: the player has read it, the thing is seen.
  bool reading_hint_ = false;
  // The lesson being read and the clock when it was first seen.
  const screens::Screen* read_hint_ = nullptr;
  uint64_t read_from_ms_ = 0;
};

}  // namespace orvan::velmora::testing
