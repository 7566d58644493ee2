/*
 * Follows the use and weak counts of a count block while handles are copied, assigned, reset,
 * converted and released. Global counters record how many objects are alive or deleted and how
 * many observed blocks are gone, so the tests can tell the end of the object from the end of its
 * block. The fixture clears the object counters before each test and fails a test that leaves an
 * object alive.
 */
#include "libs/core/ref_handle.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

int live = 0;
int deleted = 0;

struct RefCounted {
  RefCounted() { ++live; }
  virtual ~RefCounted() {
    --live;
    ++deleted;
  }
};
struct Derived : RefCounted {};

class RefHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { live = deleted = 0; }
  void TearDown() override { EXPECT_EQ(live, 0) << "leaked objects"; }
};

// Every block disposal and destruction is observable through this block type.
int blocks_destroyed = 0;
struct ObservedBlock : PtrRefsImpl<RefCounted*, CheckedDeleter<RefCounted>> {
  using PtrRefsImpl::PtrRefsImpl;
  // The default destroy deletes the block, so counting in the destructor catches it.
  ~ObservedBlock() override { ++blocks_destroyed; }
};

TEST_F(RefHandleTest, CountTable) {
  RefHandle<RefCounted> a(new RefCounted);
  PtrRefs* block = a.block();
  struct Step {
    const char* what;
    int use, weak, live;
  };
  auto check = [&](const Step& s) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(block->use_count, s.use);
    EXPECT_EQ(block->weak_count, s.weak);
    EXPECT_EQ(live, s.live);
  };
  check({"made", 1, 1, 1});
  {
    RefHandle<RefCounted> b(a);
    check({"copied", 2, 2, 1});
    // Assignment compares object pointers and returns early, so the counts don't pass through a
    // release.
    b = a;
    check({"assigned from the same object", 2, 2, 1});
    RefHandle<RefCounted>& same = b;
    b = same;
    check({"self-assigned", 2, 2, 1});
    // Without the early return for the same pointer, reset would create a second block for an
    // object that already has one.
    b.reset(a.get());
    check({"reset to the owned pointer", 2, 2, 1});
    EXPECT_EQ(b.block(), block);
    RefHandle<RefCounted> c;
    c = b;
    check({"assigned to an empty handle", 3, 3, 1});
    EXPECT_EQ(c.release(), 2);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(c.block(), nullptr);
    check({"one released", 2, 2, 1});
  }
  check({"copy destroyed", 1, 1, 1});
  // This frees the block too, so from here only the global counters may be read, not the block
  // pointer.
  EXPECT_EQ(a.release(), 0);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(deleted, 1);
}

TEST_F(RefHandleTest, ReleaseAndResetToNull) {
  RefHandle<RefCounted> empty;
  EXPECT_EQ(empty.release(), 0);
  EXPECT_FALSE(empty);

  RefHandle<RefCounted> a(new RefCounted);
  RefHandle<RefCounted> b(a);
  EXPECT_EQ(a.release(), 1);
  EXPECT_EQ(live, 1);
  b.reset();
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(b);

  RefHandle<RefCounted> c(new RefCounted);
  RefCounted* second = new RefCounted;
  c.reset(second);
  EXPECT_EQ(deleted, 2);
  EXPECT_TRUE(c.points_to(second));
  EXPECT_EQ(c.block()->use_count, 1);
}

TEST_F(RefHandleTest, BlockFromStreamStartsAtZero) {
  blocks_destroyed = 0;
  RefCounted* object = new RefCounted;
  // The block starts at 0/0 because assign adds a reference for each handle that takes it;
  // starting at 1/1 would leave one owner too many and leak.
  auto* block = new ObservedBlock(0, 0, object);
  {
    RefHandle<RefCounted> h;
    h.assign(object, block);
    EXPECT_EQ(block->use_count, 1);
    EXPECT_EQ(block->weak_count, 1);
    RefHandle<RefCounted> other;
    other.assign(object, block);
    EXPECT_EQ(block->use_count, 2);
    other.assign(object, nullptr);  // same object: nothing changes
    EXPECT_EQ(block->use_count, 2);
  }
  EXPECT_EQ(live, 0);
  EXPECT_EQ(blocks_destroyed, 1);
}

TEST_F(RefHandleTest, ReleaseWeakDropsTheBlockButNotTheObject) {
  blocks_destroyed = 0;
  RefCounted* object = new RefCounted;
  auto* block = new ObservedBlock(1, 1, object);
  // Only release disposes of the object; release_weak takes the weak count to 0 and destroys the
  // block alone, so the test deletes the object itself.
  EXPECT_EQ(block->release_weak(), 0);
  EXPECT_EQ(blocks_destroyed, 1);
  EXPECT_EQ(live, 1);
  delete object;

  // A holder that is not an owner keeps the block past the object.
  RefCounted* kept = new RefCounted;
  // One owner and one extra holder: release disposes of the object and lowers the weak count from
  // 2 to 1, which keeps the block.
  auto* held = new ObservedBlock(1, 2, kept);
  EXPECT_EQ(held->release(), 0);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(blocks_destroyed, 1);
  EXPECT_EQ(held->release_weak(), 0);
  EXPECT_EQ(blocks_destroyed, 2);
}

TEST_F(RefHandleTest, ConvertsBetweenElementTypes) {
  RefHandle<Derived> d(new Derived);
  RefHandle<RefCounted> base = d;
  // All four handles share the block made for Derived, so the last release deletes through the
  // original type even when void handles took part.
  RefHandle<void> untyped(base);
  RefHandle<RefCounted> back(untyped);
  EXPECT_EQ(back.get(), d.get());
  EXPECT_EQ(d.block()->use_count, 4);
  d.release();
  base.release();
  untyped.release();
  EXPECT_EQ(live, 1);
  back.release();
  EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace orvan
