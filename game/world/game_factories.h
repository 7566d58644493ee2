#pragma once
// The game's classes that saved games and profiles store polymorphically, in
// the order their factories are made at start-up. Each class registers its
// factory in its own unit under its factory name; naming the class here keeps
// that unit, and with it the factory, in every program that reads a game.
#include <span>
#include <typeinfo>

namespace orvan::velmora {

struct GameFactoryEntry {
  const char* name;
  const std::type_info* type;
};

std::span<const GameFactoryEntry> game_factories();

}  // namespace orvan::velmora
