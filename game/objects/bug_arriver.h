#pragma once
// The bugs of a location's farm arrive in waves, one wave per farm day,
// group after group at the location's arrive positions; thieves come for
// products that plants grow. What arrives comes from the location's
// "root/locations/<location>/bug_arriver" property group; which waves play
// follows a key that quests set.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/world/game_event_hub.h"
#include "libs/core/point2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class Bug;
class Product;
class Ridge;
class Vegetation;
class WayMap;

// What the arriver needs of its farm field. The farm answers for the game;
// tests answer with a field of their own.
class BugArriverField {
 public:
  virtual ~BugArriverField() = default;

  virtual WayMap& way_map() = 0;
  // The game is played on the casual difficulty.
  virtual bool casual() const = 0;
  // The day's weather factor on the pause after a group.
  virtual float bug_arrive_factor() const = 0;
  // A new bug of the kind on the field at the point; empty when it cannot
  // be made.
  virtual std::shared_ptr<Bug> add_bug(const std::string& kind, const math::Point2<int>& point) = 0;
  virtual void remove_bug(const std::shared_ptr<Bug>& bug) = 0;
  virtual int planted_ridge_count() const = 0;
  // The ridge the plant stands on, or null.
  virtual Ridge* ridge_of(const Vegetation* plant) = 0;
  // The ridge holds a plant that bears the product.
  virtual bool bears(const Ridge& ridge, const std::string& product) const = 0;
};

class BugArriver : public GameEventsListener {
 public:
  static constexpr std::int32_t record_version = 2;
  static constexpr std::int32_t wave_record_version = 2;

  struct Group {
    std::vector<std::string> bugs;
    float delay = 1.0f;
  };
  struct Wave {
    std::string key;
    std::vector<Group> groups;
  };
  struct StolenProduct {
    std::string bug_name;
    std::string product_name;
    std::int32_t min_arrive_time = 5;
    std::int32_t max_arrive_time = 10;
  };
  struct PendingTheft {
    Ridge* ridge = nullptr;
    std::string bug_name;
    std::string product_name;
    float timer = 0;
  };

  // Reads the location's waves at once (see load). The field outlives the
  // arriver.
  BugArriver(BugArriverField& field, std::string location);
  ~BugArriver() override;
  BugArriver(const BugArriver&) = delete;
  BugArriver& operator=(const BugArriver&) = delete;

  // (Re)reads waves, thieves and arrive positions from the location's data;
  // the running wave is emptied, the next wave index kept.
  void load();

  // One tick: pending thieves, then at most one bug of the running wave.
  // The farm calls it, or the game's hub does through on_update: not both.
  void update(float dt);
  void on_update(float dt) override { update(dt); }
  // A plant grew a product: a thief may be sent after it.
  void on_product_appeared(Vegetation* plant, Product* product) override;

  // Starts the next wave played under the current key (at a day's end).
  // Nothing starts when no wave carries the key.
  void next_wave();
  // Debug: plays the wave before the last one started.
  void previous_wave();
  // The running wave's first group comes at once (at a day's start).
  void skip_group_wait();

  // The key selecting the waves; another key stops the running wave.
  const std::string& key() const { return key_; }
  void set_key(const std::string& key) { key_ = key; }

  // One bug of the (marked) name at a free arrive position; empty when none
  // is free or the name gives no bug.
  std::shared_ptr<Bug> spawn_at_random_position(const std::string& name);
  // The kinds of every bug of the waves with the current key.
  std::set<std::string> bug_kinds() const;

  // Queries (and the debug overlay's numbers).
  const std::string& location() const { return location_; }
  const std::vector<Wave>& waves() const { return waves_; }
  const Wave& current() const { return current_; }
  const std::vector<StolenProduct>& stolen_products() const { return stolen_products_; }
  const std::vector<PendingTheft>& pending_thefts() const { return pending_thefts_; }
  const std::vector<math::Point2<int>>& arrive_positions() const { return arrive_positions_; }
  std::int32_t next_index() const { return next_index_; }
  std::int32_t current_index() const { return current_index_; }
  std::int32_t groups_done() const { return groups_done_; }
  std::int32_t wave_loop() const { return wave_loop_; }
  // The first group's delay (whole seconds) while more than one group waits.
  int wait() const;

  // The saved record: the running wave, the next index, the key and the
  // counters (versions 0 to 2 read). Waves come from the location data,
  // pending thieves are not kept.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  struct BugName;
  // Reads waves, thieves and positions; a later change of any of them in
  // the tree marks them for reading again at the next tick or wave.
  void read_data_();
  void refresh_();
  bool choose_arrive_position_(math::Point2<int>& out);
  std::shared_ptr<Bug> spawn_bug_(const std::string& name, const math::Point2<int>& point);
  void update_thefts_(float dt);

  BugArriverField& field_;
  std::string location_;
  std::vector<math::Point2<int>> arrive_positions_;
  std::vector<Wave> waves_;
  Wave current_;
  std::int32_t next_index_ = 0;
  std::int32_t current_index_ = 0;
  std::int32_t groups_done_ = 0;
  std::int32_t wave_loop_ = 0;
  std::string key_;
  std::vector<StolenProduct> stolen_products_;
  std::vector<PendingTheft> pending_thefts_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> holders_;
  bool data_changed_ = false;
};

void write_bug_arriver(io::OStream& out, const BugArriver& arriver);
void read_bug_arriver(io::IStream& in, BugArriver& arriver);

}  // namespace orvan::velmora
