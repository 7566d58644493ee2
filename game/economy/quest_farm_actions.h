#pragma once
// The farm operations of the quest actions and of the restored snapshot:
// the well with its switch, the power-ups by their item names, and water
// poured into the barrels.

#include <array>
#include <string>

namespace orvan::velmora {

class Farm;

// The power-ups in the order the snapshot keeps them.
inline constexpr std::array<const char*, 5> quest_power_ups = {"altar", "horn", "neptun", "owl",
                                                               "clock"};

bool quest_farm_has_well(Farm& farm);
// The farm's well item is given to the game when the farm has none.
void quest_add_well(Farm& farm);
// The well item is taken back and the well and its pail leave the field.
void quest_remove_well(Farm& farm);
// Switching buying wells off also takes the well away.
void quest_set_buy_well_enabled(Farm& farm, bool enabled);

// One more of the power-up's item for the player, when the catalogue knows it.
void quest_add_power_up(Farm& farm, const std::string& kind);
// Up to 3 of its items taken back and its obstacle hidden.
void quest_remove_power_up(Farm& farm, const std::string& kind);

// New water items are given until a further one would find the storage full.
void quest_fill_barrels(Farm& farm);

}  // namespace orvan::velmora
