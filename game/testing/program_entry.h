#pragma once
// The entry parts of the program itself, for the tests that play it.

#include "game/app/game_main.h"
#include "game/screens/main_menu_screen.h"

namespace orvan::velmora::testing {

// The program's session and its first screen, as main has them.
inline EntryParts program_entry_parts() {
  EntryParts parts = default_entry_parts();
  parts.make_first_screen = make_front_end_screen;
  return parts;
}

}  // namespace orvan::velmora::testing
