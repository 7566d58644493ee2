#include "game/world/farm.h"

namespace orvan::velmora {

namespace {

FarmHost& installed_host() {
  static FarmHost host;
  return host;
}

}  // namespace

void Farm::set_host(FarmHost host) { installed_host() = std::move(host); }

const FarmHost& Farm::host() { return installed_host(); }

}  // namespace orvan::velmora
