/*
 * Checks values read from a record and turns a bad one into a failed stream with a message. Each
 * check returns false at once if the stream has already failed, so checks can be chained after a
 * series of reads. The message waits in a variable of the thread until take_refused_value()
 * fetches it.
 */
#include "game/world/record_checks.h"

#include <cmath>
#include <sstream>

#include "libs/io/istream.h"

namespace orvan::velmora {

namespace {

// Holds one message per thread, so records read on different threads do not mix their messages.
thread_local std::string refused;

// The stream's state must be looked at before the fail bit is set, or no message would ever be
// kept.
void refuse(io::IStream& in, const std::string& text) {
  // The first refusal is the cause; what fails after it only follows.
  if (!in.fail()) refused = text;
  in.setstate(std::ios_base::failbit);
}

// Compares plain ASCII ranges, so the answer does not depend on the locale.
bool is_name_character(char character) {
  const unsigned char c = static_cast<unsigned char>(character);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The text as a message may show it: printable, and cut after `longest`.
std::string shown_text(const std::string& text, std::size_t longest) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Works byte by byte: a letter stored as two bytes outside ASCII shows as two question marks.
    shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  if (text.size() > longest) shown += "...";
  return shown;
}

}  // namespace

// Both ends are allowed. An installed level of 2000 with bounds -1 and 1000 gives "storage:
// installed level 2000 is outside -1..1000".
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
  // NaN and the infinities are refused whatever the bounds are.
  if (std::isfinite(value) && value >= low && value <= high) return true;
  std::ostringstream text;
  text << record << ": " << field << " " << value << " is outside " << low << ".." << high;
  refuse(in, text.str());
  return false;
}

bool check_name(io::IStream& in, const char* record, const char* field, const std::string& name,
                bool may_be_empty) {
  if (in.fail()) return false;
  constexpr std::size_t longest = 64;
  bool good = name.size() <= longest && (may_be_empty || !name.empty());
  // Stops at the first character that is not allowed.
  for (std::size_t i = 0; good && i < name.size(); ++i) good = is_name_character(name[i]);
  if (good) return true;
  refuse(in, std::string(record) + ": " + field + " \"" + shown_text(name, longest) +
                 "\" is no name of the game");
  return false;
}

bool check_group_path(io::IStream& in, const char* record, const char* field,
                      const std::string& path, bool may_be_empty) {
  if (in.fail()) return false;
  constexpr std::size_t longest = 256;
  constexpr std::size_t longest_name = 64;
  bool good = path.size() <= longest && (may_be_empty || !path.empty());
  // Every name between the slashes has one to 64 characters.
  std::size_t name_length = 0;
  for (std::size_t i = 0; good && i < path.size(); ++i) {
    if (path[i] == '/') {
      // A slash must close a name that is not empty, which refuses "/a" and "a//b".
      good = name_length > 0;
      name_length = 0;
    } else {
      good = is_name_character(path[i]) && ++name_length <= longest_name;
    }
  }
  // The loop checks a name's emptiness only at a slash, so the last name is checked here; "a/"
  // fails.
  if (good && !path.empty()) good = name_length > 0;
  if (good) return true;
  refuse(in, std::string(record) + ": " + field + " \"" + shown_text(path, longest) +
                 "\" is no property group of the game");
  return false;
}

// Fetching also empties the message, so a second call returns an empty text until another value is
// refused on this thread.
std::string take_refused_value() {
  std::string text;
  text.swap(refused);
  return text;
}

}  // namespace orvan::velmora
