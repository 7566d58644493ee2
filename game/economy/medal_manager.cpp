/*
 * Turns game events into progress on the profile's medals and queues the names of earned ones in
 * the game. A manager joins the event hub when constructed, but a later event does its one-time
 * set-up, which finds the medal and reads a threshold for each level. From then on the handlers
 * move the counter inside the medal object shared with the profile, while that medal can still
 * rise. The award check runs at the day end, or at once for sales and bouquets. No level is raised
 * here, so the old threshold applies until the taker of the award raises it.
 */
#include "game/economy/medal_manager.h"

#include "game/objects/product.h"
#include "game/world/game.h"
#include "libs/properties/property_holder.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

constexpr const char* levels_root = "root/trophy_room_screen/medals/";
constexpr std::int32_t default_threshold = 10;
constexpr std::int32_t default_min_clicks = 20;

// One source for all managers. The local static is built on the first call, so it can be installed
// even during static initialisation.
MedalManager::ProfileMedals& profile_medals() {
  static MedalManager::ProfileMedals source;
  return source;
}

DontDieVegetationMedalManager::WaterLeft& water_left() {
  static DontDieVegetationMedalManager::WaterLeft reader;
  return reader;
}

}  // namespace

// --- MedalManager -----------------------------------------------------------------------

void MedalManager::set_profile_medals(ProfileMedals source) {
  profile_medals() = std::move(source);
}

MedalManager::MedalManager(Game* game, const char* medal_name, const char* property,
                           std::int32_t default_threshold)
    : game_(game),
      medal_name_(medal_name),
      property_(property),
      default_threshold_(default_threshold) {
  if (game_) game_->events().add_listener(this);
}

MedalManager::~MedalManager() {
  if (game_) game_->events().remove_listener(this);
}

// ready_ is set before the lookup, so a manager that finds no medal does not search again and
// stays idle. The profile source must be installed before the first event that leads here.
void MedalManager::set_up() {
  if (ready_) return;
  ready_ = true;
  MedalList* medals = game_ && profile_medals() ? profile_medals()(*game_) : nullptr;
  medal_ = medals ? find_medal(*medals, medal_name_) : nullptr;
  levels_.clear();
  if (!medal_) return;
  const std::int32_t count = medal_->max_level();
  // Entry i is the price of rising from level i to i + 1: a highest level of 3 gives entries 0 to
  // 2.
  for (std::int32_t i = 0; i < count; ++i) {
    // Each entry has its own heap object because the updater is given the address of its
    // threshold, which must not move when levels_ grows.
    auto level = std::make_shared<LevelData>();
    level->holder = std::make_shared<tandel::TandelPropertyHolder>(
        levels_root + medal_name_ + "/level_" + std::to_string(i), true);
    // The updater keeps the threshold on later edits of the property.
    level->threshold = level->holder->value_int(
        property_, default_threshold_, properties::make_value_updater(&level->threshold));
    levels_.push_back(std::move(level));
  }
}

// Leaves the argument untouched on false. The level is compared as unsigned, so -1 becomes
// 4294967295 and is refused instead of indexing before the first entry.
bool MedalManager::current_threshold(std::int32_t& threshold) const {
  if (!medal_) return false;
  const auto level = static_cast<std::uint32_t>(medal_->level());
  if (level >= static_cast<std::uint32_t>(medal_->max_level()) || level >= levels_.size())
    return false;
  threshold = levels_[level]->threshold;
  return true;
}

// One check queues at most one award and keeps no remainder: 12 counted against a threshold of 10
// gives one award and a counter of 0.
void MedalManager::check_award(CountingMedal& medal) {
  std::int32_t threshold = 0;
  if (!current_threshold(threshold) || medal.count() < threshold) return;
  // No null check is needed: a threshold exists only if set_up found a medal, and that takes a
  // game.
  game_->queue_medal(medal.name());
  medal.reset_count();
}

