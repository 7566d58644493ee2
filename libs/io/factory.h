#pragma once
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "libs/core/exception.h"
#include "libs/io/object.h"

namespace orvan {

// Raised when a factory is missing or cannot do what was asked.
class FactoryExc : public Exception {
 public:
  enum Kind { not_found, message_text };

  // not_found: "Factory<text> not found"; message_text: the text itself.
  explicit FactoryExc(const std::string& text, int code = 0, Kind kind = not_found);

  const std::string& text() const { return text_; }
  int code() const { return code_; }

 private:
  std::string text_;
  int code_;
};

// Reports FactoryExc(name) and throws it.
[[noreturn]] void throw_factory_exception(const char* name);
[[noreturn]] void throw_factory_exception(const std::string& name);

// Creates, copies and destroys objects of one class. A factory with a name is
// entered in the global table while it lives; one without is never entered.
// Objects handed out or taken back as void* are addresses of the object as
// the streams see it (the io::Object part for class factories).
class AbstractFactory {
 public:
  explicit AbstractFactory(const char* name = nullptr, const std::type_info* type = nullptr);
  virtual ~AbstractFactory();
  AbstractFactory(const AbstractFactory&) = delete;
  AbstractFactory& operator=(const AbstractFactory&) = delete;

  // Raw memory for one object; null when none can be had.
  virtual void* allocate() = 0;
  // Destroys and frees an object made by this factory; nothing for null.
  virtual void destroy(void* object) = 0;
  virtual void* create_obj() = 0;
  // Copy-constructs from `source` into memory from allocate(). Unsupported
  // unless a factory says otherwise.
  virtual void* uninitialized_copy(void* memory, const void* source);

  // The object a block made by this factory will own, when it owns one; the
  // reader forgets it before such a block is disposed of.
  virtual void* bound_object() const { return nullptr; }

  const std::string& name() const { return name_; }
  AbstractFactory* older() const { return older_; }

 private:
  friend class FactoryTable;
  std::string name_;
  const std::type_info* type_;
  AbstractFactory* older_ = nullptr;          // held the name before this one
  AbstractFactory* older_of_type_ = nullptr;  // served the type before this one
};

// The factory of class T, named explicitly in the form "class " followed by
// the qualified class name (the name stored in streams).
template <class T>
class Factory : public AbstractFactory {
  static_assert(std::is_base_of_v<io::Object, T>, "factories make stream objects");

 public:
  explicit Factory(const char* name) : AbstractFactory(name, &typeid(T)) {}

  void* allocate() override { return ::operator new(sizeof(T), std::nothrow); }
  void destroy(void* object) override {
    if (object) delete static_cast<T*>(static_cast<io::Object*>(object));
  }
  void* create_obj() override { return as_object(new T); }
  // A class that cannot be copied (one holding a unique_ptr) is still
  // registered; copying it is then the unsupported operation.
  void* uninitialized_copy(void* memory, const void* source) override {
    if constexpr (std::is_copy_constructible_v<T>) {
      if (!memory) return nullptr;
      const T& from = *static_cast<const T*>(static_cast<const io::Object*>(source));
      return as_object(::new (memory) T(from));
    } else {
      return AbstractFactory::uninitialized_copy(memory, source);
    }
  }

 private:
  static void* as_object(T* object) { return static_cast<io::Object*>(object); }
};

// Name hash of the table: h = 5 * h + b over the bytes taken as signed.
struct FactoryNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    std::size_t h = 0;
    for (char c : name) h = 5 * h + static_cast<std::size_t>(static_cast<signed char>(c));
    return h;
  }
};

// The process-wide table of named factories, made on first use. Also maps
// each class to its factory, so a writer can name an object's dynamic type.
class FactoryTable {
 public:
  AbstractFactory* find(std::string_view name) const;
  AbstractFactory* find(const std::type_info& type) const;

  std::size_t size() const { return names_.size(); }

 private:
  friend class AbstractFactory;
  void enter(AbstractFactory* factory);
  void remove(AbstractFactory* factory);

  std::unordered_map<std::string, AbstractFactory*, FactoryNameHash, std::equal_to<>> names_;
  std::unordered_map<std::type_index, AbstractFactory*> types_;
  // Bumped by every change, so that the look-up caches of find(type) (which
  // spare a writer hashing the type's name for each object) know when to
  // forget.
  unsigned generation_ = 0;
};

FactoryTable& global_factory_table();

// Replaces, in a copy of the name, every older namespace spelling by its
// short form; answers whether anything was replaced.
bool fold_factory_name(std::string& name);

// Exact name first, then the folded name when folding changed it.
AbstractFactory* find_factory(const char* name);
AbstractFactory* find_factory(const std::string& name);

// The factory registered for the object's dynamic class, or null.
AbstractFactory* factory_of(const io::Object& object);
// Its name: the factory name of the object's dynamic class, or "" when the
// object is null or its class has no factory.
const char* factory_name_of(const io::Object* object);
// The name the class is registered under, or "" when it has no factory.
const char* factory_name_of(const std::type_info& type);

}  // namespace orvan
