// The whole game played through the real program on the game's own data by
// the scripted player: a new profile on casual to the end and its high
// score (with the first town's road watched on the way), the other ending
// from the same game, and a hardcore game to the end. Farm days run
// fast-forwarded (several farm steps per tick).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/game_main.h"
#include "game/economy/medal.h"
#include "game/economy/quest_log.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/product.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/town_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_session.h"
#include "game/world/high_scores.h"
#include "game/world/user.h"

namespace orvan::velmora::testing {
namespace {

// Farm steps per tick: VELMORA_CAMPAIGN_SPEED overrides it.
int fast_forward() {
  const char* speed = std::getenv("VELMORA_CAMPAIGN_SPEED");
  const int value = speed != nullptr ? std::atoi(speed) : 0;
  return value >= 1 ? value : 12;
}

// The hand's pace: a person's by default; VELMORA_CAMPAIGN_HAND=relaxed plays
// a slower one (for measuring what a relaxed player takes: the run's figures
// then differ from those the test holds).
HandPace hand() {
  HandPace pace;
  if (const char* kind = std::getenv("VELMORA_CAMPAIGN_HAND"); kind != nullptr && std::string(kind) == "relaxed") {
    pace.reaction_min_ms = 400;
    pace.reaction_max_ms = 700;
    pace.press_gap_ms = 500;
    pace.travel_base_ms = 150;
    pace.travel_per_bit_ms = 150;
    pace.scatter_px = 5.0f;
  }
  return pace;
}

std::shared_ptr<Game> game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

std::string where(const GameDriver& driver, const ScriptedPlayer& player) {
  std::ostringstream out;
  out << "top " << player.top_type() << " after \"" << player.last_action() << "\"";
  if (std::shared_ptr<Game> g = game())
    out << "; at " << g->current_location() << " day " << g->day() << " money " << g->money();
  for (const auto& box : driver.message_boxes()) out << "; reported: " << box.text;
  out << "; last actions:";
  const auto& all = player.actions();
  for (size_t i = all.size() > 12 ? all.size() - 12 : 0; i < all.size(); ++i) out << " | " << all[i];
  return out.str();
}

// Plays until `done`, at most `actions` actions; VELMORA_CAMPAIGN_TRACE
// prints every action with the game's day and purse.
bool play(GameDriver& driver, ScriptedPlayer& player, const std::function<bool()>& done, int actions) {
  const bool trace = std::getenv("VELMORA_CAMPAIGN_TRACE") != nullptr;
  for (int i = 0; i < actions; ++i) {
    if (done()) return true;
    player.play_until(done, 1);
    if (trace && !player.actions().empty()) {
      std::shared_ptr<Game> g = game();
      std::cerr << player.actions().back();
      if (g) std::cerr << "  [" << g->current_location() << " day " << g->day() << " money " << g->money() << "]";
      std::cerr << "\n";
    }
    if (driver.ended()) return done();
  }
  return done();
}

// Days per location and the purse after each day, for the balance notes.
std::string balance(const ScriptedPlayer& player) {
  std::map<std::string, int> days;
  std::ostringstream out;
  for (const DayNote& note : player.days()) ++days[note.location];
  out << "farm days " << player.days().size() << ":";
  for (const auto& [location, count] : days) out << " " << location << "=" << count;
  out << "\nmoney after each day:";
  for (const DayNote& note : player.days()) out << " " << note.location.substr(9) << "/" << note.money;
  out << "\nmedals:";
  if (GameSession* session = GameSession::instance(); session != nullptr && session->user())
    for (const MedalPtr& medal : session->user()->medals())
      if (medal) out << " " << medal->name() << "=" << medal->level();
  const FarmDeeds& deeds = player.deeds();
  out << "\nclicked at creatures " << deeds.bug_clicks << " times, hurt one " << deeds.bug_hits << " times";
  out << "\nclicked at blooms " << deeds.gather_clicks << " times, took one " << deeds.gathered << " times";
  out << "\npressed on the farm " << deeds.farm_clicks << " times, "
      << (deeds.click_gaps > 0 ? deeds.click_gap_ms / deeds.click_gaps : 0) << " ms apart on average, "
      << deeds.shortest_gap_ms << " ms at the least";
  out << "\nsold " << player.deeds().products_sold << " products, bought " << player.deeds().ridges_bought
      << " beds and " << player.deeds().storages_bought << " storages, " << player.deeds().plants_bought
      << " plants\n";
  out << "power-up levels bought:";
  for (const auto& [kind, count] : player.deeds().power_ups_bought) out << " " << kind << "=" << count;
  out << "\nclicks at glowing power-ups:";
  for (const auto& [kind, count] : player.deeds().power_up_clicks) out << " " << kind << "=" << count;
  out << "\npower-ups set to work:";
  for (const auto& [kind, count] : player.deeds().power_up_uses) out << " " << kind << "=" << count;
  out << "\n";
  return out.str();
}

// What the scripted player's games come to: farm days at each location and
// the medals won. Every build plays the same game, so every build gives these
// figures; a change of the data or of the player moves them, and each run
// prints its line ("outcome: ...") to write here (content/README.md gives
// them too, with the balance lines the runs print before it).
const std::map<std::string, std::string> expected_outcomes = {
    {"casual",
     "days 8 5 4 7 10; medals fast_reaction=3 dont_hit_vegetation=2 game_complete=2 dont_die_vegetation=3 bug_kill=2 "
     "game_win=1 bouqet_medal=3 trade_medal=2 gather_product=2 dragon_medal=3"},
    {"hardcore",
     "days 8 6 6 7 12; medals fast_reaction=3 dont_hit_vegetation=2 game_complete=2 dont_die_vegetation=2 bug_kill=2 "
     "game_win=1 bouqet_medal=3 trade_medal=2 gather_product=2 dragon_medal=3"},
};

// The hand keeps a person's pace: never two presses of a day closer than
// its shortest gap, creatures clicked at often enough to matter, and a
// few misses.
void expect_person_pace(const ScriptedPlayer& player) {
  const FarmDeeds& deeds = player.deeds();
  EXPECT_GT(deeds.bug_clicks, 100);
  EXPECT_GT(deeds.click_gaps, 1000);
  EXPECT_GE(deeds.shortest_gap_ms, HandPace().press_gap_ms);
  // Some clicks meet nothing, as a person's do, but few: under one in ten.
  EXPECT_GT(deeds.bug_clicks - deeds.bug_hits, 0);
  EXPECT_LT((deeds.bug_clicks - deeds.bug_hits) * 10, deeds.bug_clicks);
  EXPECT_GT(deeds.gather_clicks - deeds.gathered, 0);
  EXPECT_LT((deeds.gather_clicks - deeds.gathered) * 10, deeds.gather_clicks);
}

// The scripted player's game as `expected_outcomes` writes it.
std::string outcome(const ScriptedPlayer& player) {
  std::map<std::string, int> days;
  for (const DayNote& note : player.days()) ++days[note.location];
  std::ostringstream out;
  out << "days";
  for (const auto& [location, count] : days) out << " " << count;
  out << "; medals";
  if (GameSession* session = GameSession::instance(); session != nullptr && session->user())
    for (const MedalPtr& medal : session->user()->medals())
      if (medal && medal->level() > 0) out << " " << medal->name() << "=" << medal->level();
  return out.str();
}

// The run's row of the table of measured runs in content/README.md: farm
// days per location and in all, clicks at creatures and blooms (how many
// met nothing), the blooms thieves come for, picked of opened, and the
// presses on the farm (the mean and the shortest gap between two of a day).
std::string readme_row(const std::string& run, const ScriptedPlayer& player, std::pair<int, int> blooms) {
  std::map<std::string, int> days;
  for (const DayNote& note : player.days()) ++days[note.location];
  const FarmDeeds& deeds = player.deeds();
  std::ostringstream out;
  out << "| " << run << " |";
  for (const auto& [location, count] : days) out << " " << count << " |";
  out << " " << player.days().size() << " | " << deeds.bug_clicks << " (" << deeds.bug_clicks - deeds.bug_hits
      << ") | " << deeds.gather_clicks << " (" << deeds.gather_clicks - deeds.gathered << ") | " << blooms.first
      << " of " << blooms.second << " | " << deeds.farm_clicks << " ("
      << (deeds.click_gaps > 0 ? deeds.click_gap_ms / deeds.click_gaps : 0) << " ms, " << deeds.shortest_gap_ms
      << " ms) |";
  return out.str();
}

// The table's row for the run as content/README.md has it; "" for none.
std::string readme_row_written(const std::string& run) {
  std::ifstream in(VELMORA_CONTENT_README);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("| " + run + " |", 0) == 0) return line;
  return {};
}

// Where the scripted player's game lands in the high scores (0 first) of
// a table that held only the defaults, and the level of "game_complete" it
// earns: the defaults (content/xml/en/default_scores_en.xml) are set from
// these runs, three days quicker for the first place, so that a player of
// its pace takes the second place and silver (the first three), a better
// one gold, and a slower one still a place among the defaults.
struct Landing {
  int place;
  int medal_level;
};
const std::map<std::string, Landing> expected_landings = {{"casual", {1, 2}}, {"hardcore", {1, 2}}};

void expect_landing(const std::string& run, const std::string& name) {
  const std::vector<ScoreEntry>& scores = score_table(score_key(*game())).entries();
  std::ostringstream table;
  int place = -1;
  for (size_t i = 0; i < scores.size(); ++i) {
    table << " | " << scores[i].name << " " << scores[i].days << " days " << scores[i].money;
    if (scores[i].name == name && place < 0) place = static_cast<int>(i);
  }
  std::cout << "high scores:" << table.str() << "\n";
  EXPECT_EQ(place, expected_landings.at(run).place) << "the high scores:" << table.str();
  const MedalPtr complete = find_medal(GameSession::instance()->user()->medals(), "game_complete");
  ASSERT_NE(complete, nullptr);
  EXPECT_EQ(complete->level(), expected_landings.at(run).medal_level) << "place " << place;
}

// The blooms thieves come for (a farm's bug arriver sends one after each),
// opened and picked at each location: a player who picks a bloom a
// person's reaction after it opens keeps two in three at least from the
// thieves.
class BloomWatch : public GameEventsListener {
 public:
  ~BloomWatch() override {
    if (std::shared_ptr<Game> g = game_.lock()) g->events().remove_listener(this);
  }

