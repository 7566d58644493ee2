#pragma once
// One condition or action of a quest: an element name and its attributes,
// copied from the quest file and kept in saved games.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class QuestElement {
 public:
  using Attributes = std::map<std::string, std::string>;

  QuestElement() = default;
  explicit QuestElement(std::string name, Attributes attributes = {})
      : name_(std::move(name)), attributes_(std::move(attributes)) {}

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const Attributes& attributes() const { return attributes_; }
  void set_attribute(const std::string& name, const std::string& value) {
    attributes_[name] = value;
  }

  // Each answers whether the attribute exists; `out` is untouched when not.
  bool string(const std::string& attribute, std::string& out) const;
  // A decimal number at the very start of the text (optional sign), 0 when
  // the text does not start with one; held to the int32 range.
  bool integer(const std::string& attribute, std::int32_t& out) const;
  // True only for the text "true".
  bool boolean(const std::string& attribute, bool& out) const;

  bool equals(const QuestElement& other) const {
    return name_ == other.name_ && attributes_ == other.attributes_;
  }

  void write(io::OStream& out) const;
  // Stops at the first failed read; a version it does not know fails.
  void read(io::IStream& in);

 private:
  std::string name_;
  Attributes attributes_;
};

using QuestElements = std::vector<QuestElement>;

// An int32 count, then each element. The reader also takes the count -2
// followed by the real count, and keeps the elements read before a failure.
void write_quest_elements(io::OStream& out, const QuestElements& elements);
void read_quest_elements(io::IStream& in, QuestElements& elements);

// Counts of the quest records: an int32 that must not be negative (with
// `marker`, -2 announces the real count next) nor exceed the bytes left.
// A refused count fails the stream.
bool read_quest_count(io::IStream& in, std::uint32_t& count, bool marker);
// What a reader may reserve for `count` records of at least `record_bytes`
// each: no more than the bytes left could hold.
std::size_t quest_reserve_room(io::IStream& in, std::uint32_t count, std::size_t record_bytes);

// Reads a record's version: false (and the stream failed) when the read
// failed or the version is negative or above `newest`.
bool read_quest_version(io::IStream& in, std::int32_t newest, std::int32_t& version);

// Strings as the quest records keep them: an int32 count, then each string.
void write_quest_names(io::OStream& out, const std::vector<std::string>& names);
void read_quest_names(io::IStream& in, std::vector<std::string>& names);

}  // namespace orvan::velmora
