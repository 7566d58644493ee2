#include "game/app/world_services.h"

#include "framework/graphics/memory_image.h"
#include "game/app/config_values.h"
#include "game/app/data_paths.h"
#include "game/app/resource_manager.h"
#include "game/economy/medal.h"
#include "game/economy/quest_actions.h"
#include "game/economy/town.h"
#include "game/economy/trader.h"
#include "game/objects/creature_image_set.h"
#include "game/objects/dropped_item.h"
#include "game/objects/bug.h"
#include "game/objects/item_resources.h"
#include "game/objects/skill_events.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/heart_progress.h"
#include "game/world/high_scores.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

// The shop spots of items are described in the common properties and
// loaded with the common pictures.
constexpr const char* shop_spot_group = "common";

}  // namespace

void install_world_services() {
  DroppedItem::set_image_lookup([](const std::string& group, const std::string& path) {
    return ResourceManager::instance().get_image(group, path);
  });
  // The creatures' frame strips, by file, from the game's cache.
  CreatureImages::set_image_lookup([](const std::string& group, const std::string& path) {
    return ResourceManager::instance().get_image(group, path);
  });
  HeartProgress::set_image_lookup([](const std::string& group, const std::string& path) {
    return ResourceManager::instance().get_image(group, path);
  });

  ItemResources items;
  items.items_document = []() -> const tandel::xml::Document& { return items_xml(); };
  items.skills_document = []() -> const tandel::xml::Document& { return skills_xml(); };
  items.image = [](const std::string& skin_path) -> Quib::Image* {
    tandel::Skin* skin = tandel::Skin::instance();
    return skin != nullptr ? skin->find_image(skin_path) : nullptr;
  };
  items.spot = [](const std::string& skin_path) {
    return make_animation_spot(skin_path, true, shop_spot_group);
  };
  set_item_resources(std::move(items));

  set_score_files({[](const std::string& key) { return high_score_file_path(key); },
                   [] { return default_scores_path(); }});

  install_medal_list_operations();

  // Fields, traders and towns read their location's documents from the cache.
  const auto location_document = [](const std::string& location) -> const tandel::xml::Document* {
    return &location_xml(location);
  };
  Farm::set_location_documents(location_document);
  Trader::set_location_documents(location_document);
  TownResources towns;
  towns.quests_path = [](const std::string& location) { return location_quests_path(location); };
  towns.quest_log = [](Game& game) { return &game.quest_log(); };
  towns.image = [](const std::string& group, const std::string& path) {
    return ResourceManager::instance().get_image(group, path);
  };
  Town::set_resources(std::move(towns));
  install_town_maker();

  // The towns' quest managers run the game's quest actions and conditions.
  QuestServices quests;
  quests.debug_quests = [] { return static_cast<bool>(config_debug_quests); };
  set_quest_services(std::move(quests));
  install_quest_handlers();

  // Special skill-ups count kills by the creature's kind and gatherings by
  // the plant's name, for plants on a farm of a game.
  SkillEvents::set_bug_name([](const Bug& bug) { return bug.kind(); });
  SkillEvents::set_plant_name([](const Vegetation& plant) -> std::optional<std::string> {
    const Ridge* ridge = plant.ridge();
    const Farm* farm = ridge != nullptr ? ridge->farm() : nullptr;
    if (farm == nullptr || farm->game() == nullptr) return std::nullopt;
    return plant.name();
  });
  // A plant about to run dry is rescued once per profile, with a hint.
  Vegetation::set_hint_shown_check([](const std::string& key) {
    const User* user = Farm::profile();
    return user == nullptr || user->has_shown_hint(key);
  });
}

}  // namespace orvan::velmora
