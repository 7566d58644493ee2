/*
 * Keeps a town's record of enabled quests and of the sub-quests each holder offers, and saves and
 * restores it. check_quests hands the manager to the town's quests as their event receiver; the
 * enabling and disabling callbacks then fill and empty the holders. remember_state snapshots the
 * offered sub-quests, and state_changed later compares that snapshot with the present. Holders
 * keep plain pointers into the town's quests, while the snapshot and the stored record use names.
 * Those quests must therefore be in place before read, which looks the names up again.
 */
#include "game/economy/quest_manager.h"

#include <algorithm>
#include <utility>

#include "game/economy/quest_dialog.h"
#include "game/economy/quests.h"
#include "game/economy/town.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t manager_version = 1;
constexpr std::int32_t state_version = 0;
constexpr std::int32_t stored_state_version = 1;

// Static, so one handler serves all managers. Being local to the function, it is constructed on
// first use and can be installed even while other static objects are being initialized.
QuestManager::ActionHandler& action_handler() {
  static QuestManager::ActionHandler handler;
  return handler;
}

QuestManager::ConditionHandler& condition_handler() {
  static QuestManager::ConditionHandler handler;
  return handler;
}

// The single question of a dialogue made of exactly one item, or null.
const QuestDialogQuestion* single_question(const SubQuest& sub_quest) {
  const std::shared_ptr<QuestDialog>& dialog = sub_quest.dialog();
  if (!dialog || dialog->item_count() != 1) return nullptr;
  return dialog->question_at(0).get();
}

}  // namespace

// --- SubQuestState --------------------------------------------------------------------

void SubQuestState::capture(const SubQuest& sub_quest, QuestsEvents& events) {
  name = sub_quest.name();
  // Cleared before the early return: a dialogue without a single question is kept with no answers,
  // and differs() then reports it as changed.
  answers.clear();
  const QuestDialogQuestion* question = single_question(sub_quest);
  if (!question) return;
  for (std::size_t i = 0; i < question->answer_count(); ++i)
    answers.push_back(question->answer(i)->is_active(events));
}

bool SubQuestState::differs(const SubQuest& sub_quest, QuestsEvents& events) const {
  if (name != sub_quest.name()) return true;
  const QuestDialogQuestion* question = single_question(sub_quest);
  // The size check also guards the indexing below, where both lists are walked with one index.
  if (!question || question->answer_count() != answers.size()) return true;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Only a step from inactive to active counts. With {false, true} remembered, {true, true}
    // differs and {false, false} does not.
    if (!answers[i] && question->answer(i)->is_active(events)) return true;
  }
  return false;
}

void SubQuestState::write(io::OStream& out) const {
  out << state_version << name << static_cast<std::int32_t>(answers.size());
  for (const bool answer : answers) out << answer;
}

void SubQuestState::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, state_version, version)) return;
  in >> name;
  answers.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, true)) return;
  // The count comes from the stream, so the room to reserve is asked of quest_reserve_room instead
  // of taking the count as it stands.
  answers.reserve(quest_reserve_room(in, count, 1));
  for (std::uint32_t i = 0; i < count; ++i) {
    // A vector<bool> has no real bool elements to read into, hence the local. It is appended after
    // the check, so a failed read adds no answer.
    bool answer = false;
    in >> answer;
    if (in.fail()) return;
    answers.push_back(answer);
  }
}

// --- StoredState ----------------------------------------------------------------------

void QuestManager::StoredState::write(io::OStream& out) const {
  // The order of the fields is the format: a change here needs the same change in read() and a
  // higher version there.
  out << stored_state_version << stored << barrels << max_barrels << boxes << max_boxes
      << has_well << buy_well_enabled << buy_water_enabled << manual_work_enabled << money
      << installed_ridges << all_ridges << pests_key;
  write_quest_names(out, extra_names);
  out << helper;
  // The arrays go out without a count, so changing kinds or locations changes the layout of the
  // record.
  for (const bool flag : farm_enabled) out << flag;
  for (const bool flag : town_enabled) out << flag;
  for (const bool flag : kind_known) out << flag;
  // Written here and again after the counts. The reader discards this copy but needs it in place
  // to stay aligned.
  out << well_level;
  for (const std::int32_t count : kind_count) out << count;
  out << well_level << weapon_name;
}

