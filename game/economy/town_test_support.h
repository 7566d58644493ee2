/*
 * TownWorld points the shared lookups and handlers of Trader, Town and QuestManager at its own
 * members, and its destructor clears them. A test fills marks and quest_files beforehand and reads
 * actions and log afterwards. bytes_of and read_bytes run a callback over an in-memory stream, so
 * an object can be written, its bytes cut short, and read again.
 */
#pragma once
// Shared by the town tests: the fixture folder's location documents, quest
// files and texts installed for a test's lifetime, conditions decided by a
// set of marks, actions recorded, and stream helpers.

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/economy/quest_log.h"
#include "game/economy/town.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora::town_test {

inline std::string fixture(const std::string& name) {
  return std::string(TESTDATA_DIR) + "/towns/" + name;
}

// Keep one instance alive at a time: the hooks are static, so a second world takes them over and
// its destruction clears them for both.
class TownWorld {
 public:
  TownWorld() {
    Trader::set_location_documents([this](const std::string& location) {
      // The first request inserts an empty slot and fills it. Later requests return the same
      // document, which lives as long as the world. A failed load empties the slot, giving null
      // now and another attempt next time.
      auto& document = documents_[location];
      if (!document) {
        document = std::make_unique<tandel::xml::Document>();
        if (!document->load(fixture(location + ".xml"))) document.reset();
      }
      return document.get();
    });
    TownResources resources;
    resources.quests_path = [this](const std::string& location) {
      // Looked up on each call, so a test may add an entry after the world is built.
      const auto found = quest_files.find(location);
      return found != quest_files.end() ? found->second : fixture(location + "_quests.xml");
    };
    resources.texts_path = [] { return fixture("texts.xml"); };
    resources.quest_log = [this](Game&) { return &log; };
    Town::set_resources(std::move(resources));
    QuestManager::set_condition_handler([this](QuestManager&, const QuestElement& condition) {
      std::string mark;
      return condition.name() == "have_mark" && condition.string("mark", mark) &&
             marks.count(mark) != 0;
    });
    QuestManager::set_action_handler(
        [this](QuestManager&, const QuestElement& action) { actions.push_back(action.name()); });
  }
  ~TownWorld() {
    Trader::set_location_documents(nullptr);
    Town::set_resources({});
    QuestManager::set_condition_handler(nullptr);
    QuestManager::set_action_handler(nullptr);
  }
  // The installed lambdas hold this, so the world must stay at its address.
  TownWorld(const TownWorld&) = delete;
  TownWorld& operator=(const TownWorld&) = delete;

  std::set<std::string> marks;
  std::vector<std::string> actions;
  QuestLog log;
  // Quest files by location in place of the fixture's own.
  std::map<std::string, std::string> quest_files;

 private:
  std::map<std::string, std::unique_ptr<tandel::xml::Document>> documents_;
};

template <class Write>
std::string bytes_of(Write write) {
  std::stringbuf buffer;
  io::OStream out(&buffer);
  // Failures are to show in the stream's state instead of being thrown.
  out.exceptions(0);
  write(out);
  return buffer.str();
}

// Answers whether the stream stayed sound.
template <class Read>
bool read_bytes(const std::string& bytes, Read read) {
  std::stringbuf buffer(bytes);
  io::IStream in(&buffer);
  in.exceptions(0);
  read(in);
  return !in.fail();
}

// "holder: quest/sub ..." per holder; "(foreign)" for a sub-quest that is
// not the town's own.
inline std::string describe_holders(Town& town) {
  std::string out;
  for (const auto& [holder, sub_quests] : town.quest_manager().holders()) {
    // The sorted set makes the text independent of the order in which a holder lists its
    // sub-quests.
    std::set<std::string> names;
    for (const SubQuest* sub : sub_quests) {
      const Quest* quest = sub->quest();
      // Compared by address, so a sub-quest with a familiar name but from another quest object
      // still counts as foreign.
      const bool own = quest && town.quests().find(quest->name()).get() == quest &&
                       quest->find_sub_quest(sub->name()) == sub;
      names.insert((quest ? quest->name() : "?") + "/" + sub->name() + (own ? "" : " (foreign)"));
    }
    out += holder + ":";
    for (const std::string& name : names) out += " " + name;
    out += "\n";
  }
  return out;
}

}  // namespace orvan::velmora::town_test