  // Listens to the current game (a loaded game is another).
  void follow(const std::shared_ptr<Game>& g) {
    if (!g || g == game_.lock()) return;
    if (std::shared_ptr<Game> old = game_.lock()) old->events().remove_listener(this);
    game_ = g;
    g->events().add_listener(this);
  }

  void on_product_appeared(Vegetation*, Product* product) override {
    if (const std::string key = key_of_(product); !key.empty()) ++opened_[key];
  }
  void on_product_gathered(Vegetation*, Product* product) override {
    if (const std::string key = key_of_(product); !key.empty()) ++picked_[key];
  }

  // "location_3 sunflower 60/70": picked of opened.
  std::string report() const {
    std::ostringstream out;
    out << "blooms thieves come for, picked/opened:";
    for (const auto& [key, opened] : opened_) out << " " << key << " " << picked_of_(key) << "/" << opened;
    return out.str();
  }

  // Picked and opened over the whole game.
  std::pair<int, int> totals() const {
    int picked = 0, opened = 0;
    for (const auto& [key, count] : opened_) {
      opened += count;
      picked += picked_of_(key);
    }
    return {picked, opened};
  }

  void expect_most_picked() const {
    EXPECT_FALSE(opened_.empty()) << "no thief came for a bloom";
    for (const auto& [key, opened] : opened_)
      EXPECT_GE(picked_of_(key) * 3, opened * 2) << key << ": " << report();
  }

