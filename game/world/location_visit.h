#pragma once
// The game's current location and whether its farm and its town have been
// entered since the player came there.

#include <string>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

struct LocationVisit {
  std::string name;
  bool farm_visit = false;
  bool town_visit = false;

  void write(io::OStream& out) const;
  void read(io::IStream& in);
};

}  // namespace orvan::velmora
