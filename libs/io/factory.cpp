/*
 * Keeps a process-wide registry that finds the factory of a class by its stored name or by its C++
 * type. A named factory enters itself on construction and leaves on destruction; the table holds
 * plain pointers and owns none of them. Factories that share a key are chained through their own
 * links, newest first, so removing the newest brings back the one before. Name look-ups retry with
 * shortened namespace spellings, and type look-ups go through a small per-thread cache that each
 * table change makes stale.
 */
#include "libs/io/factory.h"

#include <cstdint>
#include <cstring>

namespace orvan {
namespace {

std::string not_found_text(const std::string& name) { return "Factory<" + name + "> not found"; }

// Older namespace spellings and the short forms streams are matched with.
constexpr std::string_view folded_spellings[][2] = {
    {"windows::", "win::"},    {"graphics::", "g::"},   {"mathematics::", "math::"},
    {"scene_graph::", "sg::"}, {"direct3d::", "d3d::"},
};

// Takes `factory` out of a chain of registrations that share one key, where
// `head` is the entry that answers look-ups and `older` links each entry to
// the one it hid. Answers the entry that answers from now on (null: none).
template <class Link>
AbstractFactory* unlink(AbstractFactory* head, AbstractFactory* factory, Link older) {
  if (head == factory) return older(factory);
  // A newer factory hides this one: bridge over it so nothing points here.
  for (AbstractFactory* f = head; f; f = older(f)) {
    if (older(f) == factory) {
      // In a chain third, second, first, removing second makes third link straight to first; the
      // head stays the same.
      older(f) = older(factory);
      break;
    }
  }
  return head;
}

}  // namespace

FactoryExc::FactoryExc(const std::string& text, int code, Kind kind)
    : Exception(kind == not_found ? not_found_text(text) : text), text_(text), code_(code) {}

void throw_factory_exception(const std::string& name) {
  raise_failure(ORVAN_SOURCE_LOCATION("orvan::throw_factory_exception"), FactoryExc(name));
}

void throw_factory_exception(const char* name) {
  // A std::string must not be built from a null pointer, so null is reported as an empty name.
  throw_factory_exception(std::string(name ? name : ""));
}

AbstractFactory::AbstractFactory(const char* name, const std::type_info* type)
    : name_(name ? name : ""), type_(type) {
  // The derived factory is not built yet, so enter() may store the pointer and read base members
  // but must not call a pure virtual method. The same limit holds for remove() in the destructor,
  // where the derived part is already gone.
  if (!name_.empty()) global_factory_table().enter(this);
}

AbstractFactory::~AbstractFactory() {
  if (!name_.empty()) global_factory_table().remove(this);
}

void* AbstractFactory::uninitialized_copy(void*, const void*) {
  raise_failure(
      ORVAN_SOURCE_LOCATION("orvan::AbstractFactory::uninitialized_copy"),
      FactoryExc("o::Factory::uninitialized_copy(): The factory does not support this method.", 0,
                 FactoryExc::message_text));
}

void FactoryTable::enter(AbstractFactory* factory) {
  ++generation_;
  // try_emplace leaves an existing entry alone and returns its slot, so the factory found there
  // can be saved in older_ before the newcomer takes its place.
  auto [slot, inserted] = names_.try_emplace(factory->name_, factory);
  if (!inserted) {
    factory->older_ = slot->second;
    slot->second = factory;
  }
  if (factory->type_) {
    auto [type_slot, type_inserted] = types_.try_emplace(std::type_index(*factory->type_), factory);
    if (!type_inserted) {
      factory->older_of_type_ = type_slot->second;
      type_slot->second = factory;
    }
  }
}

void FactoryTable::remove(AbstractFactory* factory) {
  ++generation_;
  auto slot = names_.find(factory->name_);
  if (slot != names_.end()) {
    AbstractFactory* head = unlink(
        slot->second, factory, [](AbstractFactory* f) -> AbstractFactory*& { return f->older_; });
    if (head) {
      slot->second = head;
    } else {
      // A chain that has run empty gives up its slot, so size() counts only names that still have
      // a factory.
      names_.erase(slot);
    }
  } else if (factory->older_) {
    names_.emplace(factory->name_, factory->older_);
  }
  if (factory->type_) {
    auto type_slot = types_.find(std::type_index(*factory->type_));
    if (type_slot != types_.end()) {
      AbstractFactory* head =
          unlink(type_slot->second, factory,
                 [](AbstractFactory* f) -> AbstractFactory*& { return f->older_of_type_; });
      if (head) {
        type_slot->second = head;
      } else {
        types_.erase(type_slot);
      }
    }
  }
  factory->older_ = factory->older_of_type_ = nullptr;
}

AbstractFactory* FactoryTable::find(std::string_view name) const {
  auto slot = names_.find(name);
  return slot == names_.end() ? nullptr : slot->second;
}

AbstractFactory* FactoryTable::find(const std::type_info& type) const {
  // A few recent answers per thread, by the address of the type's record.
  struct Cached {
    const FactoryTable* table = nullptr;
    unsigned generation = 0;
    const std::type_info* type = nullptr;
    AbstractFactory* factory = nullptr;
  };
  constexpr std::size_t ways = 16;
  thread_local Cached cache[ways];
  // The low four address bits are dropped because aligned records tend to share them. An address
  // of 0x1230 gives 0x123, and modulo 16 that is slot 3.
  Cached& entry = cache[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % ways];
  // All three must agree: two types can fall into the same slot, another table can have the same
  // generation, and an entry from an older generation may point to a factory that is gone.
  if (entry.type == &type && entry.table == this && entry.generation == generation_)
    return entry.factory;
  auto slot = types_.find(std::type_index(type));
  AbstractFactory* factory = slot == types_.end() ? nullptr : slot->second;
  // A miss is stored too, as null. A later enter() bumps generation_, so a factory registered
  // afterwards is still found.
  entry = Cached{this, generation_, &type, factory};
  return factory;
}

FactoryTable& global_factory_table() {
  // Being built on first call, the table is ready for global factories in whatever order they are
  // initialised. It is complete before the constructor of the first named factory ends, so it also
  // outlives global factories at exit.
  static FactoryTable table;
  return table;
}

bool fold_factory_name(std::string& name) {
  bool replaced = false;
  for (const auto& row : folded_spellings) {
    // The search resumes behind the inserted text, so a replacement is not scanned again by its
    // own row. "windows::a<windows::b>" takes two rounds to become "win::a<win::b>".
    for (std::size_t at = name.find(row[0]); at != std::string::npos;
         at = name.find(row[0], at + row[1].size())) {
      name.replace(at, row[0].size(), row[1]);
      replaced = true;
    }
  }
  return replaced;
}

namespace {

AbstractFactory* find_by_name(std::string_view name) {
  FactoryTable& table = global_factory_table();
  if (AbstractFactory* factory = table.find(name)) return factory;
  std::string folded(name);
  if (!fold_factory_name(folded)) return nullptr;
  return table.find(std::string_view(folded));
}

}  // namespace

AbstractFactory* find_factory(const std::string& name) { return find_by_name(name); }

AbstractFactory* find_factory(const char* name) { return find_by_name(name ? name : ""); }

AbstractFactory* factory_of(const io::Object& object) {
  return global_factory_table().find(typeid(object));
}

const char* factory_name_of(const std::type_info& type) {
  AbstractFactory* factory = global_factory_table().find(type);
  // The text belongs to the factory, so the returned pointer is good only while that factory
  // lives.
  return factory ? factory->name().c_str() : "";
}

const char* factory_name_of(const io::Object* object) {
  return object ? factory_name_of(typeid(*object)) : "";
}

}  // namespace orvan
