#pragma once
// The player's list of running quests: per quest its title, the person who
// gave it, its town and the tasks still to do. Quest actions fill it, towns
// drop the entries of their finished quests, and a flag tells the panel that
// something changed since the player last looked.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Quests;

struct QuestLogTask {
  std::string item;
  bool with_count = false;
  std::int32_t count = 0;

  bool operator==(const QuestLogTask&) const = default;
  void write(io::OStream& out) const;
  void read(io::IStream& in);
};

struct QuestLogEntry {
  std::string person;
  std::vector<QuestLogTask> tasks;
  std::wstring title;
  std::string quest_name;
  std::string location;

  bool operator==(const QuestLogEntry&) const = default;
  void write(io::OStream& out) const;
  // Fields newer than the stored version stay as they were.
  void read(io::IStream& in);
};

class QuestLog {
 public:
  // Keyed by the town, "/" and the quest name.
  using Entries = std::map<std::string, QuestLogEntry>;

  static std::string key(const std::string& location, const std::string& quest_name) {
    return location + "/" + quest_name;
  }

  const Entries& entries() const { return entries_; }
  // Null when there is no entry.
  const QuestLogEntry* find(const std::string& key) const;

  // A fresh entry without tasks in place of any earlier one.
  void add_quest(const std::string& key, const std::string& person, const std::wstring& title,
                 const std::string& quest_name, const std::string& location);
  // The operations below make a missing entry first.
  void set_title(const std::string& key, const std::wstring& title);
  void add_task(const std::string& key, const std::string& item);
  void add_task_count(const std::string& key, const std::string& item, std::int32_t count);
  void remove_all_tasks(const std::string& key);
  void set_person(const std::string& key, const std::string& person);
  void remove(const std::string& key);
  void clear();

  bool is_updated() const { return updated_; }
  void set_updated(bool updated) { updated_ = updated; }

  // Drops the first entry, in key order, of `location` whose quest is done
  // in `quests`; at most one per call.
  void remove_done_quest(const Quests& quests, const std::string& location);

  void write(io::OStream& out) const;
  // Empties the log, then reads up to the first failure.
  void read(io::IStream& in);

 private:
  Entries entries_;
  bool updated_ = false;
};

}  // namespace orvan::velmora
