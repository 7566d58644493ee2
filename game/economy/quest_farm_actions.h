#pragma once
// What the quest actions and the restored snapshot need beyond the farm's
// own operations: the power-ups in the snapshot's order, and water poured
// into the barrels.

#include <array>

#include "game/world/farm.h"

namespace orvan::velmora {

// A power-up's item name with the farm's operation that gives it.
struct QuestPowerUp {
  const char* name;
  void (Farm::*add)();
};

// The power-ups in the order the snapshot keeps them.
inline constexpr std::array<QuestPowerUp, 5> quest_power_ups = {{
    {"altar", &Farm::add_altar},
    {"horn", &Farm::add_horn},
    {"neptun", &Farm::add_neptun},
    {"owl", &Farm::add_owl},
    {"clock", &Farm::add_clock},
}};

// New water items are given until a further one would find the storage full.
void quest_fill_barrels(Farm& farm);

}  // namespace orvan::velmora
