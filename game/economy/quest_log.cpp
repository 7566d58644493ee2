/*
 * Keeps the quest log: entries by key, each with a person, title, tasks, quest name and location,
 * and saves and restores them. Log, entry and task each store a version of their own, and readers
 * skip fields that an older version lacks. Adding quests or tasks, clearing tasks or the whole
 * log, and setting a person raise updated_; set_title, remove and remove_done_quest leave it
 * alone.
 */
#include "game/economy/quest_log.h"

#include "game/economy/quest_element.h"
#include "game/economy/quests.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

// Writers store these numbers and readers accept 0 up to them. A new field needs a higher number
// here and a version test in the matching read.
constexpr std::int32_t log_version = 1;
constexpr std::int32_t entry_version = 2;
constexpr std::int32_t task_version = 0;
// Version, count, empty name and flag.
constexpr std::size_t task_bytes = 13;

}  // namespace

void QuestLogTask::write(io::OStream& out) const {
  // The order must match read below, since the fields carry no names.
  out << task_version << count << item << with_count;
}

void QuestLogTask::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, task_version, version)) return;
  in >> count >> item >> with_count;
}

void QuestLogEntry::write(io::OStream& out) const {
  out << entry_version << person << static_cast<std::int32_t>(tasks.size());
  for (const QuestLogTask& task : tasks) task.write(out);
  out << title << quest_name << location;
}

void QuestLogEntry::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, entry_version, version)) return;
  in >> person;
  tasks.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, true)) return;
  tasks.reserve(quest_reserve_room(in, count, task_bytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    QuestLogTask task;
    task.read(in);
    if (in.fail()) return;
    tasks.push_back(std::move(task));
  }
  in >> title;
  // For older versions these fields keep what the entry held before; QuestLog::read passes a fresh
  // entry, so they stay empty.
  if (version >= 1) in >> quest_name;
  if (version >= 2) in >> location;
}

const QuestLogEntry* QuestLog::find(const std::string& key) const {
  // The pointer returned leads into the log itself and must not be used after the entry is removed
  // or the log is cleared.
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

void QuestLog::add_quest(const std::string& key, const std::string& person,
                         const std::wstring& title, const std::string& quest_name,
                         const std::string& location) {
  // An entry already under this key is replaced whole, its tasks included.
  entries_[key] = QuestLogEntry{person, {}, title, quest_name, location};
  updated_ = true;
}

void QuestLog::set_title(const std::string& key, const std::wstring& title) {
  // Indexing creates an empty entry when the key is unknown; the task and person setters below do
  // the same.
  entries_[key].title = title;
}

void QuestLog::add_task(const std::string& key, const std::string& item) {
  entries_[key].tasks.push_back(QuestLogTask{item, false, 0});
  updated_ = true;
}

void QuestLog::add_task_count(const std::string& key, const std::string& item,
                              std::int32_t count) {
  // The flag keeps a counted task at 0 apart from an uncounted one, which also stores 0.
  entries_[key].tasks.push_back(QuestLogTask{item, true, count});
  updated_ = true;
}

void QuestLog::remove_all_tasks(const std::string& key) {
  updated_ = true;
  entries_[key].tasks.clear();
}

void QuestLog::set_person(const std::string& key, const std::string& person) {
  updated_ = true;
  entries_[key].person = person;
}

void QuestLog::remove(const std::string& key) { entries_.erase(key); }

void QuestLog::clear() {
  entries_.clear();
  updated_ = true;
}

// Removes at most one entry per call, so two finished quests at a location take two calls.
void QuestLog::remove_done_quest(const Quests& quests, const std::string& location) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.location != location) continue;
    const std::shared_ptr<Quest> quest = quests.find(it->second.quest_name);
    if (!quest || quest->status() != quest_status_done) continue;
    // The entry found goes, whatever its key: one filed under another key
    // would otherwise be found again on every call and hold the rest back.
    entries_.erase(it);
    return;
  }
}

void QuestLog::write(io::OStream& out) const {
  out << log_version << static_cast<std::int32_t>(entries_.size());
  for (const auto& [key, entry] : entries_) {
    out << key;
    entry.write(out);
  }
  out << updated_;
}

void QuestLog::read(io::IStream& in) {
  entries_.clear();
  // Reset first, because a version 0 log stores no flag and then reads as not updated.
  updated_ = false;
  std::int32_t version = 0;
  if (!read_quest_version(in, log_version, version)) return;
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string key;
    QuestLogEntry entry;
    in >> key;
    if (in.fail()) return;
    entry.read(in);
    if (in.fail()) return;
    // Only a completely read entry is kept, and a repeated key takes the later one. After a
    // failure the entries read so far remain.
    entries_.insert_or_assign(std::move(key), std::move(entry));
  }
  if (version >= 1) in >> updated_;
}

}  // namespace orvan::velmora
