/*
 * Keeps the open contexts as a linked stack, each with two maps keyed by source address: one of
 * raw copy pointers, one of counted handles. Registering a shared copy fills both maps, while
 * recording a plain one fills only the first.
 */
#include "libs/core/copy_context.h"

namespace orvan {
namespace {

// Copies run on one thread.
CopyContext* current_context = nullptr;

}  // namespace

CopyContext::CopyContext() : next_(current_context) { current_context = this; }

CopyContext::~CopyContext() { current_context = next_; }

CopyContext* CopyContext::current() { return current_context; }

void* CopyContext::find_copy(const void* source) const {
  auto slot = copies_.find(source);
  return slot == copies_.end() ? nullptr : slot->second;
}

RefHandle<void> CopyContext::find_shared_copy(const void* source) const {
  auto slot = shared_copies_.find(source);
  return slot == shared_copies_.end() ? RefHandle<void>() : slot->second;
}

void CopyContext::register_shared(const void* source, const RefHandle<void>& handle) {
  copies_.insert_or_assign(source, handle.get());
  shared_copies_[source] = handle;
}

void CopyContext::record(const void* source, void* copy) { copies_.insert_or_assign(source, copy); }

void CopyContext::forget(const void* source) {
  copies_.erase(source);
  auto slot = shared_copies_.find(source);
  if (slot == shared_copies_.end()) return;
  // The block is read before set_null empties the handle. Erasing the slot then disposes of
  // nothing, and the weak count is given back by hand.
  PtrRefs* block = slot->second.block();
  slot->second.set_null();
  shared_copies_.erase(slot);
  if (block) block->release_weak();
}

}  // namespace orvan
