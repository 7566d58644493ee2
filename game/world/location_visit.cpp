/*
 * Writes the location's name and two visit flags after a version number of 0, and reads them back
 * in the same order.
 */
#include "game/world/location_visit.h"

#include <cstdint>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

void LocationVisit::write(io::OStream& out) const {
  out << std::int32_t{0} << name << farm_visit << town_visit;
}

void LocationVisit::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version >> name >> farm_visit >> town_visit;
}

}  // namespace orvan::velmora
