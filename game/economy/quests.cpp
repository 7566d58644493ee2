/*
 * Keeps quests in a map under their names, offers them their chance to be enabled, and saves and
 * loads them. add, rename and read file each quest under its own name, and a later quest replaces
 * an earlier one of the same name.
 */
#include "game/economy/quests.h"

#include <utility>
#include <vector>

#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

constexpr std::int32_t quests_version = 0;

}  // namespace

void Quests::check_quests(QuestsEvents& events) {
  // A snapshot: the game's handlers may add or remove quests meanwhile.
  std::vector<std::shared_ptr<Quest>> quests;
  quests.reserve(quests_.size());
  // The copied pointers keep a removed quest alive until its turn; one added meanwhile waits for
  // the next call.
  for (const auto& [name, quest] : quests_) quests.push_back(quest);
  for (const std::shared_ptr<Quest>& quest : quests) quest->check_enable(events);
}

std::shared_ptr<Quest> Quests::find(const std::string& name) const {
  auto it = quests_.find(name);
  return it == quests_.end() ? nullptr : it->second;
}

void Quests::add(std::shared_ptr<Quest> quest) {
  if (!quest) return;
  quest->set_collection(this);
  const std::string name = quest->name();
  quests_[name] = std::move(quest);
}

void Quests::remove(const std::string& name) { quests_.erase(name); }

void Quests::rename(const std::string& old_name, const std::string& new_name) {
  if (old_name == new_name) return;
  auto it = quests_.find(old_name);
  if (it == quests_.end()) return;
  // Takes the pointer out before the erase, which could otherwise destroy the quest.
  std::shared_ptr<Quest> quest = std::move(it->second);
  quests_.erase(it);
  quest->set_name(new_name);
  quests_[new_name] = std::move(quest);
}

bool Quests::open_all_locations_done() const {
  const std::shared_ptr<Quest> quest = find("open_all_locations");
  return !(quest && quest->status() == quest_status_none &&
           !quest->configured_sub_quests().empty());
}

void Quests::write(io::OStream& out) const {
  io::write_int32(out, quests_version);
  io::write_int32(out, static_cast<std::int32_t>(quests_.size()));
  // Keys are not written separately; read() takes them from the quests' own names.
  for (const auto& [name, quest] : quests_) {
    if (out.fail()) return;
    quest->write(out);
  }
}

void Quests::read(io::IStream& in) {
  // Cleared first, so a bad version or count leaves the collection empty.
  quests_.clear();
  std::int32_t version = 0;
  if (!read_quest_version(in, quests_version, version)) return;
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto quest = std::make_shared<Quest>(this);
    quest->read(in);
    // Drops the half-read quest but keeps those before it.
    if (in.fail()) return;
    default_information_channel.open_entry()
        << quest->name() << (quest->status() == quest_status_done ? " done" : " in progress");
    const std::string name = quest->name();
    quests_[name] = std::move(quest);
  }
}

}  // namespace orvan::velmora
