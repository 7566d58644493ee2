// The game's own quests run through the quest actions and conditions: every
// operation of the built data's quest files is either the engine's or the
// manager's, and none is unknown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/economy/quest_actions.h"
#include "game/economy/quest_conditions.h"
#include "game/economy/quest_contract.h"
#include "game/economy/quest_world_test_support.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

struct Operation {
  bool action;
  QuestElement element;
};

QuestElement element_of(const tandel::xml::Node& node) {
  QuestElement element(node.name());
  for (const tandel::xml::Attribute& attribute : node.attributes())
    element.set_attribute(attribute.name(), to_narrow_string(attribute.value()));
  return element;
}

// Every action and condition of the quests document, in document order.
void collect(const tandel::xml::Node& node, std::vector<Operation>& out) {
  for (const auto& child : node.children()) {
    const std::string& name = child->name();
    if (name == "actions" || name == "enable_condition" || name == "active_if") {
      for (const auto& operation : child->children())
        out.push_back({name == "actions", element_of(*operation)});
    } else {
      collect(*child, out);
    }
  }
}

// Runs every action and condition of one quests document in order.
void run_quests(const fs::path& file, quest_test::QuestWorld& w) {
  tandel::xml::Document quests;
  ASSERT_TRUE(quests.load(file.string())) << file;
  std::vector<Operation> operations;
  for (const auto& top : quests.top_nodes()) collect(*top, operations);
  ASSERT_GT(operations.size(), 10u) << file;
  for (const Operation& operation : operations) {
    const std::string& name = operation.element.name();
    const QuestOperation* known =
        operation.action ? find_quest_action(name) : find_quest_condition(name);
    ASSERT_NE(known, nullptr) << file << ": " << name << " is in no table";
    // The engine decides these itself; the manager never sees them.
    if (known->handler == QuestHandler::engine) continue;
    EXPECT_TRUE(operation.action ? is_quest_action(name) : is_quest_condition(name)) << name;
    EXPECT_TRUE(missing_quest_attributes(*known, operation.element).empty()) << file << name;
    if (operation.action) {
      w.manager().execute_action(operation.element);
    } else {
      (void)w.manager().check_condition(operation.element);
    }
  }
  for (const quest_test::Box& box : w.boxes)
    ADD_FAILURE() << file << ": " << box.caption << ": " << box.text;
}

TEST(QuestDataTest, TheTownsQuestsRunWithoutUnknownOperations) {
#ifndef VELMORA_DATA_TREE
  GTEST_SKIP() << "built without the game's data";
#else
  const fs::path locations = fs::path(VELMORA_DATA_TREE) / "xml" / "locations";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(locations)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 11 || name.substr(name.size() - 11) != "_quests.xml") continue;
    ++files;
    quest_test::QuestWorld w(locations.string());
    w.game->set_money(1000);
    run_quests(entry.path(), w);
    if (name == "location_1_quests.xml") {
      EXPECT_EQ(w.game->weapon_name(), "iron_sword") << "the trader's sword is in the items data";
    }
  }
  EXPECT_GE(files, 1);
#endif
}

}  // namespace
}  // namespace orvan::velmora
