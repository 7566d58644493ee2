/*
 * Turns object pointers into numeric keys and factory names into numeric ids, and back.
 * write_reference and read_reference handle the key and leave the name of a new record to the
 * virtual write_factory and read_factory, which is where Registry2 and Registry1 differ. Names are
 * numbered by first appearance on both sides and a new name travels without its number, so a
 * reader has to take in references in the order they were written, skipped records included.
 */
#include "libs/io/registry.h"

#include <cstdio>

#include "libs/io/io_log.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_messages.h"

namespace orvan::io {
namespace {

[[noreturn]] void refuse_empty_name_registry2() {
  raise_failure(ORVAN_SOURCE_LOCATION("orvan::io::Registry2::write_factory"),
                Exception("Invalid attempt to store empty factory name."));
}

// Hands over a Failure, while the Registry2 twin hands over its base class Exception, so the two
// encodings report an empty name with different types.
[[noreturn]] void refuse_empty_name_registry1() {
  raise_failure(ORVAN_SOURCE_LOCATION("orvan::io::Registry1::write_factory"),
                Failure("Invalid attempt to store empty factory name."));
}

bool write_name_bytes(OStream& stream, std::string_view name) {
  return stream.write_checked(name.data(), static_cast<std::streamsize>(name.size()));
}

}  // namespace

int InvalidFactoryNameLengthError::print(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  // print_base cuts the length back to what the buffer kept.
  const int length = std::snprintf(buffer, static_cast<std::size_t>(size),
                                   "Invalid factory name length (%d).", length_);
  return print_base(buffer, size, length);
}

int InvalidFactoryIdError::print(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  const int length = std::snprintf(
      buffer, static_cast<std::size_t>(size),
      "Invalid factory id (%d) while loading object. There are %d factories loaded at this time.",
      id_, factories_);
  return print_base(buffer, size, length);
}

// Keys start again at 2, but names keep their ids, so a name written before the call still goes
// out as an id after it. Writer and reader must clear at the same point in the stream.
void BasicRegistry::clear_objects() {
  read_map_.clear();
  write_map_.clear();
  next_key_ = first_key;
}

void BasicRegistry::clear_factories() {
  ids_.clear();
  names_.clear();
}

// False covers null, a repeated object and a failed write alike; only the stream state tells them
// apart. Two new objects get keys 2 and 3, each followed by a factory reference; writing the first
// again puts out just 2.
bool BasicRegistry::write_reference(OStream& stream, const void* object, const char* factory_name,
                                    bool anonymous) {
  // A null pointer is key 0 even when anonymous: there is no body to write.
  std::uint32_t key = 0;
  bool known = false;
  if (object && anonymous) {
    key = 1;
  } else if (object) {
    auto slot = write_map_.find(object);
    known = slot != write_map_.end();
    key = known ? slot->second : next_key_;
  }
  if (!stream.write_raw4(key)) return false;
  if (key == 0 || known) return false;
  if (!write_factory(stream, factory_name)) return false;
  // The key is used up only after the whole reference went out, so a failed write leaves the
  // counter alone. Anonymous objects are not entered, so writing one twice writes two bodies.
  if (!anonymous) write_map_.emplace(object, next_key_++);
  return true;
}

bool BasicRegistry::read_reference(IStream& stream, ReadAnswer& answer, Token& token) {
  token.key = 0;
  std::uint32_t key = 0;
  if (!stream.read_raw4(key) || key == 0) return false;
  token.key = key;
  if (key != 1) {
    auto slot = read_map_.find(key);
    if (slot != read_map_.end()) {
      if (slot->second.kind != token.kind) {
        // An object key used for a shared block or the reverse would hand
        // out memory of the wrong kind.
        log_message(io_error_channel, "Back-reference (", key, ") names a record of another kind.");
        stream.setstate(Stream::failbit);
        return false;
      }
      answer.object = slot->second.object;
      return false;
    }
  }
  // Read even when the caller brought a factory: the bytes must be consumed and a new name must
  // take its id. Only the warning about a missing factory is dropped then.
  AbstractFactory* factory = read_factory(stream, answer.factory == nullptr);
  if (!answer.factory) answer.factory = factory;
  return true;
}

void BasicRegistry::remember_id(void* object, const Token& token) {
  if (token.key != 1) read_map_.insert_or_assign(token.key, Remembered{object, token.kind});
}

void BasicRegistry::forget_id(const Token& token) {
  if (token.key != 1) read_map_.erase(token.key);
}

void BasicRegistry::forget_object(const void* object) {
  if (!object) return;
  // Several keys may name the same object, so the scan runs to the end. It covers the reading side
  // only; write_map_ keeps its entries.
  for (auto slot = read_map_.begin(); slot != read_map_.end();) {
    slot = slot->second.object == object ? read_map_.erase(slot) : std::next(slot);
  }
}

// Unlike read_reference, this answers true for a back-reference too; false means a null key or a
// failed read.
bool BasicRegistry::skip_reference(IStream& stream) {
  std::uint32_t key = 0;
  if (!stream.read_raw4(key) || key == 0) return false;
  if (key != 1 && read_map_.count(key)) return true;
  read_factory(stream, false);
  return true;
}

AbstractFactory* BasicRegistry::read_name(IStream& stream, std::uint32_t length,
                                          bool report_missing) {
  // Checked before the string is allocated, so a damaged length cannot ask for more than 4096
  // bytes.
  if (length < 1 || length > max_name_length) {
    log_message(io_error_channel, "Invalid factory name length (", length, ").");
    const InvalidFactoryNameLengthError info(static_cast<int>(length));
    stream.setstate(Stream::failbit, &info);
    return nullptr;
  }
  std::string name(length, '\0');
  if (!stream.read_checked(name.data(), length)) {
    log_message(io_error_channel, "Reading factory name failed.");
    return nullptr;
  }
  AbstractFactory* factory = find_factory(name);
  // An unknown name is stored as null because it still takes an id. If it were left out, the next
  // name would sit at ids_[0] while the writer calls it 2.
  ids_.push_back(factory);
  if (!factory && report_missing)
    log_message(io_warning_channel, "`", name, "' factory not found.");
  return factory;
}

AbstractFactory* BasicRegistry::factory_by_id(IStream& stream, std::uint32_t id) {
  // Ids count from 1: with four names loaded, id 4 is ids_[3] and id 5 fails. A valid id can still
  // give null, without a failure, when its name was unknown.
  if (id >= 1 && id <= ids_.size()) return ids_[id - 1];
  const int loaded = static_cast<int>(ids_.size());
  log_message(io_error_channel, "Invalid factory id (", id, ") while loading object. There are ",
              loaded, " factories loaded at the time.");
  const InvalidFactoryIdError info(static_cast<int>(id), loaded);
  stream.setstate(Stream::failbit, &info);
  return nullptr;
}

std::uint32_t BasicRegistry::id_of(std::string_view name) const {
  auto slot = names_.find(name);
  return slot == names_.end() ? 0 : slot->second;
}

void BasicRegistry::introduce(std::string_view name) {
  // The id comes from the table size before the insertion, so the first name gets 1. Call this
  // only for names that id_of does not know.
  names_.emplace(std::string(name), next_id());
}

bool Registry2::write_factory(OStream& stream, const char* name) {
  const std::string_view text(name ? name : "");
  if (const std::uint32_t id = id_of(text)) {
    if (stream.write_raw4(id)) return true;
    log_message(io_error_channel, "Failed to write factory id.");
    return false;
  }
  if (text.empty()) refuse_empty_name_registry2();
  // Ids are never 0, so a leading 0 can announce a new name. The name is introduced only after all
  // three parts are written.
  if (!stream.write_raw4(0) || !stream.write_raw4(static_cast<std::uint32_t>(text.size())) ||
      !write_name_bytes(stream, text)) {
    log_message(io_error_channel, "Failed to write factory name.");
    return false;
  }
  introduce(text);
  return true;
}

AbstractFactory* Registry2::read_factory(IStream& stream, bool report_missing) {
  std::uint32_t id = 0;
  if (!stream.read_raw4(id)) return nullptr;
  if (id != 0) return factory_by_id(stream, id);
  std::uint32_t length = 0;
  if (!stream.read_raw4(length)) {
    log_message(io_error_channel, "Failed to read factory name length.");
    return nullptr;
  }
  return read_name(stream, length, report_missing);
}

// Here the length leads and 0 announces an id, which works because empty names are refused. A
// known name therefore takes two words, 0 and the id, where Registry2 needs one.
bool Registry1::write_factory(OStream& stream, const char* name) {
  const std::string_view text(name ? name : "");
  if (const std::uint32_t id = id_of(text)) {
    if (stream.write_raw4(0) && stream.write_raw4(id)) return true;
    log_message(io_error_channel, "Failed to write factory id.");
    return false;
  }
  if (text.empty()) refuse_empty_name_registry1();
  if (!stream.write_raw4(static_cast<std::uint32_t>(text.size())) ||
      !write_name_bytes(stream, text)) {
    log_message(io_error_channel, "Failed to write factory name.");
    return false;
  }
  introduce(text);
  return true;
}

AbstractFactory* Registry1::read_factory(IStream& stream, bool report_missing) {
  std::uint32_t length = 0;
  if (!stream.read_raw4(length)) return nullptr;
  if (length != 0) return read_name(stream, length, report_missing);
  std::uint32_t id = 0;
  if (!stream.read_raw4(id)) {
    log_message(io_error_channel, "Failed to read factory id.");
    return nullptr;
  }
  return factory_by_id(stream, id);
}

}  // namespace orvan::io
