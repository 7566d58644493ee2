/*
 * Carries out a noted leave by polling, with one pop per request.
 */
#include "game/screens/end_game_leave.h"

#include "tandel/controls/basic_screen.h"
#include "tandel/controls/screen_system.h"

namespace orvan::velmora {

bool EndGameLeave::update(tandel::BasicScreen& screen) {
  if (!pending_) return false;
  tandel::ScreenSystem& system = screen.screen_system();
  if (system.top_screen() == &screen && system.no_queued_commands()) {
    pending_ = false;
    system.pop_screen();
  }
  // Also true on the call that pops, though pending_ is already false.
  return true;
}

}  // namespace orvan::velmora
