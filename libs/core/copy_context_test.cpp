/*
 * Tests how contexts nest, what the two lookups answer, and how long the handles in a context keep
 * shared copies alive. Lifetimes are watched through a counter of live objects and through the
 * counts in the handles' block. Source addresses serve only as keys, so plain ints are enough as
 * sources.
 */
#include "libs/core/copy_context.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

// Counts its live instances, so a test can compare with the number it found at its start.
struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};

TEST(CopyContext, ContextsNest) {
  EXPECT_EQ(CopyContext::current(), nullptr);
  {
    CopyContext outer;
    EXPECT_EQ(CopyContext::current(), &outer);
    {
      CopyContext inner;
      EXPECT_EQ(CopyContext::current(), &inner);
    }
    EXPECT_EQ(CopyContext::current(), &outer);
  }
  EXPECT_EQ(CopyContext::current(), nullptr);
}

TEST(CopyContext, RecordsPlainAndSharedCopies) {
  int source_a = 0, source_b = 0, copy_a = 0;
  CopyContext context;
  EXPECT_EQ(context.find_copy(&source_a), nullptr);
  EXPECT_FALSE(context.find_shared_copy(&source_a));
  context.record(&source_a, &copy_a);
  EXPECT_EQ(context.find_copy(&source_a), &copy_a);
  EXPECT_FALSE(context.find_shared_copy(&source_a));

  RefHandle<Counted> copy_b(new Counted);
  context.register_shared(&source_b, RefHandle<void>(copy_b));
  EXPECT_EQ(context.find_copy(&source_b), copy_b.get());
  RefHandle<void> found = context.find_shared_copy(&source_b);
  EXPECT_EQ(found.get(), copy_b.get());
  EXPECT_EQ(found.block(), copy_b.block());
  // One count each for copy_b, the handle in the context and found.
  EXPECT_EQ(copy_b.block()->use_count, 3);

  // Registering another handle replaces the first.
  RefHandle<Counted> replacement(new Counted);
  context.register_shared(&source_b, RefHandle<void>(replacement));
  EXPECT_EQ(context.find_copy(&source_b), replacement.get());
  // The context has dropped its handle to the first copy, which leaves copy_b and found.
  EXPECT_EQ(copy_b.block()->use_count, 2);
}

TEST(CopyContext, SharedCopiesLiveWhileTheContextHoldsThem) {
  const int before = Counted::alive;
  int source = 0;
  RefHandle<Counted> kept;
  {
    CopyContext context;
    context.register_shared(&source, RefHandle<void>(RefHandle<Counted>(new Counted)));
    EXPECT_EQ(Counted::alive, before + 1);
    // The temporary handles are gone after this statement, so kept must hold a count of its own to
    // outlive the context.
    kept.assign(static_cast<Counted*>(context.find_shared_copy(&source).get()),
                context.find_shared_copy(&source).block());
  }
  EXPECT_EQ(Counted::alive, before + 1);
  // Closing the context gave back its count, so releasing kept next destroys the object.
  EXPECT_EQ(kept.block()->use_count, 1);
  kept.release();
  EXPECT_EQ(Counted::alive, before);

  {
    CopyContext context;
    context.register_shared(&source, RefHandle<void>(RefHandle<Counted>(new Counted)));
  }
  EXPECT_EQ(Counted::alive, before);
}

TEST(CopyContext, ForgettingAnUnbuiltCopyDisposesOfNothing) {
  int source = 0;
  // Memory that never held a built object: the handle must not delete it.
  alignas(Counted) unsigned char memory[sizeof(Counted)];
  const int before = Counted::alive;
  CopyContext context;
  RefHandle<Counted> handle(reinterpret_cast<Counted*>(memory));
  context.register_shared(&source, RefHandle<void>(handle));
  // The copier lets go of its own handle the same way.
  PtrRefs* block = handle.block();
  handle.set_null();
  context.forget(&source);
  EXPECT_EQ(context.find_copy(&source), nullptr);
  EXPECT_FALSE(context.find_shared_copy(&source));
  // The context has given back its weak count. The one left belongs to handle, whose set_null did
  // not release it, so the test does so itself.
  EXPECT_EQ(block->weak_count, 1);
  block->release_weak();
  EXPECT_EQ(Counted::alive, before);
}

}  // namespace
}  // namespace orvan
