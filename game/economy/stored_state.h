#pragma once
// The snapshot of the actions "store_state" and "restore_state": the
// current farm's storages, well, switches, ridges and bug key, the purse,
// the helper, the open locations, the power-ups owned and the weapon.

#include "game/economy/quest_manager.h"

namespace orvan::velmora {

class Game;

// Takes the snapshot; nothing without a current farm.
void store_quest_state(Game& game, QuestManager::StoredState& state);
// Puts a taken snapshot back once; without one, the fallback opens every
// location, gives storages of 3, a helper and the well's shop offer.
void restore_quest_state(Game& game, QuestManager::StoredState& state);

}  // namespace orvan::velmora
