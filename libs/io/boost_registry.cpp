#include "libs/io/boost_registry.h"

namespace orvan::io::stream {
namespace {

// Deletes the object only once the shared pointer has been made: should
// making it fail, the object stays with the handle that holds it.
struct AdoptedDeleter {
  bool armed = false;
  void operator()(Object* object) const {
    if (armed) delete object;
  }
};

}  // namespace

BoostRegistry::~BoostRegistry() {
  for (auto& [object, entry] : entries_) let_go(entry.handle);
  entries_.clear();
  for (const Held& held : held_) held.block->release();
}

void BoostRegistry::let_go(Handle& handle) {
  PtrRefs* block = handle.block();
  handle.set_null();
  if (block) block->release_weak();
}

BoostRegistry::Handle BoostRegistry::ref_for(const std::shared_ptr<Object>& shared) const {
  auto slot = entries_.find(shared.get());
  return slot == entries_.end() ? Handle() : slot->second.handle;
}

std::shared_ptr<Object> BoostRegistry::shared_for(const Handle& handle) const {
  auto slot = entries_.find(handle.get());
  return slot == entries_.end() ? std::shared_ptr<Object>() : slot->second.shared;
}

void BoostRegistry::add(const std::shared_ptr<Object>& shared, const Handle& handle) {
  Entry& entry = entries_[shared.get()];
  // A handle of another object would otherwise never let go of its block;
  // it must not release the object, which a shared pointer owns.
  if (entry.handle.get() != handle.get()) let_go(entry.handle);
  entry.shared = shared;
  entry.handle = handle;
}

BoostRegistry::Handle BoostRegistry::add_new(const std::shared_ptr<Object>& shared) {
  Entry& entry = entries_[shared.get()];
  if (entry.handle.get() != shared.get()) {
    let_go(entry.handle);
    entry.handle.reset(shared.get());
  }
  entry.shared = shared;
  return entry.handle;
}

std::shared_ptr<Object> BoostRegistry::adopt(const Handle& handle) {
  std::shared_ptr<Object> shared(handle.get(), AdoptedDeleter{});
  std::get_deleter<AdoptedDeleter>(shared)->armed = true;
  add(shared, handle);
  return shared;
}

const BoostRegistry::BlockRecord* BoostRegistry::find_block(const void* counters) const {
  auto slot = blocks_.find(counters);
  return slot == blocks_.end() ? nullptr : &slot->second;
}

PtrRefs* BoostRegistry::block_of(const Object* object) const {
  auto slot = owners_.find(object);
  return slot == owners_.end() ? nullptr : slot->second;
}

void BoostRegistry::note_block(const void* counters, PtrRefs* block, const Object* object,
                               bool made_elsewhere) {
  // Room first, so that nothing can fail once the maps have changed; it
  // grows by doubling, as reserving one more each time would copy it all.
  if (held_.size() == held_.capacity()) held_.reserve(held_.capacity() * 2 + 8);
  blocks_.insert_or_assign(counters, BlockRecord{block, object});
  if (object) owners_.insert_or_assign(object, block);
  block->add_ref();
  held_.push_back(Held{block, object, made_elsewhere});
}

void BoostRegistry::pin_since(std::size_t mark) {
  for (std::size_t i = mark; i < held_.size(); ++i) {
    if (!held_[i].made_elsewhere) continue;
    // An owner that is never released.
    ++held_[i].block->use_count;
    held_[i].made_elsewhere = false;
    auto entry = entries_.find(held_[i].object);
    if (entry == entries_.end()) continue;
    if (auto* deleter = std::get_deleter<AdoptedDeleter>(entry->second.shared))
      deleter->armed = false;
  }
}

BoostRegistry& boost_registry(Stream& stream) {
  if (auto* table = dynamic_cast<BoostRegistry*>(stream.shared_table())) return *table;
  auto table = std::make_unique<BoostRegistry>();
  BoostRegistry& made = *table;
  stream.set_shared_table(std::move(table));
  return made;
}

}  // namespace orvan::io::stream