 private:
  int picked_of_(const std::string& key) const {
    const auto found = picked_.find(key);
    return found == picked_.end() ? 0 : found->second;
  }

  // "<location> <product>" for a product the location's thieves steal, else "".
  std::string key_of_(Product* product) const {
    std::shared_ptr<Game> g = game_.lock();
    std::shared_ptr<Farm> farm = g ? g->current_farm() : nullptr;
    if (product == nullptr || farm == nullptr || farm->bug_arriver() == nullptr) return {};
    const std::string name = product->name();
    for (const BugArriver::StolenProduct& stolen : farm->bug_arriver()->stolen_products())
      if (stolen.product_name == name) return g->current_location() + " " + name;
    return {};
  }

  std::weak_ptr<Game> game_;
  std::map<std::string, int> opened_;
  std::map<std::string, int> picked_;
};

// The road from the first town's first talk to the road north, watched
// after every action: a new player is never left without a named next
// thing to do (the quest log holds a task of the first town, or one of its
// givers talks or stands there as the talker), and the road's price stands
// in the log before farm day 2 and before the purse holds it.
class FirstRoadWatch {
 public:
  explicit FirstRoadWatch(const ScriptedPlayer& player) : player_(player) {}

  void note(Game& g) {
    if (g.is_town_enabled("location_2")) {
      reached_ = true;
      return;
    }
    in_town_ = in_town_ || player_.top_type() == "TownScreen";
    if (!in_town_) return;
    days_.insert(g.day());
    if (!named_(g) && unnamed_.size() < 5)
      unnamed_.push_back("day " + std::to_string(g.day()) + " on " + player_.top_type() + " after \"" +
                         player_.last_action() + "\"");
    if (price_days_started_ < 0 && price_named_(g)) price_days_started_ = player_.deeds().days_started;
    if (price_days_started_ < 0) richest_before_price_ = std::max(richest_before_price_, g.money());
  }

