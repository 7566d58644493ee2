#pragma once
// Checks of values read from the game's records: a value the game never
// produces is refused where it is read (the stream fails) and named, so the
// player's report and the log say which record held it.

#include <cstdint>
#include <string>

namespace orvan::io {
class IStream;
}

namespace orvan::velmora {

// Bounds of what the game produces: field coordinates and sizes in pixels
// (with room for pictures placed off the field), counts of things, and
// sums of money.
constexpr std::int32_t max_field_coordinate = 1 << 16;
constexpr std::int32_t max_item_count = 1 << 20;
constexpr std::int64_t max_money = std::int64_t{1} << 40;

// Fails the stream unless `low <= value <= high`, remembering
// "<record>: <field> <value> is outside <low>..<high>". True when kept.
bool check_range(io::IStream& in, const char* record, const char* field, std::int64_t value,
                 std::int64_t low, std::int64_t high);
// A coordinate or a size on the field.
bool check_coordinate(io::IStream& in, const char* record, const char* field, std::int64_t value);
// A float that is a number and within the bounds.
bool check_float(io::IStream& in, const char* record, const char* field, float value, float low,
                 float high);

// A name from the game's data (a location, a creature kind, a product):
// 1..64 letters, digits, '_' or '-'; empty only when `may_be_empty`. Such
// names become property groups and file names, so nothing else is let in.
bool check_name(io::IStream& in, const char* record, const char* field, const std::string& name,
                bool may_be_empty = false);

// A property group's path: names as above joined by '/', at most 256
// characters; empty only when `may_be_empty`.
bool check_group_path(io::IStream& in, const char* record, const char* field,
                      const std::string& path, bool may_be_empty = true);

// The last value refused on this thread, then forgotten; empty when none.
std::string take_refused_value();

}  // namespace orvan::velmora
