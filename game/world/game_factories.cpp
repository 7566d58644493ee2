/*
 * Builds a constant table that pairs each storable class with its factory name and runtime type,
 * and hands it out as a read-only span. The table has static storage, so the span stays valid for
 * the whole run.
 */
#include "game/world/game_factories.h"

#include "game/economy/medal.h"
#include "game/objects/altar.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/clock.h"
#include "game/objects/drop_bug_item_controller.h"
#include "game/objects/drop_bug_prize_controller.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/storage_items.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/game.h"

namespace orvan::velmora {

namespace {

// Takes both halves of an entry from one class, so a name cannot be paired with the type of
// another.
template <class T>
constexpr GameFactoryEntry entry() {
  return {T::factory_name, &typeid(T)};
}

// The round-trip test expects exactly 31 entries and another test takes the entry at index 1, so a
// class added here means changing that count too.
const GameFactoryEntry table[] = {
    entry<Vegetation>(),
    entry<Product>(),
    entry<Weapon>(),
    entry<Water>(),
    entry<WellItem>(),
    entry<UpgradeFarmItem>(),
    entry<WaterStorageItem>(),
    entry<ProductStorageItem>(),
    entry<QuestItem>(),
    entry<DroppedItem>(),
    entry<OwlItem>(),
    entry<AltarItem>(),
    entry<NeptunItem>(),
    entry<HornItem>(),
    entry<ClockItem>(),
    entry<DropProductController>(),
    entry<DropBugItemController>(),
    entry<DropBugPrizeController>(),
    entry<ProductBouquetItem>(),
    entry<GameHolder>(),
    entry<FastReactionMedal>(),
    entry<DontHitVegetationMedal>(),
    entry<DontDieVegetationMedal>(),
    entry<BugKillMedal>(),
    entry<TargetClicksMedal>(),
    entry<GameCompleteMedal>(),
    entry<GameWinMedal>(),
    entry<BouqetMedal>(),
    entry<TradeMedal>(),
    entry<GatherProductMedal>(),
    entry<DragonMedal>(),
};

}  // namespace

std::span<const GameFactoryEntry> game_factories() { return table; }

}  // namespace orvan::velmora
