/*
 * Tests the field for a product by asking the per-ridge virtual queries, skipping null ridges and
 * stopping at the first match.
 */
#include "game/objects/bug_world.h"

#include "game/world/ridge.h"

namespace orvan::velmora {

bool BugWorld::any_plant_bears(const std::string& product) {
  for (Ridge* ridge : ridges()) {
    if (ridge && has_plant(*ridge) && bears(*ridge, product)) return true;
  }
  return false;
}

}  // namespace orvan::velmora
