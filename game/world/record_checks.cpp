#include "game/world/record_checks.h"

#include <cmath>
#include <sstream>

#include "libs/io/istream.h"

namespace orvan::velmora {

namespace {

thread_local std::string refused;

void refuse(io::IStream& in, const std::string& text) {
  // The first refusal is the cause; what fails after it only follows.
  if (!in.fail()) refused = text;
  in.setstate(std::ios_base::failbit);
}

}  // namespace

bool check_range(io::IStream& in, const char* record, const char* field, std::int64_t value,
                 std::int64_t low, std::int64_t high) {
  if (in.fail()) return false;
  if (value >= low && value <= high) return true;
  refuse(in, std::string(record) + ": " + field + " " + std::to_string(value) + " is outside " +
                 std::to_string(low) + ".." + std::to_string(high));
  return false;
}

bool check_coordinate(io::IStream& in, const char* record, const char* field, std::int64_t value) {
  return check_range(in, record, field, value, -max_field_coordinate, max_field_coordinate);
}

bool check_float(io::IStream& in, const char* record, const char* field, float value, float low,
                 float high) {
  if (in.fail()) return false;
  if (std::isfinite(value) && value >= low && value <= high) return true;
  std::ostringstream text;
  text << record << ": " << field << " " << value << " is outside " << low << ".." << high;
  refuse(in, text.str());
  return false;
}

std::string take_refused_value() {
  std::string text;
  text.swap(refused);
  return text;
}

}  // namespace orvan::velmora
