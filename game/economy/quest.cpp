/*
 * Runs the part of a quest that needs no knowledge of the game: deciding when it becomes enabled,
 * carrying out actions on quests and sub-quests, and saving and loading both. Conditions and
 * actions are tried here first and go to QuestsEvents only when their name is not one of the
 * engine's own. Sub-quests are looked up by name through the owning quest, so one without a quest
 * finds no targets. Enabling or disabling a sub-quest is only announced through the events. Each
 * read must take fields in exactly the order its write puts them.
 */
#include "game/economy/quest.h"

#include <algorithm>
#include <utility>

#include "game/economy/quest_dialog.h"
#include "game/economy/quests.h"
#include "libs/core/text_conversion.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

constexpr std::int32_t quest_version = 0;
constexpr std::int32_t sub_quest_version = 0;

}  // namespace

// -------------------------------------------------------------- QuestsEvents

void QuestsEvents::on_quest_enabled(Quest&) {}
void QuestsEvents::on_sub_quest_enabled(SubQuest&) {}
void QuestsEvents::on_sub_quest_disabled(SubQuest&) {}
void QuestsEvents::execute_action(const QuestElement&) {}
bool QuestsEvents::check_condition(const QuestElement&) { return false; }

// ------------------------------------------------------------------ SubQuest

SubQuest* SubQuest::running() const { return quest_ ? quest_->find_sub_quest(name_) : nullptr; }

// The result tells whether the name is known, not whether anything happened. A known action with a
// missing attribute or an unknown target still returns true, which keeps run_actions from passing
// it on to the game.
bool SubQuest::execute_own_action(QuestsEvents& events, const QuestElement& action) {
  const std::string& kind = action.name();
  std::string value;
  // Looks the sub-quest up again at the moment of the call, because an earlier handler may have
  // removed or replaced it under this name.
  const auto disable_running = [&] {
    if (SubQuest* self = running()) events.on_sub_quest_disabled(*self);
  };
  const auto named = [&](const std::string& name) {
    return quest_ ? quest_->find_sub_quest(name) : nullptr;
  };

  if (kind == "enable_sub_quest") {
    if (action.string("name", value)) {
      if (SubQuest* target = named(value)) events.on_sub_quest_enabled(*target);
    }
  } else if (kind == "disable_sub_quest") {
    if (action.string("name", value)) {
      // An empty name means the sub-quest running the action; without the attribute nothing is
      // disabled.
      if (SubQuest* target = value.empty() ? running() : named(value))
        events.on_sub_quest_disabled(*target);
    }
  } else if (kind == "next_sub_quest") {
    if (action.string("name", value)) {
      // The next sub-quest is announced before the running one is disabled. The running one is
      // disabled even when the target does not exist.
      if (SubQuest* target = named(value)) events.on_sub_quest_enabled(*target);
      disable_running();
    }
  } else if (kind == "open_next_sub_quest") {
    if (action.string("name", value)) {
      if (SubQuest* target = named(value)) {
        events.on_sub_quest_enabled(*target);
        target->set_opened(true);
      }
      disable_running();
    }
  } else if (kind == "set_detail") {
    if (action.string("text", value) && quest_) {
      std::wstring detail;
      string_to_wide(value, detail);
      quest_->set_detail(detail);
    }
  } else if (kind == "set_quest_status") {
    if (action.string("status", value) && quest_) {
      // "done" also ends the running sub-quest, while "none" only resets the status. Other values
      // change nothing but still count as handled.
      if (value == "done") {
        quest_->set_status(quest_status_done);
        disable_running();
      } else if (value == "none") {
        quest_->set_status(quest_status_none);
      }
    }
  } else {
    return false;
  }
  return true;
}

void SubQuest::run_actions(QuestsEvents& events) {
  // A copy: the game's handlers may change this sub-quest's list.
  const QuestElements actions = actions_;
  for (const QuestElement& action : actions) {
    if (!execute_own_action(events, action)) events.execute_action(action);
  }
}

void SubQuest::write(io::OStream& out) const {
  io::write_int32(out, sub_quest_version);
  out << name_ << header_ << holder_;
  write_quest_elements(out, actions_);
  // The dialogue is optional, so a flag goes first and tells read whether one follows.
  io::write_bool(out, dialog_ != nullptr);
  if (dialog_) dialog_->write(out);
}

void SubQuest::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, sub_quest_version, version)) return;
  if ((in >> name_ >> header_ >> holder_).fail()) return;
  read_quest_elements(in, actions_);
  if (in.fail()) return;
  bool has_dialog = false;
  // Dropped before the flag is read, so an object that is read again does not keep its former
  // dialogue when the stream holds none.
  dialog_.reset();
  if (io::read_bool(in, has_dialog).fail() || !has_dialog) return;
  auto dialog = std::make_shared<QuestDialog>();
  dialog->read(in, this);
  dialog_ = std::move(dialog);
}

// --------------------------------------------------------------------- Quest

