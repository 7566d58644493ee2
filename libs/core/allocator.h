#pragma once
#include <cstddef>

namespace orvan {

// A stack of memory sources for the libraries' buffers. Allocators are scoped
// objects: constructing one makes it current, destroying it restores the one
// before. The default allocator (the general heap) lies at the bottom.
// Not locked: allocators are pushed and popped on the main thread.
class Allocator {
 public:
  Allocator();
  virtual ~Allocator();
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  virtual void* allocate(std::size_t size);
  virtual void free(void* block);

  Allocator* next() const { return next_; }
  static Allocator& current();

 private:
  struct DefaultTag {};
  explicit Allocator(DefaultTag) {}
  static Allocator& default_allocator();

  Allocator* next_ = nullptr;
};

// A block from the current allocator; raises orvan::Exception
// "Allocator: Memory allocation failed." when it gives none.
void* allocate(std::size_t size);
void free_block(void* block);

}  // namespace orvan
