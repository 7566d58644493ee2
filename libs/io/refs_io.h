#pragma once
// Handles and shared pointers on object streams. A handle is written as its
// object's record followed by its count block (a 4-byte shared block named
// "long"), so handles and shared pointers that share an object before
// writing share one object and one count block after reading.
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "libs/core/ref_handle.h"
#include "libs/io/boost_registry.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/object.h"
#include "libs/io/ostream.h"

namespace orvan {

// Re-creates count blocks while a handle is read: the block it makes starts
// at 0/0 and owns the object read just before it. It has no name, so it is
// never entered in the global table. It lives for one handle read.
template <class T>
class RefsIoFactory : public AbstractFactory {
 public:
  using block_type = PtrRefsImpl<T*, CheckedDeleter<T>>;

  // `owns_object`: the object was made by this read and has no other owner,
  // so a block that fails to load disposes of it; otherwise it is left alone.
  RefsIoFactory(T* object, bool owns_object) : object_(object), owns_object_(owns_object) {}

  void* allocate() override { return ::operator new(sizeof(block_type), std::nothrow); }
  void destroy(void* counters) override {
    if (!counters) return;
    PtrRefs* block = block_at(counters);
    destroyed_ = true;
    // No handle took the block yet; whatever part of its bytes was read
    // into the counts means nothing.
    block->use_count = 0;
    block->weak_count = 0;
    if (owns_object_) {
      block->release();
    } else {
      block->destroy();
    }
  }
  void* create_obj() override {
    block_type* block = new (std::nothrow) block_type(0, 0, object_);
    made_ = block;
    return block ? counters_of(block) : nullptr;
  }
  void* bound_object() const override {
    return owns_object_ && object_ ? static_cast<io::Object*>(object_) : nullptr;
  }

  // The block this factory made, when it made one, and whether it was
  // destroyed again because its bytes could not be read.
  PtrRefs* made() const { return made_; }
  bool destroyed() const { return destroyed_; }

  static void* counters_of(PtrRefs* block) { return static_cast<PtrRefsData*>(block); }
  static PtrRefs* block_at(void* counters) {
    return static_cast<PtrRefs*>(static_cast<PtrRefsData*>(counters));
  }