void QuestManager::StoredState::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, stored_state_version, version)) return;
  in >> stored >> barrels >> max_barrels >> boxes >> max_boxes >> has_well >> buy_well_enabled;
  // A version 0 record has no such switches; both members then keep the values they had.
  if (version >= 1) in >> buy_water_enabled >> manual_work_enabled;
  in >> money >> installed_ridges >> all_ridges >> pests_key;
  if (in.fail()) return;
  read_quest_names(in, extra_names);
  in >> helper;
  for (bool& flag : farm_enabled) in >> flag;
  for (bool& flag : town_enabled) in >> flag;
  for (bool& flag : kind_known) in >> flag;
  // The level is stored twice; the second one holds.
  std::int32_t first_level = 0;
  in >> first_level;
  for (std::int32_t& count : kind_count) in >> count;
  in >> well_level >> weapon_name;
}

// --- QuestManager ---------------------------------------------------------------------

void QuestManager::set_action_handler(ActionHandler handler) {
  action_handler() = std::move(handler);
}

void QuestManager::set_condition_handler(ConditionHandler handler) {
  condition_handler() = std::move(handler);
}

// Two sub-quests with equal quest and sub-quest names count as the same, so a set keeps the first
// inserted. The names must not change while a sub-quest is in such a set, or lookups and erasing
// can miss it.
bool SubQuestOrder::operator()(const SubQuest* a, const SubQuest* b) const {
  const Quest* quest_a = a->quest();
  const Quest* quest_b = b->quest();
  // Stands in for a missing quest, which thus sorts first. It is a named object because the
  // references below may bind to it.
  const std::string none;
  const std::string& name_a = quest_a != nullptr ? quest_a->name() : none;
  const std::string& name_b = quest_b != nullptr ? quest_b->name() : none;
  if (name_a != name_b) return name_a < name_b;
  return a->name() < b->name();
}

Game* QuestManager::game() const { return town_ ? town_->game() : nullptr; }

// Needs a town, unlike game(); callers that may have none must test first.
Quests& QuestManager::quests() const { return town_->quests(); }

void QuestManager::check_quests() { quests().check_quests(*this); }

// The snapshot and the enabled quests stay: they hold names, not pointers, and remain valid when
// the quests are replaced.
void QuestManager::forget_sub_quests() {
  holders_.clear();
  active_holders_.clear();
}

bool QuestManager::sub_quests_of(const std::string& holder, SubQuests& out) const {
  const auto found = holders_.find(holder);
  if (found == holders_.end()) return false;
  out = found->second;
  return true;
}

bool QuestManager::has_opened_sub_quest(const std::string& holder) const {
  const auto found = holders_.find(holder);
  if (found == holders_.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [](const SubQuest* sub_quest) { return sub_quest->is_opened(); });
}

void QuestManager::remember_state() {
  snapshot_.clear();
  changed_ = false;
  // Walks the holders, so just the sub-quests on offer now are remembered. One enabled later is
  // noticed through changed_, which was reset above.
  for (const auto& [holder, sub_quests] : holders_) {
    for (SubQuest* sub_quest : sub_quests) {
      const std::string quest = sub_quest->quest() ? sub_quest->quest()->name() : std::string();
      snapshot_[quest][sub_quest->name()].capture(*sub_quest, *this);
    }
  }
}

bool QuestManager::state_changed() {
  if (changed_) return true;
  for (const auto& [quest_name, states] : snapshot_) {
    const std::shared_ptr<Quest> quest = quests().find(quest_name);
    // Quests and sub-quests are looked up by name, so one that has vanished since the snapshot
    // counts as a change.
    if (!quest) return true;
    for (const auto& [sub_name, state] : states) {
      const SubQuest* sub_quest = quest->find_sub_quest(sub_name);
      if (!sub_quest || state.differs(*sub_quest, *this)) return true;
    }
  }
  return false;
}

void QuestManager::on_quest_enabled(Quest& quest) {
  enabled_quests_.push_back(quest.name());
  changed_ = true;
}

void QuestManager::on_sub_quest_enabled(SubQuest& sub_quest) {
  holders_[sub_quest.holder()].insert(&sub_quest);
  active_holders_.insert(sub_quest.holder());
  changed_ = true;
}

// Does not touch changed_: withdrawing an offer is not news. Disabling a sub-quest that is not
// held has no effect, so repeated calls do no harm.
void QuestManager::on_sub_quest_disabled(SubQuest& sub_quest) {
  const auto found = holders_.find(sub_quest.holder());
  if (found == holders_.end()) return;
  found->second.erase(&sub_quest);
  if (!found->second.empty()) return;
  // Must come before holders_.erase, which destroys the key that found->first refers to.
  active_holders_.erase(found->first);
  holders_.erase(found);
}

void QuestManager::execute_action(const QuestElement& action) {
  // Calling an empty std::function throws, hence the test first.
  if (action_handler()) action_handler()(*this, action);
}

bool QuestManager::check_condition(const QuestElement& condition) {
  return condition_handler() && condition_handler()(*this, condition);
}

