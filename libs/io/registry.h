#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "libs/core/exception.h"
#include "libs/io/factory.h"

namespace orvan::io {

class IStream;
class OStream;

// "Invalid factory name length (n)." then what the base prints.
class InvalidFactoryNameLengthError : public ErrorInfo {
 public:
  explicit InvalidFactoryNameLengthError(int length) : length_(length) {}
  int print(char* buffer, int size) const override;
  int length() const { return length_; }

 private:
  int length_;
};

// "Invalid factory id (id) while loading object. There are n factories
// loaded at this time." then what the base prints.
class InvalidFactoryIdError : public ErrorInfo {
 public:
  InvalidFactoryIdError(int id, int factories) : id_(id), factories_(factories) {}
  int print(char* buffer, int size) const override;
  int id() const { return id_; }
  int factories() const { return factories_; }

 private:
  int id_;
  int factories_;
};

// Encodes object keys and factory references, and remembers for one file
// which objects went under which keys and which names under which ids.
class Registry {
 public:
  // What a key names on the reading side. Objects and shared blocks share
  // one key space; a back-reference must name a record of its own kind.
  enum class Kind : std::uint8_t { object, block };

  // Scratch handed to the registry per record read: the key, and what kind
  // of record the reader expects.
  struct Token {
    std::uint32_t key = 0;
    Kind kind = Kind::object;
  };

  // In: the caller's factory, if any. Out: the remembered object of a
  // back-reference, or the factory of a new record.
  struct ReadAnswer {
    void* object = nullptr;
    AbstractFactory* factory = nullptr;
  };

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  virtual ~Registry() = default;

  virtual void reset() {
    clear_objects();
    clear_factories();
  }
  virtual void clear_objects() = 0;
  virtual void clear_factories() = 0;
  // Writes the key and, for a new object, its factory reference; answers
  // whether the body must follow.
  virtual bool write_reference(OStream& stream, const void* object, const char* factory_name,
                               bool anonymous) = 0;
  // Reads a key; answers true when a new record (factory reference read)
  // follows, false for null, back-references and failures.
  virtual bool read_reference(IStream& stream, ReadAnswer& answer, Token& token) = 0;
  virtual void remember_id(void* object, const Token& token) = 0;
  virtual void forget_id(const Token& token) = 0;
  virtual bool skip_reference(IStream& stream) = 0;
  virtual bool write_factory(OStream& stream, const char* name) = 0;
  virtual AbstractFactory* read_factory(IStream& stream, bool report_missing) = 0;

  // Forgets every key that names `object` (an object about to be disposed
  // of by others).
  virtual void forget_object(const void* object) = 0;
};

// Object bookkeeping and the id tables of both encodings. Written objects
// get keys from a counter starting at 2 (0 is null, 1 anonymous).
class BasicRegistry : public Registry {
 public:
  static constexpr std::uint32_t first_key = 2;
  static constexpr std::uint32_t max_name_length = 4096;

  void clear_objects() override;
  void clear_factories() override;
  bool write_reference(OStream& stream, const void* object, const char* factory_name,
                       bool anonymous) override;
  bool read_reference(IStream& stream, ReadAnswer& answer, Token& token) override;
  void remember_id(void* object, const Token& token) override;
  void forget_id(const Token& token) override;
  bool skip_reference(IStream& stream) override;
  void forget_object(const void* object) override;

  std::size_t factories_read() const { return ids_.size(); }
  std::size_t factories_written() const { return names_.size(); }

 protected:
  // Looks a name up in the global table and gives it the next id.
  AbstractFactory* read_name(IStream& stream, std::uint32_t length, bool report_missing);
  // The factory of id d, or the invalid-id failure and null.
  AbstractFactory* factory_by_id(IStream& stream, std::uint32_t id);
  // The id of a name introduced earlier, or 0.
  std::uint32_t id_of(std::string_view name) const;
  std::uint32_t next_id() const { return static_cast<std::uint32_t>(names_.size()) + 1; }
  void introduce(std::string_view name);

 private:
  struct Remembered {
    void* object;
    Kind kind;
  };
  std::unordered_map<std::uint32_t, Remembered> read_map_;
  std::vector<AbstractFactory*> ids_;
  std::unordered_map<const void*, std::uint32_t> write_map_;
  std::uint32_t next_key_ = first_key;
  std::unordered_map<std::string, std::uint32_t, FactoryNameHash, std::equal_to<>> names_;
};

// The current encoding: an id, and for a new name 0, length and the bytes.
class Registry2 : public BasicRegistry {
 public:
  bool write_factory(OStream& stream, const char* name) override;
  AbstractFactory* read_factory(IStream& stream, bool report_missing) override;
};

// The legacy encoding: a name length and the bytes, or 0 and an id.
class Registry1 : public BasicRegistry {
 public:
  bool write_factory(OStream& stream, const char* name) override;
  AbstractFactory* read_factory(IStream& stream, bool report_missing) override;
};

}  // namespace orvan::io
