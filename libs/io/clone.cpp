#include "libs/io/clone.h"

#include <new>
#include <string>

namespace orvan {
namespace {

AbstractFactory& factory_for(const io::Object* source, TypeNameOf type_name_of) {
  // Both take a null name as "".
  const char* name = type_name_of ? type_name_of(source) : nullptr;
  AbstractFactory* factory = find_factory(name);
  if (!factory) throw_factory_exception(name);
  return *factory;
}

void* memory_from(AbstractFactory& factory) {
  void* memory = factory.allocate();
  if (!memory) throw_factory_exception(factory.name());
  return memory;
}

// Builds the copy into memory recorded for `source`. Should the copy
// constructor throw, the pair is forgotten and the memory (plain operator
// new memory, as the factories' allocate gives) is freed unbuilt.
io::Object* build(AbstractFactory& factory, void* memory, const io::Object* source,
                  CopyContext& context) {
  try {
    return static_cast<io::Object*>(factory.uninitialized_copy(memory, source));
  } catch (...) {
    context.forget(source);
    ::operator delete(memory);
    throw;
  }
}

// Empties the handle without disposing of its object (unbuilt memory, or an
// object someone else deletes).
void let_go(RefHandle<io::Object>& handle) {
  PtrRefs* block = handle.block();
  handle.set_null();
  if (block) block->release_weak();
}

RefHandle<io::Object> copy_shared_in(CopyContext& context, const io::Object* source) {
  if (RefHandle<void> shared = context.find_shared_copy(source))
    return RefHandle<io::Object>(shared);
  if (void* plain = context.find_copy(source)) {
    RefHandle<io::Object> handle(static_cast<io::Object*>(plain));
    context.register_shared(source, RefHandle<void>(handle));
    return handle;
  }
  AbstractFactory& factory = factory_for(source, factory_name_of);
  void* memory = memory_from(factory);
  // The handle is recorded before the copy is built, so that a copy that
  // refers back to its source shares it. Stream classes keep their Object
  // part first, so the memory is the object's address.
  RefHandle<io::Object> handle;
  try {
    handle.reset(static_cast<io::Object*>(memory));
    context.register_shared(source, RefHandle<void>(handle));
  } catch (...) {
    context.forget(source);
    let_go(handle);
    ::operator delete(memory);
    throw;
  }
  io::Object* made = nullptr;
  try {
    made = build(factory, memory, source, context);
  } catch (...) {
    // The context let go of its block; this handle must not dispose of the
    // unbuilt memory either.
    let_go(handle);
    throw;
  }
  if (made != memory) {
    // The object does not start where its memory does: a handle to the
    // memory could not delete it.
    context.forget(source);
    let_go(handle);
    factory.destroy(made);
    throw_factory_exception(factory.name());
  }
  return handle;
}

}  // namespace

io::Object* clone(const io::Object* source, TypeNameOf type_name_of, CopyContext& context) {
  if (!source) return nullptr;
  AbstractFactory& factory = factory_for(source, type_name_of);
  void* memory = memory_from(factory);
  context.record(source, memory);
  io::Object* made = build(factory, memory, source, context);
  context.record(source, made);
  return made;
}

io::Object* clone_alone(const io::Object* source, TypeNameOf type_name_of) {
  CopyContext context;
  return clone(source, type_name_of, context);
}

io::Object* copy_pointer_member(const io::Object* source) {
  if (!source) return nullptr;
  CopyContext* context = CopyContext::current();
  if (!context) return clone_alone(source, factory_name_of);
  if (void* copy = context->find_copy(source)) return static_cast<io::Object*>(copy);
  return clone(source, factory_name_of, *context);
}

RefHandle<io::Object> copy_handle_member(const io::Object* source) {
  if (!source) return {};
  if (CopyContext* context = CopyContext::current()) return copy_shared_in(*context, source);
  CopyContext context;
  return copy_shared_in(context, source);
}

}  // namespace orvan