void QuestManager::write(io::OStream& out) const {
  // The zero fills the place that read_fields_ reads into set_version.
  out << manager_version << std::int32_t{0} << static_cast<std::int32_t>(active_holders_.size());
  for (const std::string& holder : active_holders_) out << holder;

  out << static_cast<std::int32_t>(holders_.size());
  for (const auto& [holder, sub_quests] : holders_) {
    // Pointers cannot be stored, so sub-quests go out as names grouped by quest. A holder with
    // alpha/ask, alpha/chat and beta/b1 writes two groups: alpha with ask and chat, beta with b1.
    std::map<std::string, std::vector<std::string>> by_quest;
    for (const SubQuest* sub_quest : sub_quests) {
      const std::string quest = sub_quest->quest() ? sub_quest->quest()->name() : std::string();
      by_quest[quest].push_back(sub_quest->name());
    }
    out << holder << static_cast<std::int32_t>(by_quest.size());
    for (auto& [quest, names] : by_quest) {
      std::sort(names.begin(), names.end());
      out << quest;
      write_quest_names(out, names);
    }
  }

  const auto& days = day_delays_.recorded();
  out << static_cast<std::int32_t>(days.size());
  for (const auto& [id, day] : days) out << id << day;

  write_quest_names(out, enabled_quests_);
  out << changed_;

  out << static_cast<std::int32_t>(snapshot_.size());
  for (const auto& [quest, states] : snapshot_) {
    out << quest << static_cast<std::int32_t>(states.size());
    for (const auto& [sub_name, state] : states) {
      out << sub_name;
      state.write(out);
    }
  }
  // Kept last, so that a version 0 record is the same layout ending before this point.
  stored_state_.write(out);
}

void QuestManager::read(io::IStream& in) {
  // The town's quests were read anew: the old pointers must go even when
  // nothing else can be read.
  forget_sub_quests();
  // Returns early on failure, which is why it is a separate function: the clean-up below still
  // runs after a partial read.
  read_fields_(in);
  // A holder whose sub-quests all left the quest file offers nothing.
  for (auto it = active_holders_.begin(); it != active_holders_.end();)
    it = holders_.count(*it) != 0 ? std::next(it) : active_holders_.erase(it);
}

// Reads in the exact order of write(). A failure ends the reading but does not undo the fields
// already taken over.
void QuestManager::read_fields_(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, manager_version, version)) return;

  std::int32_t set_version = 0;
  in >> set_version;
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string holder;
    in >> holder;
    if (in.fail()) return;
    active_holders_.insert(std::move(holder));
  }

  // Found again by name in the town's quests.
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string holder;
    std::uint32_t quest_count = 0;
    in >> holder;
    if (in.fail() || !read_quest_count(in, quest_count, false)) return;
    for (std::uint32_t j = 0; j < quest_count; ++j) {
      std::string quest_name;
      std::vector<std::string> names;
      in >> quest_name;
      if (in.fail()) return;
      read_quest_names(in, names);
      if (in.fail()) return;
      const std::shared_ptr<Quest> quest = town_ ? quests().find(quest_name) : nullptr;
      // Skipped only after its names were read; otherwise the next group would start in the middle
      // of this one.
      if (!quest) continue;
      for (const std::string& name : names) {
        // The holder is created on the first sub-quest found, so no holder ends up with an empty
        // set. The clean-up in read() relies on this.
        if (SubQuest* sub_quest = quest->find_sub_quest(name)) holders_[holder].insert(sub_quest);
      }
    }
  }

  std::map<std::string, std::int32_t> days;
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string id;
    std::int32_t day = 0;
    in >> id >> day;
    // Leaves the loop instead of the function, so the days read before a cut still reach
    // day_delays_; the failure is tested again after that.
    if (in.fail()) break;
    days.insert_or_assign(std::move(id), day);
  }
  day_delays_.set_recorded(std::move(days));
  if (in.fail()) return;

  read_quest_names(in, enabled_quests_);
  in >> changed_;

  snapshot_.clear();
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string quest;
    std::uint32_t sub_count = 0;
    in >> quest;
    if (in.fail() || !read_quest_count(in, sub_count, false)) return;
    auto& states = snapshot_[quest];
    for (std::uint32_t j = 0; j < sub_count; ++j) {
      std::string sub_name;
      SubQuestState state;
      in >> sub_name;
      if (in.fail()) return;
      state.read(in);
      if (in.fail()) return;
      // Stored only once the whole state was read, so a cut record adds no half-filled state.
      states.insert_or_assign(std::move(sub_name), std::move(state));
    }
  }
  if (version >= 1) stored_state_.read(in);
}

}  // namespace orvan::velmora