 private:
  T* object_;
  bool owns_object_;
  PtrRefs* made_ = nullptr;
  bool destroyed_ = false;
};

namespace io {

namespace refs_detail {

// Writes the count block with its use count shown as 0.
void write_count_block(OStream& out, PtrRefs* block);

// Refuses what a handle read met: logs the reason, drops `object` when the
// read made it (`fresh`) and sets failbit (which may throw).
void refuse(IStream& in, Object* object, bool fresh, const char* reason, const char* expected);

// Deletes an object the read made and no one else holds; its key goes first.
void drop_fresh(IStream& in, Object* object);

}  // namespace refs_detail

template <class T>
concept StreamObject = std::is_base_of_v<Object, T>;

template <StreamObject T>
OStream& write_handle(OStream& out, const RefHandle<T>& handle) {
  const Object* object = handle.get();
  out.write_object(object, object ? factory_name_of(object) : factory_name_of(typeid(T)));
  refs_detail::write_count_block(out, handle.block());
  return out;
}

// Reads a handle. Its object must be a T and its count block must be the one
// that owns that object; anything else fails the stream. On every failure
// the handle ends up empty, or holding an object that the read made with a
// block of its own; nothing is deleted twice.
template <StreamObject T>
IStream& read_handle(IStream& in, RefHandle<T>& handle) {
  stream::BoostRegistry& table = stream::boost_registry(in);
  const std::size_t mark = table.blocks_held();
  Object* object = nullptr;
  try {
    object = in.read_object();
  } catch (...) {
    // The object whose load failed is gone; a block that its own body gave
    // it must not delete it again.
    table.pin_since(mark);
    throw;
  }
  // Made by this read and owned by nothing yet (its body may have given it
  // a block of its own through a handle to itself).
  const bool fresh = object && in.last_object_new() && !table.block_of(object);
  T* typed = object ? dynamic_cast<T*>(object) : nullptr;
  if (object && !typed) {
    handle.release();
    refs_detail::refuse(in, object, fresh, "Handle object is not a ", factory_name_of(typeid(T)));
    return in;
  }
  RefsIoFactory<T> factory(typed, fresh);

  // Without a block of its own from the stream, a new object takes a fresh
  // one; an object read before keeps the block it already has.
  auto settle_without_block = [&] {
    if (!typed || (fresh && factory.destroyed())) {
      handle.release();
    } else if (PtrRefs* known = table.block_of(object)) {
      handle.assign(typed, known);
    } else if (fresh) {
      handle.assign(typed, nullptr);
      // Recorded like a block read from the stream, so that a later
      // back-reference to the object shares this owner instead of being
      // given a second one.
      table.note_block(RefsIoFactory<T>::counters_of(handle.block()), handle.block(), object);
    } else {
      handle.release();
    }
  };

  void* counters = nullptr;
  try {
    counters = in.read_shared_block(&factory, sizeof(std::int32_t));
  } catch (...) {
    settle_without_block();
    throw;
  }

  if (!counters) {
    if (!in.fail() && typed && !fresh && !table.block_of(object)) {
      handle.release();
      refs_detail::refuse(in, nullptr, false, "Handle without a count block for a ",
                          factory_name_of(object));
      return in;
    }
    settle_without_block();
    return in;
  }

  if (factory.made() && counters == RefsIoFactory<T>::counters_of(factory.made())) {
    PtrRefs* block = factory.made();
    // The stored count means nothing here: owners are counted as handles take
    // the block.
    block->use_count = 0;
    if (!typed) {
      // Kept for back-references; it owns nothing.
      table.note_block(counters, block, nullptr);
      handle.release();
      return in;
    }
    if (!fresh && (table.block_of(object) || handle.get() == typed)) {
      // A second block for an object that has one would delete it twice.
      in.registry()->forget_object(counters);
      block->destroy();
      handle.release();
      refs_detail::refuse(in, nullptr, false, "Second count block for one ",
                          factory_name_of(object));
      return in;
    }
    table.note_block(counters, block, object, !fresh);
    handle.assign(typed, block);
    return in;
  }

  const stream::BoostRegistry::BlockRecord* record = table.find_block(counters);
  if (!record || record->object != object) {
    handle.release();
    refs_detail::refuse(
        in, object, fresh,
        record ? "Count block of another object for a " : "Unknown count block for a ",
        factory_name_of(typeid(T)));
    return in;
  }
  if (typed) {
    handle.assign(typed, record->block);
  } else {
    handle.release();
  }
  return in;
}

// Writes a shared pointer through the handle the stream's table keeps for
// its object, so the object is stored once however many pointers share it.
template <StreamObject T>
OStream& write_shared(OStream& out, const std::shared_ptr<T>& pointer) {
  if (!pointer) return write_handle(out, RefHandle<T>());
  stream::BoostRegistry& table = stream::boost_registry(out);
  const std::shared_ptr<Object> shared(pointer);
  RefHandle<Object> handle = table.ref_for(shared);
  if (!handle) handle = table.add_new(shared);
  return write_handle(out, handle);
}

// Reads a shared pointer: the first occurrence of an object makes its
// shared pointer, and every later one in the same file gets the same.
template <StreamObject T>
IStream& read_shared(IStream& in, std::shared_ptr<T>& pointer) {
  RefHandle<T> handle;
  read_handle(in, handle);
  if (!handle) {
    pointer.reset();
    return in;
  }
  stream::BoostRegistry& table = stream::boost_registry(in);
  const RefHandle<Object> untyped(handle);
  std::shared_ptr<Object> shared = table.shared_for(untyped);
  if (!shared) shared = table.adopt(untyped);
  pointer = std::dynamic_pointer_cast<T>(shared);
  return in;
}

template <StreamObject T>
OStream& operator<<(OStream& out, const RefHandle<T>& handle) {
  return write_handle(out, handle);
}

template <StreamObject T>
IStream& operator>>(IStream& in, RefHandle<T>& handle) {
  return read_handle(in, handle);
}

template <StreamObject T>
OStream& operator<<(OStream& out, const std::shared_ptr<T>& pointer) {
  return write_shared(out, pointer);
}

template <StreamObject T>
IStream& operator>>(IStream& in, std::shared_ptr<T>& pointer) {
  return read_shared(in, pointer);
}

}  // namespace io
}  // namespace orvan
