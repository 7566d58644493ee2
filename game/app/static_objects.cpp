#include "game/app/static_objects.h"

#include "game/economy/medal.h"
#include "game/objects/drop_bug_item_controller.h"
#include "game/objects/drop_bug_prize_controller.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/storage_items.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/game.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::velmora {

namespace {

template <class T>
SavedGameClass saved_class() {
  return {T::factory_name, &typeid(T)};
}

// Each class registers its factory in its own unit, so that every program
// holding the class can read it. Naming the class's type here makes the
// linker keep that unit, and with it the factory, in every program that
// runs the game, before any saved game is read. The power-ups (owl, altar,
// neptun, horn, clock) and the bouquet of products join in their places
// once they exist.
const SavedGameClass saved_classes[] = {
    saved_class<Vegetation>(),
    saved_class<Product>(),
    saved_class<Weapon>(),
    saved_class<Water>(),
    saved_class<WellItem>(),
    saved_class<UpgradeFarmItem>(),
    saved_class<WaterStorageItem>(),
    saved_class<ProductStorageItem>(),
    saved_class<QuestItem>(),
    saved_class<DroppedItem>(),
    saved_class<DropProductController>(),
    saved_class<DropBugItemController>(),
    saved_class<DropBugPrizeController>(),
    saved_class<GameHolder>(),
    saved_class<FastReactionMedal>(),
    saved_class<DontHitVegetationMedal>(),
    saved_class<DontDieVegetationMedal>(),
    saved_class<BugKillMedal>(),
    saved_class<TargetClicksMedal>(),
    saved_class<GameCompleteMedal>(),
    saved_class<GameWinMedal>(),
    saved_class<BouqetMedal>(),
    saved_class<TradeMedal>(),
    saved_class<GatherProductMedal>(),
    saved_class<DragonMedal>(),
};

}  // namespace

std::span<const SavedGameClass> saved_game_classes() { return saved_classes; }

std::shared_ptr<tandel::BasicScreen>& logo_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& loading_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& level_loading_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& main_menu_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& credits_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}

void release_screen_holders() {
  logo_screen_holder().reset();
  loading_screen_holder().reset();
  level_loading_screen_holder().reset();
  main_menu_holder().reset();
  credits_screen_holder().reset();
}

}  // namespace orvan::velmora
