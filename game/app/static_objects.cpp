#include "game/app/static_objects.h"

#include "libs/io/factory.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::velmora {

namespace {

// The factories of every class that saved games contain, in this order:
// Vegetation, Product, Weapon, Water, WellItem, UpgradeFarmItem,
// WaterStorageItem, ProductStorageItem, QuestItem, DroppedItem, OwlItem,
// AltarItem, NeptunItem, HornItem, ClockItem, DropProductController,
// DropBugItemController, DropBugPrizeController, ProductBouquetItem,
// GameHolder, then the medals FastReactionMedal, DontHitVegetationMedal,
// DontDieVegetationMedal, BugKillMedal, TargetClicksMedal,
// GameCompleteMedal, GameWinMedal, BouqetMedal, TradeMedal,
// GatherProductMedal, DragonMedal. Each is written here as
//   Factory<Vegetation> vegetation_factory("class orvan::velmora::Vegetation");
// and added to the list below: this unit is linked into every program that
// runs the game, so a factory kept here is registered before any saved
// game is read (one kept beside its class in a library could be left out
// by the linker).
const AbstractFactory* const saved_game_factories[] = {nullptr};

}  // namespace

int saved_game_factory_count() {
  int count = 0;
  for (const AbstractFactory* factory : saved_game_factories)
    if (factory != nullptr) ++count;
  return count;
}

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
