#pragma once
// Medal managers: each listens to the game's events for one counting medal
// of the player's profile, moves its counter and, when the counter reaches
// the threshold of the medal's current level, queues the medal's name in
// the game for an award (the screens raise the level when they show it).
// Managers are not saved: progress across days lives in the profile.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/medal.h"
#include "game/world/game_event_hub.h"

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class Game;

class MedalManager : public GameEventsListener {
 public:
  // One level of the medal: its threshold follows the property
  // "root/trophy_room_screen/medals/<medal>/level_<i>/<property>".
  struct LevelData {
    std::int32_t threshold = 0;
    std::shared_ptr<tandel::TandelPropertyHolder> holder;
  };
  using LevelPtr = std::shared_ptr<LevelData>;

  // How a manager finds the medal list of the profile that plays the game;
  // the game session installs it. Without one (or when it answers null) the
  // managers find no medal and stay idle.
  using ProfileMedals = std::function<MedalList*(Game& game)>;
  static void set_profile_medals(ProfileMedals source);

  ~MedalManager() override;
  MedalManager(const MedalManager&) = delete;
  MedalManager& operator=(const MedalManager&) = delete;

  // One-time: finds the profile's medal and binds the level thresholds.
  void set_up();
  bool is_ready() const { return ready_; }
  // The profile's medal, empty before set-up or when the profile lacks it.
  const MedalPtr& medal() const { return medal_; }
  const std::vector<LevelPtr>& levels() const { return levels_; }
  const std::string& medal_name() const { return medal_name_; }

 protected:
  MedalManager(Game* game, const char* medal_name, const char* property,
               std::int32_t default_threshold);

  // A medal below its highest level still moves.
  bool is_open() const { return medal_ && medal_->can_level_up(); }
  // The threshold of the medal's current level, or false when it has none.
  bool current_threshold(std::int32_t& threshold) const;
  // Queues the award and restarts the counter once the current level's
  // threshold is reached.
  void check_award(CountingMedal& medal);
  Game* game() const { return game_; }

 private:
  Game* game_;
  MedalPtr medal_;
  bool ready_ = false;
  std::vector<LevelPtr> levels_;
  std::string medal_name_;
  std::string property_;
  std::int32_t default_threshold_;
};

// A manager typed by its medal kind.
template <class Kind>
class MedalManagerOf : public MedalManager {
 protected:
  MedalManagerOf(Game* game, const char* property, std::int32_t default_threshold)
      : MedalManager(game, Kind::kind_name, property, default_threshold) {}
  // The medal when set-up found one of the right kind, else null.
  Kind* typed() const { return dynamic_cast<Kind*>(medal().get()); }
  bool open_typed() const { return is_ready() && is_open() && typed(); }
};

// Products whose item name ends in the digit of the medal's level + 1.
class GatherProductMedalManager : public MedalManagerOf<GatherProductMedal> {
 public:
  explicit GatherProductMedalManager(Game* game);
  void on_update(float dt) override;
  void on_product_gathered(Vegetation* origin, Product* product) override;
  void on_day_end() override;
};

// The two streaks of days without a plant harmed: a day on which the streak
// broke is not counted, the next clean day counts 1.
template <class Kind>
class CareDaysMedalManager : public MedalManagerOf<Kind> {
 public:
  void on_update(float dt) override;
  void on_day_end() override;
  bool failed_today() const { return failed_today_; }

 protected:
  explicit CareDaysMedalManager(Game* game);
  void break_streak();

 private:
  bool failed_today_ = false;
};

class DontHitVegetationMedalManager : public CareDaysMedalManager<DontHitVegetationMedal> {
 public:
  explicit DontHitVegetationMedalManager(Game* game);
  void on_vegetation_attacked(Vegetation* vegetation, float damage) override;
};

class DontDieVegetationMedalManager : public CareDaysMedalManager<DontDieVegetationMedal> {
 public:
  // The remaining water time of a plant; the plants install it. Without one
  // every death counts as drying out.
  using WaterLeft = std::function<float(const Vegetation& vegetation)>;
  static void set_water_left(WaterLeft reader);

  explicit DontDieVegetationMedalManager(Game* game);
  void on_vegetation_died(Vegetation* vegetation) override;
};

// One day's clicks on the field; the farm's click handler reports through
// begin_click, mark_hit and end_click.
class TargetClicksMedalManager : public MedalManagerOf<TargetClicksMedal> {
 public:
  explicit TargetClicksMedalManager(Game* game);
  void on_update(float dt) override;
  void on_farm_day_finished() override;
  void on_day_end() override;

  void begin_click() { click_hit_ = false; }
  void mark_hit() { click_hit_ = true; }
  void end_click();
  bool click_hit() const { return click_hit_; }

 private:
  bool click_hit_ = false;
};

class BugKillMedalManager : public MedalManagerOf<BugKillMedal> {
 public:
  explicit BugKillMedalManager(Game* game);
  void on_update(float dt) override;
  void on_bug_killed(Bug* bug) override;
  void on_day_end() override;
};

// Fast pours and gathers count per day.
class FastReactionMedalManager : public MedalManagerOf<FastReactionMedal> {
 public:
  explicit FastReactionMedalManager(Game* game);
  void on_update(float dt) override;
  void on_fast_pour() override;
  void on_fast_gather() override;
  void on_day_end() override;
};

// Money from sales, counted per day; set up by the start event or its own
// first event.
class TradeMedalManager : public MedalManagerOf<TradeMedal> {
 public:
  explicit TradeMedalManager(Game* game);
  void on_start() override;
  void on_farm_day_finished() override;
  void on_goods_sold(int money) override;
};

// Bouquets add up over days; set up by the start event or the first
// bouquet. Every farm has one, and only the first on the hub counts.
class BouqetMedalManager : public MedalManagerOf<BouqetMedal> {
 public:
  explicit BouqetMedalManager(Game* game);
  void on_start() override;
  void on_farm_day_finished() override {}
  void on_bouquet_made(const FarmBouquetData& bouquet) override;
  bool is_counting() const;
};

// The seven managers a game holds, made in the game's order.
struct GameMedalManagers {
  explicit GameMedalManagers(Game* game);

  std::shared_ptr<GatherProductMedalManager> gather_product;
  std::shared_ptr<DontHitVegetationMedalManager> dont_hit_vegetation;
  std::shared_ptr<DontDieVegetationMedalManager> dont_die_vegetation;
  std::shared_ptr<TargetClicksMedalManager> target_clicks;
  std::shared_ptr<BugKillMedalManager> bug_kill;
  std::shared_ptr<FastReactionMedalManager> fast_reaction;
  std::shared_ptr<TradeMedalManager> trade;
};

}  // namespace orvan::velmora
