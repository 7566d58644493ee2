/*
 * Keeps a linked stack of memory sources whose top serves the free functions. The default instance
 * is built on first use and forms the bottom, so the constructor and current() ask for it before
 * they read the top.
 */
#include "libs/core/allocator.h"

#include <cstdlib>

#include "libs/core/exception.h"

namespace orvan {
namespace {
Allocator* current_allocator = nullptr;
}  // namespace

Allocator& Allocator::default_allocator() {
  static Allocator instance{DefaultTag{}};
  if (!current_allocator) current_allocator = &instance;
  return instance;
}

Allocator& Allocator::current() {
  default_allocator();
  return *current_allocator;
}

Allocator::Allocator() {
  default_allocator();
  next_ = current_allocator;
  current_allocator = this;
}

Allocator::~Allocator() {
  default_allocator();
  if (next_) current_allocator = next_;
}

// Zero bytes are asked for as one, since malloc(0) may return null and the free function would
// raise that as a failure.
void* Allocator::allocate(std::size_t size) { return std::malloc(size ? size : 1); }

void Allocator::free(void* block) { std::free(block); }

void* allocate(std::size_t size) {
  void* block = Allocator::current().allocate(size);
  if (!block) {
    raise_failure(ORVAN_SOURCE_LOCATION("orvan::Allocator::allocate"),
                  Exception("Allocator: Memory allocation failed."));
  }
  return block;
}

void free_block(void* block) { Allocator::current().free(block); }

}  // namespace orvan
