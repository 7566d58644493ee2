#pragma once
// A quest: a story line of one town with enable conditions and the
// conversations (sub-quests) its quest givers offer. The engine decides the
// conditions and runs the actions it knows itself; everything else goes to
// the game through QuestsEvents.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/quest_element.h"

namespace orvan::velmora {

class Quest;
class QuestDialog;
class Quests;
class SubQuest;

// How the engine reaches the game. The defaults do nothing, and a
// condition nobody decides does not hold.
class QuestsEvents {
 public:
  virtual ~QuestsEvents() = default;
  virtual void on_quest_enabled(Quest& quest);
  virtual void on_sub_quest_enabled(SubQuest& sub_quest);
  virtual void on_sub_quest_disabled(SubQuest& sub_quest);
  virtual void execute_action(const QuestElement& action);
  virtual bool check_condition(const QuestElement& condition);
};

inline constexpr std::int32_t quest_status_none = 0;
inline constexpr std::int32_t quest_status_done = 1;

class SubQuest {
 public:
  explicit SubQuest(Quest* quest = nullptr, std::string name = {})
      : quest_(quest), name_(std::move(name)) {}
  // Its dialogue's questions point back at this object.
  SubQuest(const SubQuest&) = delete;
  SubQuest& operator=(const SubQuest&) = delete;

  Quest* quest() const { return quest_; }
  void set_quest(Quest* quest) { quest_ = quest; }
  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::wstring& header() const { return header_; }
  void set_header(const std::wstring& header) { header_ = header; }
  const std::string& holder() const { return holder_; }
  void set_holder(const std::string& holder) { holder_ = holder; }
  bool is_opened() const { return opened_; }
  void set_opened(bool opened) { opened_ = opened; }
  const std::shared_ptr<QuestDialog>& dialog() const { return dialog_; }
  void set_dialog(std::shared_ptr<QuestDialog> dialog) { dialog_ = std::move(dialog); }
  const QuestElements& actions() const { return actions_; }
  void add_action(const QuestElement& action) { actions_.push_back(action); }

  // Runs an action the engine knows; false for any other element.
  bool execute_own_action(QuestsEvents& events, const QuestElement& action);
  // Every action in order: the engine's own, the rest through `events`.
  void run_actions(QuestsEvents& events);

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  // This sub-quest as its quest holds it now, or null.
  SubQuest* running() const;

  Quest* quest_;
  std::string name_;
  std::wstring header_;
  std::string holder_;
  bool opened_ = false;
  std::shared_ptr<QuestDialog> dialog_;
  QuestElements actions_;
};

class Quest {
 public:
  using SubQuestMap = std::map<std::string, std::shared_ptr<SubQuest>>;

  explicit Quest(Quests* collection = nullptr, std::string name = {})
      : collection_(collection), name_(std::move(name)) {}
  // Its sub-quests point back at this object.
  Quest(const Quest&) = delete;
  Quest& operator=(const Quest&) = delete;

  Quests* collection() const { return collection_; }
  void set_collection(Quests* collection) { collection_ = collection; }
  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::wstring& header() const { return header_; }
  void set_header(const std::wstring& header) { header_ = header; }
  const std::wstring& detail() const { return detail_; }
  void set_detail(const std::wstring& detail) { detail_ = detail; }
  std::int32_t status() const { return status_; }
  void set_status(std::int32_t status) { status_ = status; }
  bool is_enabled() const { return enabled_; }

  const QuestElements& conditions() const { return conditions_; }
  void add_condition(const QuestElement& condition) { conditions_.push_back(condition); }
  void clear_conditions() { conditions_.clear(); }

  const SubQuestMap& sub_quests() const { return sub_quests_; }
  // Stored under its name (replacing one of that name) and made this
  // quest's own.
  void add_sub_quest(std::shared_ptr<SubQuest> sub_quest);
  SubQuest* find_sub_quest(const std::string& name) const;
  void remove_sub_quest(const std::string& name);
  void rename_sub_quest(const std::string& old_name, const std::string& new_name);

  const std::vector<std::string>& configured_sub_quests() const { return configured_; }
  const std::vector<std::string>& pending_sub_quests() const { return pending_; }
  // Appends the name to both lists after removing it from them, so a
  // repeated name keeps only its last place.
  void add_enabled_sub_quest(const std::string& name);

  // Decides "quest_status"; false for every other element.
  bool check_own_condition(const QuestElement& condition, bool& result) const;
  // Enables the quest once all its conditions hold, and offers its pending
  // sub-quests.
  void check_enable(QuestsEvents& events);
  // Takes the state of the quest this one replaces.
  void merge_state_from(const Quest& old);

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  Quests* collection_;
  std::string name_;
  std::wstring header_;
  std::wstring detail_;
  bool enabled_ = false;
  std::int32_t status_ = quest_status_none;
  QuestElements conditions_;
  SubQuestMap sub_quests_;
  std::vector<std::string> configured_;
  std::vector<std::string> pending_;
};

}  // namespace orvan::velmora
