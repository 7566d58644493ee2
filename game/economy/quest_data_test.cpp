// The game's own quests run through the quest actions and conditions: every
// operation of the built data is either the engine's or the manager's.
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

TEST(QuestDataTest, TheFirstLocationsQuestsRunWithoutUnknownOperations) {
#ifndef VELMORA_DATA_TREE
  GTEST_SKIP() << "built without the game's data";
#else
  const fs::path locations = fs::path(VELMORA_DATA_TREE) / "xml" / "locations";
  tandel::xml::Document quests;
  ASSERT_TRUE(quests.load((locations / "location_1_quests.xml").string()));
  std::vector<Operation> operations;
  for (const auto& top : quests.top_nodes()) collect(*top, operations);
  ASSERT_GT(operations.size(), 10u);

  quest_test::QuestWorld w(locations.string());
  w.game->set_money(1000);
  int run = 0;
  for (const Operation& operation : operations) {
    const std::string& name = operation.element.name();
    const QuestOperation* known =
        operation.action ? find_quest_action(name) : find_quest_condition(name);
    ASSERT_NE(known, nullptr) << name << " is in no table";
    // The engine decides these itself; the manager never sees them.
    if (known->handler == QuestHandler::engine) continue;
    EXPECT_TRUE(operation.action ? is_quest_action(name) : is_quest_condition(name)) << name;
    EXPECT_TRUE(missing_quest_attributes(*known, operation.element).empty()) << name;
    if (operation.action) {
      w.manager().execute_action(operation.element);
    } else {
      (void)w.manager().check_condition(operation.element);
    }
    ++run;
  }
  EXPECT_GT(run, 0);
  for (const quest_test::Box& box : w.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
  EXPECT_EQ(w.game->weapon_name(), "iron_sword") << "the trader's sword is in the items data";
#endif
}

}  // namespace
}  // namespace orvan::velmora
