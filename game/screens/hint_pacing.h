#pragma once
// When a queued one-time hint may show. A hint that follows another waits
// until the player has done what the first asked: a pest's, a prize's or a
// talker's hint asks for a click, the bed hint for a bed bought and sown;
// a hint that only tells something asks nothing. A hint that points at the
// day's start waits until the beds the player can pay for are sown.

#include <string>

#include "game/world/hint_queue.h"

namespace orvan::tandel {
class ScreenSystem;
}

namespace orvan::velmora {

class Game;

// For the host of `key`, on top again: notes the hint whose screen closed
// since, and answers whether what the last closed hint asked is still to
// be done (the next hint of the key waits then).
bool hint_asked_pending(Game& game, const std::string& key, const tandel::ScreenSystem& screens);

// Whether an unseen hint may show now.
bool hint_may_show(Game& game, const std::string& hint);

}  // namespace orvan::velmora
