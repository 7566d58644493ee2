#pragma once
// A town's side of the quest engine: which quests are enabled, which
// sub-quests each quest giver (holder) offers now, whether anything changed
// since the town screen built its quest givers, and the game's own quest
// actions and conditions, which it hands to the handlers the game installs.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/economy/quest.h"
#include "game/economy/quest_contract.h"

namespace orvan::velmora {

class Game;
class Quests;
class Town;

// The answers of a sub-quest's single question that were active.
struct SubQuestState {
  std::string name;
  std::vector<bool> answers;

  // Flags only for a dialogue of exactly one item that is a question.
  void capture(const SubQuest& sub_quest, QuestsEvents& events);
  // A newly active answer, another shape, or a dialogue not made of one
  // question; an answer that stopped being active is no change.
  bool differs(const SubQuest& sub_quest, QuestsEvents& events) const;

  void write(io::OStream& out) const;
  void read(io::IStream& in);
};

// A giver's sub-quests by quest name, then sub-quest name, never by
// address: what a giver offers reads the same in every build.
struct SubQuestOrder {
  bool operator()(const SubQuest* a, const SubQuest* b) const;
};
using SubQuests = std::set<SubQuest*, SubQuestOrder>;

class QuestManager : public QuestsEvents {
 public:
  // What the action "store_state" keeps and "restore_state" puts back.
  struct StoredState {
    static constexpr std::size_t kinds = 5;
    static constexpr std::size_t locations = 5;

    bool stored = false;
    std::int32_t barrels = 0;
    std::int32_t max_barrels = 0;
    std::int32_t boxes = 0;
    std::int32_t max_boxes = 0;
    bool has_well = false;
    bool buy_well_enabled = false;
    bool buy_water_enabled = false;
    bool manual_work_enabled = false;
    std::int32_t money = 0;
    std::int32_t installed_ridges = 0;
    std::int32_t all_ridges = 0;
    std::string pests_key;
    std::vector<std::string> extra_names;
    bool helper = false;
    std::array<bool, locations> farm_enabled{};
    std::array<bool, locations> town_enabled{};
    // Power-ups in the order altar, horn, neptun, owl, clock.
    std::array<bool, kinds> kind_known{};
    std::array<std::int32_t, kinds> kind_count{};
    std::int32_t well_level = 0;
    std::string weapon_name;

    bool operator==(const StoredState&) const = default;
    void write(io::OStream& out) const;
    void read(io::IStream& in);
  };

  using Holders = std::map<std::string, SubQuests>;
  using Snapshot = std::map<std::string, std::map<std::string, SubQuestState>>;
  using ActionHandler = std::function<void(QuestManager& manager, const QuestElement& action)>;
  using ConditionHandler =
      std::function<bool(QuestManager& manager, const QuestElement& condition)>;

  // The game's quest actions and conditions. Without a handler an action
  // does nothing and a condition does not hold.
  static void set_action_handler(ActionHandler handler);
  static void set_condition_handler(ConditionHandler handler);

  explicit QuestManager(Town* town) : town_(town) {}
  QuestManager(const QuestManager&) = delete;
  QuestManager& operator=(const QuestManager&) = delete;

  Town* town() const { return town_; }
  // Through the town; null without one.
  Game* game() const;
  Quests& quests() const;

  void check_quests();
  // Before the town's quests are replaced: no holder may point into them.
  void forget_sub_quests();
  const std::set<std::string>& active_holders() const { return active_holders_; }
  const std::vector<std::string>& enabled_quests() const { return enabled_quests_; }
  const Holders& holders() const { return holders_; }
  // False when the holder offers nothing; else `out` becomes its sub-quests.
  bool sub_quests_of(const std::string& holder, SubQuests& out) const;
  bool has_opened_sub_quest(const std::string& holder) const;

  void remember_state();
  bool state_changed();
  const Snapshot& snapshot() const { return snapshot_; }
  bool changed() const { return changed_; }

  StoredState& stored_state() { return stored_state_; }
  QuestDayDelays& day_delays() { return day_delays_; }

  void on_quest_enabled(Quest& quest) override;
  void on_sub_quest_enabled(SubQuest& sub_quest) override;
  void on_sub_quest_disabled(SubQuest& sub_quest) override;
  void execute_action(const QuestElement& action) override;
  bool check_condition(const QuestElement& condition) override;

  void write(io::OStream& out) const;
  // The holders are found again by name in the town's quests, which must be
  // read first; names they no longer hold are dropped.
  void read(io::IStream& in);

 private:
  void read_fields_(io::IStream& in);

  Town* town_;
  std::vector<std::string> enabled_quests_;
  std::set<std::string> active_holders_;
  StoredState stored_state_;
  Snapshot snapshot_;
  bool changed_ = false;
  Holders holders_;
  QuestDayDelays day_delays_;
};

}  // namespace orvan::velmora