  void expect_kept() const {
    ASSERT_TRUE(reached_);
    EXPECT_EQ(unnamed_, std::vector<std::string>()) << "nothing named the next thing to do";
    EXPECT_GE(price_days_started_, 0) << "the road's price was never in the log";
    EXPECT_LE(price_days_started_, 1) << "the price comes before farm day 2";
    EXPECT_LT(richest_before_price_, 500) << "the purse held the road's price before the log named it";
    EXPECT_GE(days_.size(), 4u) << "the road spans several days";
  }

 private:
  static constexpr const char* town_ = "location_1";

  bool named_(Game& g) const {
    for (const auto& [key, entry] : g.quest_log().entries())
      if (entry.location == town_ && !entry.tasks.empty()) return true;
    if (player_.top_type() == "QuestDialogScreen") return true;
    // A hint on top names it: the town's first one points at the talker.
    if (player_.top_type() == "TutorialScreen") return true;
    auto* screen = player_.top_as<TownScreen>();
    return screen != nullptr && screen->talker() != nullptr;
  }

  static bool price_named_(Game& g) {
    for (const auto& [key, entry] : g.quest_log().entries())
      for (const QuestLogTask& task : entry.tasks)
        if (entry.location == town_ && task.item == "money" && task.with_count && task.count == 500) return true;
    return false;
  }

