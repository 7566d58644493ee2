#pragma once
// Quest action and condition tests: a game on "location_1" whose farm is a
// real field read from testdata/quest_actions (three barrel and box levels,
// a well with its pail, an owl obstacle; three ridges and two for sale), its
// town's quest manager running the game's handlers, the message boxes and
// the profile's medals recorded.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/economy/medal.h"
#include "game/economy/quest_actions.h"
#include "game/economy/quest_element.h"
#include "game/economy/quest_manager.h"
#include "game/economy/town.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/item_test_support.h"
#include "game/objects/weapon.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/user.h"
#include "libs/config/xml_document.h"
#include "platform/message_box.h"

namespace orvan::velmora::quest_test {

inline const std::string folder = std::string(TESTDATA_DIR) + "/quest_actions";

// A plant item of the catalogue, kept in the game's own inventory.
class TestPlant : public InventoryItem {
 public:
  explicit TestPlant(std::string name = "rose") : name_(std::move(name)) {}
  int buy_price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "vegetation"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override {
    return std::make_shared<TestPlant>(name_);
  }

 private:
  std::string name_;
};

// A well control that only stands there.
class StandingWell : public FarmWell {
 public:
  void update(float) override {}
  void start_new_day() override {}
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}
};

struct Box {
  std::string caption;
  std::string text;
};

class QuestWorld {
 public:
  // The items, skills and "location_1" farm of a data folder.
  explicit QuestWorld(const std::string& data = folder) : items(data) {
    Game::set_farm_maker(nullptr);
    document.load(data + "/location_1.xml");
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &document : nullptr;
    });
    const std::string ridges = "root/locations/location_1/farm/ridges/";
    items.set_property(ridges + "at_start", "ridges_count", "3");
    items.set_property(ridges + "not_installed", "ridges_count", "2");
    for (int i = 1; i <= 3; ++i)
      items.set_property(ridges + "at_start/ridge_" + std::to_string(i), "position",
                         std::to_string(100 * i) + "; 300");
    for (int i = 1; i <= 2; ++i)
      items.set_property(ridges + "not_installed/ridge_" + std::to_string(i), "position",
                         std::to_string(100 * i) + "; 500");
    FarmHost host;
    host.profile = [this] { return &user; };
    // A placed well stands as its control, as the controls layer makes it.
    host.make_installed_well = [](Farm&, const std::string&, int, int, int,
                                  int) -> std::shared_ptr<FarmWell> {
      return std::make_shared<StandingWell>();
    };
    Farm::set_host(std::move(host));
    Town::set_resources({});
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& request) {
      boxes.push_back({request.caption, request.text});
      return static_cast<int>(platform::IdOk);
    });
    set_quest_services({[this] { return debug_quests; }, [this] { return key_held; },
                        [](const std::string& path) { return L"<" + wide(path) + L">"; }});
    install_quest_handlers();

    game = std::make_unique<Game>();
    game->events().set_sound_player({});
    game->item_creator().load(game->holder());
    game->item_creator().add_prototype(TestPlant("rose"));
    game->item_creator().add_prototype(TestPlant("daisy"));
    game->set_location("location_1");
    farm = game->current_farm();
    town = std::make_unique<SimpleTown>(game.get(), "location_1");
  }
  ~QuestWorld() {
    town.reset();
    farm.reset();
    game.reset();
    QuestManager::set_action_handler(nullptr);
    QuestManager::set_condition_handler(nullptr);
    set_quest_services({});
    platform::SetMessageBoxResponder(nullptr);
    Farm::set_host({});
    Farm::set_location_documents(nullptr);
  }
  QuestWorld(const QuestWorld&) = delete;
  QuestWorld& operator=(const QuestWorld&) = delete;

  static std::wstring wide(const std::string& text) { return {text.begin(), text.end()}; }

  QuestManager& manager() { return town->quest_manager(); }
  void run(const std::string& name, QuestElement::Attributes attributes = {}) {
    manager().execute_action(QuestElement(name, std::move(attributes)));
  }
  bool check(const std::string& name, QuestElement::Attributes attributes = {}) {
    return manager().check_condition(QuestElement(name, std::move(attributes)));
  }
  // Items of that catalogue name in the inventory that holds them.
  int count(const std::string& name) {
    InventoryItemPtr item = game->item_creator().create(name);
    return item ? game->inventory_for(*item).count_of(*item) : 0;
  }
  void give(const std::string& name, int count) {
    for (int i = 0; i < count; ++i) game->add_item(game->item_creator().create(name));
  }
  // Whether the named dynamic obstacle stands on the field.
  bool shows(const std::string& name) {
    if (!farm->has_dynamic_obstacle(name)) return false;
    const auto& obstacle = farm->dynamic_obstacle(name);
    for (const auto& on_field : farm->obstacles())
      if (on_field == obstacle) return true;
    return false;
  }
  std::string plants() {
    std::string out;
    for (const auto& ridge : farm->ridges())
      out += (ridge->vegetation() ? ridge->vegetation()->name() : std::string("-")) + " ";
    return out;
  }
  DragonMedal& dragon_medal() {
    if (user.medals().empty()) user.medals().push_back(std::make_shared<DragonMedal>());
    return static_cast<DragonMedal&>(*user.medals().front());
  }

  test::ItemWorld items;
  tandel::xml::Document document;
  User user{"tester", "1"};
  bool debug_quests = false;
  bool key_held = false;
  std::vector<Box> boxes;
  std::unique_ptr<Game> game;
  std::shared_ptr<Farm> farm;
  std::unique_ptr<SimpleTown> town;
};

}  // namespace orvan::velmora::quest_test
