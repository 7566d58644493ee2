#pragma once

namespace platform {

// The player's files are left as they are until a start is accepted: the
// program holds their writes while it checks its data, its command line and
// its display, so that a start refused on the way changes nothing of the
// player's. The registry store keeps its changes in memory meanwhile and
// the main log its entries.
void HoldPlayerWrites();
// The start was accepted (or given up): writes reach the files again.
void ReleasePlayerWrites();
bool PlayerWritesHeld();

// A stop asked from outside (SIGTERM, SIGINT), safe to set from a signal
// handler. The start's long steps look at it between their units of work
// and leave early; the main loop ends at its next turn.
void RequestStop();
bool StopRequested();

}  // namespace platform