  const ScriptedPlayer& player_;
  bool in_town_ = false;
  bool reached_ = false;
  int price_days_started_ = -1;
  int richest_before_price_ = 0;
  std::set<int> days_;
  std::vector<std::string> unnamed_;
};

class CampaignTest : public ::testing::Test {
 protected:
  CampaignTest() {
    entry_parts() = program_entry_parts();
    options.data = project_data_menu_first();
    // The loading work runs on a worker: each step waits for it, so the run
    // plays the same on a loaded machine as on a quiet one.
    options.wait_for_loading = true;
  }
  ~CampaignTest() override { entry_parts() = EntryParts(); }

  DriverOptions options;
};

bool ended_game(const std::string& ending) {
  std::shared_ptr<Game> g = game();
  return g && g->has_mark("win") && g->has_mark("highscored") && g->has_mark(ending + "_comics");
}

// The per-user folder's files as they are now, to start another run from.
std::vector<DataFile> user_files(const GameDriver& driver) {
  namespace fs = std::filesystem;
  std::vector<DataFile> files;
  const fs::path root(driver.user_folder());
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) {
      const std::string path = fs::relative(entry.path(), root).generic_string();
      files.push_back({path, driver.read_user_file(path)});
    }
  return files;
}

// Whether play itself raised a special skill (a kind of pest or of plant).
bool has_special_skill_up(const Game& g) {
  for (const auto& [key, factor] : const_cast<Game&>(g).skills().factors())
    if (key.rfind("attack_specific_", 0) == 0 || key.rfind("new_product_specific_", 0) == 0) return true;
  return false;
}

// Every power-up the later shops list is bought and put to work at least once.
void expect_every_power_up(const ScriptedPlayer& player) {
  for (const char* kind : {"owl", "altar", "neptun", "horn", "clock"}) {
    const auto bought = player.deeds().power_ups_bought.find(kind);
    const auto used = player.deeds().power_up_uses.find(kind);
    EXPECT_TRUE(bought != player.deeds().power_ups_bought.end() && bought->second > 0) << kind << " bought";
    EXPECT_TRUE(used != player.deeds().power_up_uses.end() && used->second > 0)
        << kind << " set to work";
  }
}

// The screens of the whole road, each of which the player must have seen.
std::vector<std::string> road_screens_missed(const std::vector<std::string>& visited) {
  const char* road[] = {"NewUserScreen",       "MainMenuScreen",    "SelectDifficultScreen", "ComicsScreen",
                        "GlobalMapScreen",     "TownScreen",        "QuestDialogScreen",     "ShopScreenFarm",
                        "BouquetsScreen",      "GameScreen",        "ContinueDayScreen",     "TutorialScreen",
                        "LevelUpScreen",       "GameMenuScreen",    "NewOrContinueGameScreen",
                        "HighScoresScreen"};
  std::vector<std::string> missed;
  for (const char* screen : road)
    if (std::find(visited.begin(), visited.end(), screen) == visited.end()) missed.push_back(screen);
  return missed;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += name + " ";
  return out;
}