// --- GatherProductMedalManager --------------------------------------------------------

GatherProductMedalManager::GatherProductMedalManager(Game* game)
    : MedalManagerOf(game, "products_count", default_threshold) {}

// Runs on every update, but set_up returns at once after the first.
void GatherProductMedalManager::on_update(float) { set_up(); }

void GatherProductMedalManager::on_product_gathered(Vegetation*, Product* product) {
  if (!open_typed() || !product) return;
  const std::string& name = product->name();
  // back() on an empty string is undefined, so nameless products leave here.
  if (name.empty()) return;
  // Just the last character counts: at level 1 the wanted digit is "2", so both "apple_2" and
  // "rose_12" match. One character is enough while the highest level is 3.
  if (std::string(1, name.back()) == std::to_string(medal()->level() + 1)) typed()->add_count();
}

void GatherProductMedalManager::on_day_end() {
  if (open_typed()) check_award(*typed());
}

// --- the streaks --------------------------------------------------------------------------

template <class Kind>
CareDaysMedalManager<Kind>::CareDaysMedalManager(Game* game)
    : MedalManagerOf<Kind>(game, "care_days", default_threshold) {}

template <class Kind>
void CareDaysMedalManager<Kind>::on_update(float) {
  // The base class depends on Kind, so its members are found only through this->.
  this->set_up();
}

// Clears the streak at once and marks the day, so that the coming day end does not count it as a
// clean one.
template <class Kind>
void CareDaysMedalManager<Kind>::break_streak() {
  if (!this->open_typed()) return;
  this->typed()->reset_count();
  failed_today_ = true;
}

template <class Kind>
void CareDaysMedalManager<Kind>::on_day_end() {
  if (!this->is_ready()) return;
  // The mark is dropped before the medal is looked at, so it lasts no longer than its own day even
  // if the medal reached its highest level meanwhile.
  if (failed_today_) {
    failed_today_ = false;
    return;
  }
  if (!this->open_typed()) return;
  this->typed()->add_count();
  this->check_award(*this->typed());
}

// The member bodies are in this source file, so other units link against these instantiations; a
// new streak medal needs its own line here.
template class CareDaysMedalManager<DontHitVegetationMedal>;
template class CareDaysMedalManager<DontDieVegetationMedal>;

DontHitVegetationMedalManager::DontHitVegetationMedalManager(Game* game)
    : CareDaysMedalManager(game) {}

void DontHitVegetationMedalManager::on_vegetation_attacked(Vegetation*, float) {
  break_streak();
}

void DontDieVegetationMedalManager::set_water_left(WaterLeft reader) {
  water_left() = std::move(reader);
}

DontDieVegetationMedalManager::DontDieVegetationMedalManager(Game* game)
    : CareDaysMedalManager(game) {}

void DontDieVegetationMedalManager::on_vegetation_died(Vegetation* vegetation) {
  // A plant that dies with water left did not dry out.
  if (vegetation && water_left() && water_left()(*vegetation) > 0) return;
  break_streak();
}

// --- TargetClicksMedalManager ---------------------------------------------------------

TargetClicksMedalManager::TargetClicksMedalManager(Game* game)
    : MedalManagerOf(game, "min_clicks", default_min_clicks) {}

void TargetClicksMedalManager::on_update(float) { set_up(); }

// The click's result stays in click_hit_ until the next begin_click, so each click must start with
// that call or it inherits the previous hit.
void TargetClicksMedalManager::end_click() {
  if (!open_typed()) return;
  if (click_hit_) {
    typed()->count_hit();
  } else {
    typed()->count_miss();
  }
}

// Checks without clearing; on_farm_day_finished starts the new day and has to come after this
// event. With a threshold of 20, 20 hits without a miss earn the award and 19 do not.
void TargetClicksMedalManager::on_day_end() {
  if (!open_typed()) return;
  TargetClicksMedal& clicks = *typed();
  std::int32_t threshold = 0;
  if (clicks.missed() || !current_threshold(threshold) || clicks.hits() < threshold) return;
  game()->queue_medal(clicks.name());
}

