#pragma once
// Scenarios of the save, load and new-or-continue screens: a player "Anna"
// is current from the start; a screen the test opens is kept by the test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/screens/profile_screens_test_support.h"

namespace orvan::velmora::testing {

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ProfileGames& games() { return *GameSession::instance()->saved_slots(); }

// A new adventure held by the session.
inline void hold_new_game() { games().new_game(ProfileGames::adventure); }

// Pushes the screen modally over the stack.
inline void open(const std::shared_ptr<tandel::BasicScreen>& screen) {
  GameSession::instance()->app()->farm_screen_system().push_modal_screen(*screen);
}

}  // namespace orvan::velmora::testing
