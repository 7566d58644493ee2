#pragma once
// Deep copies through the global factories. The factory is found by the
// type name of the source, memory is taken from it, the pair is recorded in
// the copy context and the factory copy-constructs the object into the
// memory; so an object reached twice within one top-level copy is copied
// once, and a copy that refers back to its source finds the copy under
// construction. Separate top-level copies share nothing.
#include "libs/core/copy_context.h"
#include "libs/core/ref_handle.h"
#include "libs/io/factory.h"
#include "libs/io/object.h"

namespace orvan {

// Gives the name an object's factory is registered under.
using TypeNameOf = const char* (*)(const io::Object* object);

// Makes and records a copy of `source` in `context`. No factory for the
// name, or no memory from it: FactoryExc.
io::Object* clone(const io::Object* source, TypeNameOf type_name_of, CopyContext& context);
// The same inside a context of its own, gone when the copy is made.
io::Object* clone_alone(const io::Object* source, TypeNameOf type_name_of);

// What a copy constructor does with a member held by plain pointer: the copy
// already made in the current context, or a new one (in a context of its
// own when none is open).
io::Object* copy_pointer_member(const io::Object* source);
// The same for a member held by handle: the copies of one source share one
// handle within a context.
RefHandle<io::Object> copy_handle_member(const io::Object* source);

template <class T>
T* copy_member(const T* source) {
  return static_cast<T*>(copy_pointer_member(source));
}

template <class T>
RefHandle<T> copy_member(const RefHandle<T>& source) {
  return RefHandle<T>(copy_handle_member(source.get()));
}

}  // namespace orvan