void Quest::add_sub_quest(std::shared_ptr<SubQuest> sub_quest) {
  if (!sub_quest) return;
  sub_quest->set_quest(this);
  // The map key is the name at this moment. A later set_name alone leaves the entry under the old
  // key; rename_sub_quest keeps the two in step.
  const std::string name = sub_quest->name();
  sub_quests_[name] = std::move(sub_quest);
}

SubQuest* Quest::find_sub_quest(const std::string& name) const {
  auto it = sub_quests_.find(name);
  return it == sub_quests_.end() ? nullptr : it->second.get();
}

void Quest::remove_sub_quest(const std::string& name) { sub_quests_.erase(name); }

void Quest::rename_sub_quest(const std::string& old_name, const std::string& new_name) {
  if (old_name == new_name) return;
  auto it = sub_quests_.find(old_name);
  if (it == sub_quests_.end()) return;
  // Moved out before the entry is erased, so the object survives and pointers to it stay valid. A
  // different sub-quest already stored under the new name is replaced.
  std::shared_ptr<SubQuest> sub_quest = std::move(it->second);
  sub_quests_.erase(it);
  sub_quest->set_name(new_name);
  sub_quests_[new_name] = std::move(sub_quest);
}

void Quest::add_enabled_sub_quest(const std::string& name) {
  std::erase(configured_, name);
  std::erase(pending_, name);
  configured_.push_back(name);
  pending_.push_back(name);
}

bool Quest::check_own_condition(const QuestElement& condition, bool& result) const {
  if (condition.name() != "quest_status") return false;
  // The return value says whether the condition belongs to the engine, `result` whether it holds.
  // A missing attribute, unknown quest or unknown status leaves it false and is still decided
  // here, so the game is not asked.
  result = false;
  std::string name;
  std::string status;
  if (!condition.string("name", name) || !condition.string("status", status)) return true;
  const std::shared_ptr<Quest> other = collection_ ? collection_->find(name) : nullptr;
  if (!other) return true;
  if (status == "done")
    result = other->status() == quest_status_done;
  else if (status == "none")
    result = other->status() == quest_status_none;
  return true;
}

void Quest::check_enable(QuestsEvents& events) {
  if (enabled_) return;
  // Stops at the first condition that fails; a quest without conditions is enabled on the first
  // call.
  for (const QuestElement& condition : conditions_) {
    bool holds = false;
    if (!check_own_condition(condition, holds)) holds = events.check_condition(condition);
    if (!holds) return;
  }
  events.on_quest_enabled(*this);
  // Taken out first: a handler that asks again finds nothing left to offer.
  const std::vector<std::string> pending = std::exchange(pending_, {});
  for (const std::string& name : pending) {
    // A name with no sub-quest behind it is skipped and does not return to the pending list.
    if (SubQuest* sub_quest = find_sub_quest(name)) events.on_sub_quest_enabled(*sub_quest);
  }
  // Also drops names that handlers added to the pending list during the loop.
  pending_.clear();
  enabled_ = true;
}

void Quest::merge_state_from(const Quest& old) {
  // The lists must match exactly, order included. With {a, b} on both sides an already emptied
  // pending list carries over, so nothing is offered twice; {a, b, c} against {a, b} keeps this
  // quest's own list.
  if (configured_ == old.configured_) pending_ = old.pending_;
  status_ = old.status_;
  enabled_ = old.enabled_;
}

void Quest::write(io::OStream& out) const {
  io::write_int32(out, quest_version);
  out << name_ << header_ << detail_;
  io::write_bool(out, enabled_);
  io::write_int32(out, status_);
  write_quest_elements(out, conditions_);
  write_quest_names(out, configured_);
  write_quest_names(out, pending_);
  io::write_int32(out, static_cast<std::int32_t>(sub_quests_.size()));
  // The key is not written separately, since each sub-quest stores its own name and read builds
  // the key from it.
  for (const auto& [name, sub_quest] : sub_quests_) {
    if (out.fail()) return;
    sub_quest->write(out);
  }
}

void Quest::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, quest_version, version)) return;
  if ((in >> name_ >> header_ >> detail_).fail()) return;
  // Fields are filled as they arrive, so a failure midway leaves the quest partly read; the caller
  // has to check the stream.
  if (io::read_bool(in, enabled_).fail() || io::read_int32(in, status_).fail()) return;
  read_quest_elements(in, conditions_);
  if (in.fail()) return;
  read_quest_names(in, configured_);
  if (in.fail()) return;
  read_quest_names(in, pending_);
  if (in.fail()) return;
  sub_quests_.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The owner is given at construction because this path does not go through add_sub_quest.
    auto sub_quest = std::make_shared<SubQuest>(this);
    sub_quest->read(in);
    // Leaves before storing, so a half-read sub-quest never enters the map, while those read
    // earlier stay.
    if (in.fail()) return;
    const std::string name = sub_quest->name();
    sub_quests_[name] = std::move(sub_quest);
  }
}

}  // namespace orvan::velmora
