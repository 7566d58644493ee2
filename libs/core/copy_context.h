#pragma once
#include <unordered_map>

#include "libs/core/ref_handle.h"

namespace orvan {

// Records, for the duration of one deep copy, which copy was made of which
// source object, so that an object reached twice within one copy is copied
// once. Contexts are guards on the stack and nest: the innermost one is
// current. The context owns neither sources nor copies; the handles it keeps
// hold shared copies alive until their new owners have taken them.
class CopyContext {
 public:
  CopyContext();
  ~CopyContext();
  CopyContext(const CopyContext&) = delete;
  CopyContext& operator=(const CopyContext&) = delete;

  // The innermost open context, or null.
  static CopyContext* current();

  // The copy recorded for `source`, or null.
  void* find_copy(const void* source) const;
  // A handle to the shared copy of `source` (sharing its count), or an
  // empty one.
  RefHandle<void> find_shared_copy(const void* source) const;
  // Records the handle's object as the copy of `source`, and the handle.
  void register_shared(const void* source, const RefHandle<void>& handle);
  // Records `copy` as the copy of `source`; done before the copy is built,
  // so that a copy that refers back to its source finds it.
  void record(const void* source, void* copy);
  // Forgets `source` when its copy could not be built. The handle kept for
  // it lets go of its block without disposing of the unbuilt copy.
  void forget(const void* source);

 private:
  std::unordered_map<const void*, void*> copies_;
  std::unordered_map<const void*, RefHandle<void>> shared_copies_;
  CopyContext* next_;
};

}  // namespace orvan
