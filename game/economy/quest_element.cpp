/*
 * Holds one quest condition or action as a name with text attributes, converts attributes on
 * request, and stores elements in binary form. The count, version and reserve helpers are shared
 * with other quest records such as the quest log. Errors travel through the stream: a refused
 * value sets the failbit just as a short read does, so callers check the stream or the returned
 * bool and stop.
 */
#include "game/economy/quest_element.h"

#include <algorithm>
#include <limits>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

constexpr std::int32_t element_version = 0;
constexpr std::uint32_t count_marker = 0xFFFFFFFE;  // -2

void fail(io::IStream& in) { in.setstate(io::Stream::failbit); }

}  // namespace

bool QuestElement::string(const std::string& attribute, std::string& out) const {
  auto it = attributes_.find(attribute);
  if (it == attributes_.end()) return false;
  out = it->second;
  return true;
}

bool QuestElement::integer(const std::string& attribute, std::int32_t& out) const {
  auto it = attributes_.find(attribute);
  if (it == attributes_.end()) return false;
  const std::string& text = it->second;
  std::size_t at = 0;
  bool negative = false;
  // The sign is stepped over only when present. "-12abc" gives negative, then 1, 12, and stops at
  // the a, for -12; "-" alone has no digits and gives 0.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Collected as a magnitude and held at the int32 limits, so long digit
  // runs cannot overflow.
  std::int64_t value = 0;
  // One above the int32 maximum, 2147483648, so that its negation is exactly the int32 minimum.
  // Without a minus sign the clamp below brings it down to 2147483647.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min(limit, value * 10 + (text[at] - '0'));
  if (negative) value = -value;
  out = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return true;
}

bool QuestElement::boolean(const std::string& attribute, bool& out) const {
  auto it = attributes_.find(attribute);
  if (it == attributes_.end()) return false;
  out = it->second == "true";
  return true;
}

void QuestElement::write(io::OStream& out) const {
  io::write_int32(out, element_version);
  out << name_;
  io::write_int32(out, static_cast<std::int32_t>(attributes_.size()));
  for (const auto& [name, value] : attributes_) {
    if (out.fail()) return;
    out << name << value;
  }
}

// A failure partway leaves the element partly filled, so a caller has to check the stream before
// keeping it, as read_quest_elements does.
void QuestElement::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, element_version, version)) return;
  if (io::read_string(in, name_).fail()) return;
  attributes_.clear();
  std::uint32_t count = 0;
  // No marker is allowed here, so a stored -2 is refused like any negative count.
  if (!read_quest_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    std::string value;
    if (io::read_string(in, name).fail() || io::read_string(in, value).fail()) return;
    // If a name is stored twice, the later value wins.
    attributes_[std::move(name)] = std::move(value);
  }
}

void write_quest_elements(io::OStream& out, const QuestElements& elements) {
  io::write_int32(out, static_cast<std::int32_t>(elements.size()));
  for (const QuestElement& element : elements) {
    if (out.fail()) return;
    element.write(out);
  }
}

void read_quest_elements(io::IStream& in, QuestElements& elements) {
  elements.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, true)) return;
  // An element takes 12 bytes at least: version, name length, count.
  elements.reserve(quest_reserve_room(in, count, 12));
  for (std::uint32_t i = 0; i < count; ++i) {
    QuestElement element;
    element.read(in);
    if (in.fail()) return;
    elements.push_back(std::move(element));
  }
}

bool read_quest_count(io::IStream& in, std::uint32_t& count, bool marker) {
  std::uint32_t stored = 0;
  if (!in.read_raw4(stored)) return false;
  // The value after the marker replaces it and goes through the same checks. Only one marker is
  // taken: a second -2 is refused as negative.
  if (marker && stored == count_marker && !in.read_raw4(stored)) return false;
  // Read as unsigned, negative counts lie above the int32 maximum: -1 is 4294967295. This one
  // comparison refuses them all.
  if (stored > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    fail(in);
    return false;
  }
  if (in.refuse_excess(stored)) return false;
  count = stored;
  return true;
}

// Keeps a wrong count from claiming much memory: a count of 100 with 120 bytes left and 12-byte
// records reserves 10. The vector can still grow past that.
std::size_t quest_reserve_room(io::IStream& in, std::uint32_t count, std::size_t record_bytes) {
  const std::int64_t left = in.bytes_left();
  // A stream that cannot tell what is left gets a modest start.
  const std::uint64_t room =
      left < 0 ? 256 : static_cast<std::uint64_t>(left) / std::max<std::size_t>(record_bytes, 1);
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
}

bool read_quest_version(io::IStream& in, std::int32_t newest, std::int32_t& version) {
  std::int32_t stored = 0;
  if (io::read_int32(in, stored).fail()) return false;
  if (stored < 0 || stored > newest) {
    fail(in);
    return false;
  }
  // Set only on success. Older versions pass, and the caller decides which fields they lack.
  version = stored;
  return true;
}

void write_quest_names(io::OStream& out, const std::vector<std::string>& names) {
  io::write_int32(out, static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) {
    if (out.fail()) return;
    out << name;
  }
}

void read_quest_names(io::IStream& in, std::vector<std::string>& names) {
  names.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, true)) return;
  // Even an empty string takes 4 bytes for its length.
  names.reserve(quest_reserve_room(in, count, 4));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (io::read_string(in, name).fail()) return;
    names.push_back(std::move(name));
  }
}

}  // namespace orvan::velmora