void TargetClicksMedalManager::on_farm_day_finished() {
  set_up();
  if (open_typed()) typed()->reset();
}

// --- BugKillMedalManager --------------------------------------------------------------

BugKillMedalManager::BugKillMedalManager(Game* game)
    : MedalManagerOf(game, "bugs_kill", default_threshold) {}

void BugKillMedalManager::on_update(float) { set_up(); }

void BugKillMedalManager::on_bug_killed(Bug*) {
  if (open_typed()) typed()->add_count();
}

void BugKillMedalManager::on_day_end() {
  if (open_typed()) check_award(*typed());
}

// --- FastReactionMedalManager ---------------------------------------------------------

FastReactionMedalManager::FastReactionMedalManager(Game* game)
    : MedalManagerOf(game, "fast_moves", default_threshold) {}

void FastReactionMedalManager::on_update(float) { set_up(); }

void FastReactionMedalManager::on_fast_pour() {
  if (open_typed()) typed()->add_count();
}

void FastReactionMedalManager::on_fast_gather() {
  if (open_typed()) typed()->add_count();
}

void FastReactionMedalManager::on_day_end() {
  // Asks for the medal apart from is_open, so the counter is also cleared at the highest level.
  if (!is_ready() || !typed()) return;
  if (is_open()) check_award(*typed());
  // The count is per day.
  typed()->reset_count();
}

// --- TradeMedalManager ----------------------------------------------------------------

TradeMedalManager::TradeMedalManager(Game* game)
    : MedalManagerOf(game, "money", default_threshold) {}

void TradeMedalManager::on_start() { set_up(); }

void TradeMedalManager::on_goods_sold(int money) {
  // Nothing raises the start event every game, so a sale sets up too.
  set_up();
  if (!open_typed()) return;
  typed()->add_money(money);
  check_award(*typed());
}

// Clearing waits for this event, so a sale made after the day end still belongs to the old day.
void TradeMedalManager::on_farm_day_finished() {
  set_up();
  if (open_typed()) typed()->reset_count();
}

// --- BouqetMedalManager ---------------------------------------------------------------

BouqetMedalManager::BouqetMedalManager(Game* game)
    : MedalManagerOf(game, "bouqet_count", default_threshold) {}

void BouqetMedalManager::on_start() { set_up(); }

// The first manager of this type in the hub's order decides. When it is destroyed it leaves the
// hub and the next one takes over, with the count intact because it is kept in the medal.
bool BouqetMedalManager::is_counting() const {
  for (GameEventsListener* listener : game()->events().listeners()) {
    if (dynamic_cast<BouqetMedalManager*>(listener)) return listener == this;
  }
  return false;
}

void BouqetMedalManager::on_bouquet_made(const FarmBouquetData&) {
  // Every farm has a manager on the game's hub; the first one counts for all
  // of them, so a bouquet counts once however many farms exist.
  if (!is_counting()) return;
  set_up();
  if (!open_typed()) return;
  typed()->add_count();
  check_award(*typed());
}

// --- GameMedalManagers ----------------------------------------------------------------

GameMedalManagers::GameMedalManagers(Game* game)
    : gather_product(std::make_shared<GatherProductMedalManager>(game)),
      dont_hit_vegetation(std::make_shared<DontHitVegetationMedalManager>(game)),
      dont_die_vegetation(std::make_shared<DontDieVegetationMedalManager>(game)),
      target_clicks(std::make_shared<TargetClicksMedalManager>(game)),
      bug_kill(std::make_shared<BugKillMedalManager>(game)),
      fast_reaction(std::make_shared<FastReactionMedalManager>(game)),
      trade(std::make_shared<TradeMedalManager>(game)) {}

}  // namespace orvan::velmora
