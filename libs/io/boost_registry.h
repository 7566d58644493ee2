#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "libs/core/ref_handle.h"
#include "libs/io/object.h"
#include "libs/io/stream.h"

namespace orvan::io::stream {

// The per-file table of shared ownership on a stream. It pairs every shared
// pointer the stream met with the handle that carries it through the stream
// (keyed by the object's address), so an object shared by several pointers
// is stored once and comes back shared by one owner. It also holds the
// count blocks that handle reads made, with the object each one owns, until
// the file ends: a later back-reference is checked against them, and can
// never name a block or object that its reader has let go of meanwhile.
class BoostRegistry : public SharedTable {
 public:
  using Handle = RefHandle<Object>;

  // The count block a handle read made, and the object it owns (null when
  // the object could not be read; the table holds such blocks itself).
  struct BlockRecord {
    PtrRefs* block = nullptr;
    const Object* object = nullptr;
  };

  BoostRegistry() = default;
  // The handles of shared pointers let go of their blocks without releasing
  // their objects: those belong to the shared pointers, which are released
  // afterwards. Then the blocks that handle reads made are released.
  ~BoostRegistry() override;

  // The handle recorded for the pointer's object (a copy), or a null one.
  Handle ref_for(const std::shared_ptr<Object>& shared) const;
  // The shared pointer recorded for the handle's object, or an empty one.
  std::shared_ptr<Object> shared_for(const Handle& handle) const;
  // Records both for the object's address.
  void add(const std::shared_ptr<Object>& shared, const Handle& handle);

  // Records a new handle with a count block of its own for a pointer met for
  // the first time, and answers a copy of it. The table's own count keeps the
  // block from ever disposing of the object.
  Handle add_new(const std::shared_ptr<Object>& shared);
  // Records a new shared pointer that takes over the handle's object.
  std::shared_ptr<Object> adopt(const Handle& handle);

  // Count blocks made by handle reads, by the address the stream knows them
  // under (their counters).
  const BlockRecord* find_block(const void* counters) const;
  PtrRefs* block_of(const Object* object) const;
  // Records a new block and holds one count on it until the file ends
  // (also for a block whose object could not be read). `made_elsewhere`:
  // the object was not made by the read that made the block.
  void note_block(const void* counters, PtrRefs* block, const Object* object,
                  bool made_elsewhere = false);

  // Blocks recorded so far; a mark for pin_since.
  std::size_t blocks_held() const { return held_.size(); }
  // After an object's load threw, the objects that blocks recorded since
  // `mark` took on back-references may have been deleted with it: neither
  // those blocks nor the shared pointers made for them may delete them.
  void pin_since(std::size_t mark);

 private:
  struct Entry {
    std::shared_ptr<Object> shared;
    Handle handle;
  };

  static void let_go(Handle& handle);

  std::unordered_map<const Object*, Entry> entries_;
  std::unordered_map<const void*, BlockRecord> blocks_;
  std::unordered_map<const Object*, PtrRefs*> owners_;
  struct Held {
    PtrRefs* block;
    const Object* object;
    bool made_elsewhere;
  };
  std::vector<Held> held_;
};

// The stream's table, made on first use; it goes whenever the stream's
// registry is reset or replaced.
BoostRegistry& boost_registry(Stream& stream);

}  // namespace orvan::io::stream
