// Reads arbitrary bytes as a ".map" file and applies it to a crash report:
// the first input byte splits the rest into the map and the report's text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/diagnostics/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = rest.size() * data[0] / 255;
  std::istringstream map_text(rest.substr(0, split));
  Quib::MapFile map;
  map.Read(map_text);
  std::string report =
      "Logical Address: 0001:00001234\r\r\n" + rest.substr(split) + "\r\r\n0002:0000ABCD\r\r\n";
  map.Apply(report);
  return 0;
}