// A new profile on casual to the end, the first ending chosen, leaving
// once for the main menu and coming back into the saved game; then the
// game continued from the autosave before the choice, the second chosen.
TEST_F(CampaignTest, CasualFromANewProfileToTheEnd) {
  std::vector<DataFile> before_the_end;
  {
    GameDriver driver(options);
    PlayerGoals goals;
    goals.campaign = true;
    goals.fast_forward = fast_forward();
    goals.hand = hand();
    goals.exit_after_days = 3;
    ScriptedPlayer player(driver, goals);
    FirstRoadWatch first_road(player);
    BloomWatch blooms;
    size_t days_kept = 0;
    const bool won = play(driver, player, [&] {
      std::shared_ptr<Game> g = game();
      blooms.follow(g);
      if (g) first_road.note(*g);
      // The files after each farm day before the win: the last of them comes
      // before the choice (the win itself is saved at once), kept for the other ending.
      if (g && !g->has_mark("win") && player.days().size() != days_kept) {
        days_kept = player.days().size();
        before_the_end = user_files(driver);
      }
      return ended_game("win_var_1") && player.top_type() == "GlobalMapScreen";
    }, 200000);
    std::cout << balance(player) << blooms.report() << "\noutcome: " << outcome(player) << "\n"
              << readme_row("casual", player, blooms.totals()) << "\n";
    ASSERT_TRUE(won) << where(driver, player);
    EXPECT_EQ(outcome(player), expected_outcomes.at("casual"));
    EXPECT_EQ(readme_row_written("casual"), readme_row("casual", player, blooms.totals()))
        << "content/README.md's measured row";
    expect_landing("casual", "Anna");
    expect_person_pace(player);
  expect_every_power_up(player);
    blooms.expect_most_picked();
    first_road.expect_kept();
    EXPECT_EQ(game()->difficulty(), Difficult::casual);
    EXPECT_FALSE(game()->has_mark("win_var_2_comics"));
    const std::vector<ScoreEntry>& scores = score_table(score_key(*game())).entries();
    EXPECT_TRUE(std::any_of(scores.begin(), scores.end(), [](const ScoreEntry& e) { return e.name == "Anna"; }));
    EXPECT_TRUE(has_special_skill_up(*game()));
    // The bouquets it ties win the Bouquet master's bronze at least.
    const MedalPtr bouquets = find_medal(GameSession::instance()->user()->medals(), "bouqet_medal");
    ASSERT_NE(bouquets, nullptr);
    EXPECT_GE(bouquets->level(), 1);
    EXPECT_EQ(player.exits(), 1);
    EXPECT_EQ(player.returns(), 1) << "back into the saved game after the main menu";
    EXPECT_EQ(road_screens_missed(player.visited()), std::vector<std::string>()) << joined(player.visited());
    EXPECT_TRUE(driver.message_boxes().empty()) << where(driver, player);
  }
  ASSERT_FALSE(before_the_end.empty());
  options.user_files = before_the_end;
  GameDriver driver(options);
  PlayerGoals goals;
  goals.campaign = true;
  goals.continue_game = true;
  goals.ending = 2;
  goals.fast_forward = fast_forward();
  goals.hand = hand();
  ScriptedPlayer player(driver, goals);
  ASSERT_TRUE(play(driver, player,
                   [&] { return ended_game("win_var_2") && player.top_type() == "GlobalMapScreen"; }, 20000))
      << where(driver, player);
  EXPECT_FALSE(game()->has_mark("win_var_1_comics"));
  EXPECT_TRUE(driver.message_boxes().empty()) << where(driver, player);
}

// A hardcore game to the end, the first ending chosen.
TEST_F(CampaignTest, HardcoreToTheEnd) {
  GameDriver driver(options);
  PlayerGoals goals;
  goals.campaign = true;
  goals.hardcore = true;
  goals.fast_forward = fast_forward();
  goals.hand = hand();
  ScriptedPlayer player(driver, goals);
  BloomWatch blooms;
  const bool reached = play(driver, player, [&] {
    blooms.follow(game());
    return ended_game("win_var_1") && player.top_type() == "GlobalMapScreen";
  }, 200000);
  std::cout << balance(player) << blooms.report() << "\noutcome: " << outcome(player) << "\n"
            << readme_row("hardcore", player, blooms.totals()) << "\n";
  ASSERT_TRUE(reached) << where(driver, player);
  EXPECT_EQ(outcome(player), expected_outcomes.at("hardcore"));
  EXPECT_EQ(readme_row_written("hardcore"), readme_row("hardcore", player, blooms.totals()))
      << "content/README.md's measured row";
  expect_landing("hardcore", "Anna");
  expect_person_pace(player);
  expect_every_power_up(player);
  blooms.expect_most_picked();
  EXPECT_EQ(game()->difficulty(), Difficult::hardcore);
  EXPECT_TRUE(driver.message_boxes().empty()) << where(driver, player);
}

}  // namespace
}  // namespace orvan::velmora::testing
