#pragma once
// The record of one `Game` in a saved game (the autosave and every save
// slot): the holder first, then every field in a fixed order, with the
// versions a reader accepts. Reading finishes the game so it can be played.

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Game;

constexpr std::int32_t game_record_version = 7;

// A saved game that cannot be read: damaged, or written by a newer game.
class SavedGameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void write_game(io::OStream& out, const Game& game);
// Reads into an empty game (made with `Game()`). Raises `SavedGameError`
// at the first failure; a record newer than `game_record_version` is
// refused, not read as the newest known. A partly read game is not to be
// used.
void read_game(io::IStream& in, Game& game);

// Whether quest debugging is on (the application's "debug/@debug_quests");
// a loaded game carries the "debug" mark exactly then. Off by default.
void set_debug_quests_source(std::function<bool()> source);

}  // namespace orvan::velmora
