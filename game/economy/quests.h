#pragma once
// The quests of one town, by name. Read from the town's quest file and the
// language's text file, kept in saved games in a stream form, and written
// back as quest XML.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "game/economy/quest.h"

namespace orvan::velmora {

class Quests {
 public:
  using QuestMap = std::map<std::string, std::shared_ptr<Quest>>;

  Quests() = default;
  // Its quests point back at this object.
  Quests(const Quests&) = delete;
  Quests& operator=(const Quests&) = delete;

  const QuestMap& quests() const { return quests_; }
  bool empty() const { return quests_.empty(); }

  // Reads a quest file. A quest already held under a read name hands its
  // state to the new one. A file that cannot be read or is not well formed
  // changes nothing and answers false.
  bool load(const std::string& path);
  // The texts under `prefix` ("root/quests/<town>") of a text file: false,
  // changing nothing, when it cannot be read.
  bool load_texts(const std::string& path, const std::string& prefix);
  // Replaces everything under `prefix` in the text file by this
  // collection's texts. False when saving failed, and when the file exists
  // but cannot be read, so that it is never overwritten with less.
  bool save_texts(const std::string& path, const std::string& prefix) const;
  // The collection as quest XML; nothing at all when it is empty.
  void write_xml(std::ostream& out, bool with_texts) const;

  // Every quest in name order.
  void check_quests(QuestsEvents& events);
  std::shared_ptr<Quest> find(const std::string& name) const;
  void add(std::shared_ptr<Quest> quest);
  void remove(const std::string& name);
  void rename(const std::string& old_name, const std::string& new_name);
  // False only while a quest "open_all_locations" with status none still
  // has configured sub-quests.
  bool open_all_locations_done() const;

  void write(io::OStream& out) const;
  // Empties the collection, then reads the quests up to the first failure.
  void read(io::IStream& in);

 private:
  QuestMap quests_;
};

}  // namespace orvan::velmora
