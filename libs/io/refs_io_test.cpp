/*
 * Checks that objects read from a stream end up with a single shared owner, whether handles or
 * shared pointers hold them. Round trips write into memory and read back, while other tests
 * assemble records by hand to reach malformed or unusual input. One table of malformed records
 * drives three tests: handles on a quiet stream, handles on a throwing one, and shared pointers.
 * Most tests note the count of live objects first and compare it at the end, so a leak shows as a
 * higher number and a double delete as a lower one.
 */
#include "libs/io/refs_io.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "libs/core/allocator.h"
#include "libs/io/refs_test_support.h"

namespace orvan::io::refs_test {
namespace {

const std::string item_name = Item::factory_name;

// A new item record: key, its name, body length 4, the value.
Bytes& new_item(Bytes& b, std::uint32_t key, std::int32_t value, bool introduce = true) {
  b.u32(key);
  if (introduce) {
    b.name2(item_name);
  } else {
    // Class names are numbered apart from objects, in order of first use: the item's name opened
    // the stream, so it is 1, and "long" after it is 2.
    b.u32(1);
  }
  return b.u32(4).u32(static_cast<std::uint32_t>(value));
}

// A new count block record with the given size and stored bytes.
Bytes& new_block(Bytes& b, std::uint32_t key, std::uint32_t id_or_zero, std::uint32_t size,
                 const std::string& body) {
  b.u32(key);
  if (id_or_zero == 0) {
    b.name2("long");
  } else {
    b.u32(id_or_zero);
  }
  return b.u32(size).text(body);
}

std::string le32(std::uint32_t v) { return Bytes().u32(v).str(); }

TEST(RefHandleStream, SharedObjectIsWrittenOnceAndReadBackSharingOneBlock) {
  const int before = alive();
  Written w;
  {
    RefHandle<Item> first(new Item);
    first->value = 42;
    RefHandle<Item> second(first);
    w.out() << first;
    const std::size_t after_first = w.size();
    w.out() << second;
    // Two back-references: the object's key and the block's key.
    EXPECT_EQ(w.size() - after_first, 8u);
    EXPECT_EQ(first.block()->use_count, 2);
  }
  EXPECT_EQ(alive(), before);

  RefHandle<Item> a, b;
  {
    Reading r(w.bytes());
    r.in() >> a >> b;
    EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
    EXPECT_EQ(r.position(), w.size());
  }
  // The stream is gone; the object stays with its handles.
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a.block(), b.block());
  EXPECT_EQ(a->value, 42);
  EXPECT_EQ(a.block()->use_count, 2);
  EXPECT_EQ(a.block()->weak_count, 2);
  EXPECT_EQ(alive(), before + 1);
  EXPECT_EQ(a.release(), 1);
  EXPECT_EQ(b.release(), 0);
  EXPECT_EQ(alive(), before);
}

TEST(RefHandleStream, RecordLayoutAndUseCountKeptByTheWriter) {
  Written w;
  RefHandle<Item> handle(new Item);
  handle->value = 7;
  // Four copies and the original make 5 owners, yet the stored count must be 0, or the bytes would
  // depend on who else held the object.
  RefHandle<Item> copies[4] = {handle, handle, handle, handle};
  ASSERT_EQ(handle.block()->use_count, 5);
  w.out() << handle;
  EXPECT_EQ(handle.block()->use_count, 5);

  Bytes expected;
  expected.header();
  new_item(expected, 2, 7);
  new_block(expected, 3, 0, 4, le32(0));
  EXPECT_EQ(w.bytes(), expected.str());
}

TEST(RefsIoFactory, MakesUnnamedBlocksThatOwnTheirObject) {
  const int before = alive();
  const std::size_t entered = global_factory_table().size();
  {
    RefsIoFactory<Item> factory(new Item, true);
    EXPECT_EQ(factory.name(), "");
    EXPECT_EQ(global_factory_table().size(), entered);
    void* counters = factory.create_obj();
    ASSERT_NE(counters, nullptr);
    // No handle has claimed the block, so it starts at 0/0 although it already owns the item.
    EXPECT_EQ(static_cast<PtrRefsData*>(counters)->use_count, 0);
    EXPECT_EQ(static_cast<PtrRefsData*>(counters)->weak_count, 0);
    try {
      factory.uninitialized_copy(nullptr, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const FactoryExc& e) {
      EXPECT_STREQ(e.what(),
                   "o::Factory::uninitialized_copy(): The factory does not support this method.");
    }
    // Releasing the unclaimed block disposes of its object.
    factory.destroy(counters);
    EXPECT_EQ(alive(), before);
  }
  EXPECT_EQ(global_factory_table().size(), entered);
}

TEST(RefHandleStream, EmptyHandleIsTwoNullKeys) {
  Written w;
  w.out() << RefHandle<Item>();
  EXPECT_EQ(w.bytes(), Bytes().header().u32(0).u32(0).str());
  // Starts full, so the read must let go of the old item as well as leave the handle empty.
  RefHandle<Item> back(new Item);
  Reading r(w.bytes());
  r.in() >> back;
  EXPECT_FALSE(back);
  EXPECT_EQ(back.block(), nullptr);
  EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
}

TEST(RefHandleStream, ObjectWrittenByPointerFirstGetsItsBlockLater) {
  const int before = alive();
  Written w;
  RefHandle<Item> handle(new Item);
  handle->value = 3;
  w.out().write_object(handle.get(), Item::factory_name);
  // The item already has a key from write_object, so this writes a back-reference and a full block
  // record. On reading, the object is no longer new when its first block arrives; the block is
  // accepted because the table knows none for it.
  w.out() << handle;
  handle.release();

  RefHandle<Item> back;
  {
    Reading r(w.bytes());
    Object* plain = r.in().read_object();
    r.in() >> back;
    EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
    EXPECT_EQ(back.get(), plain);
  }
  EXPECT_EQ(back.block()->use_count, 1);
  back.release();
  EXPECT_EQ(alive(), before);
}

TEST(SharedPointerStream, PointersToOneObjectShareOneOwnerAfterReading) {
  const int before = alive();
  std::string bytes;
  {
    Written w;
    auto one = std::make_shared<Item>();
    one->value = 5;
    auto two = std::make_shared<Item>();
    two->value = 6;
    std::shared_ptr<Item> again = one;
    std::shared_ptr<Item> none;
    w.out() << one << two;
    const std::size_t before_again = w.size();
    // The table still has the handle of the first write, so only the same object and block keys go
    // out, 4 bytes each.
    w.out() << again;
    EXPECT_EQ(w.size() - before_again, 8u);
    const std::size_t before_none = w.size();
    w.out() << none;
    EXPECT_EQ(w.size() - before_none, 8u);
    // The stream's table holds the pointers while the file is written.
    EXPECT_EQ(one.use_count(), 3);
    bytes = w.bytes();
  }
  EXPECT_EQ(alive(), before);

  // The last pointer starts with an item of its own; reading the null must drop it, or the count
  // below would be before + 3.
  std::shared_ptr<Item> one, two, again, none = std::make_shared<Item>();
  {
    Reading r(bytes);
    r.in() >> one >> two >> again >> none;
    EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
  }
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(none);
  EXPECT_EQ(one, again);
  EXPECT_NE(one, two);
  EXPECT_EQ(one.use_count(), 2);
  EXPECT_EQ(two.use_count(), 1);
  EXPECT_EQ(one->value, 5);
  EXPECT_EQ(two->value, 6);
  EXPECT_EQ(alive(), before + 2);
  one.reset();
  again.reset();
  two.reset();
  EXPECT_EQ(alive(), before);
}

TEST(SharedPointerStream, ClosingAFileEndsTheSharing) {
  // Every file has its own table: after a reset the same object is written
  // in full again.
  Written w;
  auto item = std::make_shared<Item>();
  w.out() << item;
  const std::size_t first = w.size();
  w.out().reset_registry();
  EXPECT_EQ(item.use_count(), 1);
  w.out() << item;
  // Names and body are written again but the header is not, so the second output is the first less
  // the header.
  EXPECT_EQ(w.size() - first, first - Stream::header_size);
}

// Malformed handles: what a reader must refuse, and what the handle and the
// objects end up as.
struct BadHandleCase {
  const char* name;
  std::string bytes;  // after the header
  bool fails;
  bool handle_full;  // of the last handle read
  int handles;       // handles read
};

std::string body(const Bytes& b) { return b.str(); }

std::vector<BadHandleCase> bad_handle_cases() {
  std::vector<BadHandleCase> cases;
  {
    Bytes b;
    new_item(b, 2, 1);
    // The block must have the 4 bytes of a 32-bit count. Another size is refused without harm to
    // the new item, which takes a block of its own: the stream fails, yet the handle is full.
    new_block(b, 3, 0, 8, le32(0) + le32(0));
    cases.push_back({"block of 8 bytes", body(b), true, true, 1});
  }
  {
    Bytes b;
    new_item(b, 2, 1);
    new_block(b, 3, 0, 2, "\1\0");
    cases.push_back({"block of 2 bytes", body(b), true, true, 1});
  }
  {
    Bytes b;
    new_item(b, 2, 1);
    new_block(b, 3, 0, 0, "");
    cases.push_back({"block of 0 bytes", body(b), true, true, 1});
  }
  {
    Bytes b;
    b.u32(2).name2(Other::factory_name).u32(4).u32(9);
    new_block(b, 3, 0, 4, le32(0));
    cases.push_back({"object of another class", body(b), true, false, 1});
  }
  {
    // The second handle names the first handle's block for a new object.
    Bytes b;
    new_item(b, 2, 1);
    new_block(b, 3, 0, 4, le32(0));
    new_item(b, 4, 2, false);
    // Block 3 is recorded for object 2, not object 4. Sharing it would tie two items to one count,
    // so the new item is dropped and the first handle keeps its own.
    b.u32(3);
    cases.push_back({"block of another object", body(b), true, false, 2});
  }
  {
    // A second block for an object that has one.
    Bytes b;
    new_item(b, 2, 1);
    new_block(b, 3, 0, 4, le32(0));
    // Object 2 is a back-reference and already has block 3, so block 4 is destroyed without its
    // object and only the second handle ends empty.
    b.u32(2);
    new_block(b, 4, 2, 4, le32(0));
    cases.push_back({"second block for one object", body(b), true, false, 2});
  }
  {
    Bytes b;
    new_item(b, 2, 1);
    // A zero block key is no error for a new object: it gets a fresh block, which the table
    // records.
    b.u32(0);
    cases.push_back({"new object without a block", body(b), false, true, 1});
  }
  {
    // The first handle gives the object a block of its own; a later block
    // from the stream for it would be a second owner.
    Bytes b;
    new_item(b, 2, 1);
    b.u32(0);
    b.u32(2);
    new_block(b, 3, 0, 4, le32(0));
    cases.push_back({"second block for an object read without one", body(b), true, false, 2});
  }
  {
    Bytes b;
    new_item(b, 2, 1);
    // The size is right, so the block is made and owns the item before its bytes run out.
    // Destroying it takes the item along, which is why the handle ends empty, unlike with a wrong
    // size.
    new_block(b, 3, 0, 4, "\1\0");
    cases.push_back({"block cut short", body(b), true, false, 1});
  }
  {
    // The bytes that came would make a large count.
    Bytes b;
    new_item(b, 2, 1);
    // The explicit length keeps the leading zeros. Read as a little-endian count the bytes give
    // 0x0b0000, or 720,896; destroy zeroes the counts before it releases the block, so the item
    // still goes.
    new_block(b, 3, 0, 4, std::string("\0\0\x0b", 3));
    cases.push_back({"block cut short after a high byte", body(b), true, false, 1});
  }
  {
    Bytes b;
    new_item(b, 2, 1);
    // The data ends before a block can be made, so the item is still there to take a fresh one.
    b.u32(3).u32(0);
    cases.push_back({"block cut in its factory reference", body(b), true, true, 1});
  }
  return cases;
}

TEST(RefHandleStream, MalformedHandlesAreRefusedWithoutLeaksOrDoubleDeletes) {
  for (const BadHandleCase& c : bad_handle_cases()) {
    SCOPED_TRACE(c.name);
    const int before = alive();
    {
      RefHandle<Item> handles[2];
      {
        // With a mask of 0 a failure only sets the state, so the handle can be examined
        // afterwards.
        Reading r(Bytes().header().text(c.bytes), 0);
        for (int i = 0; i < c.handles; ++i) r.in() >> handles[i];
        EXPECT_EQ(r.in().fail(), c.fails);
      }
      EXPECT_EQ(static_cast<bool>(handles[c.handles - 1]), c.handle_full);
      if (handles[c.handles - 1]) {
        EXPECT_EQ(handles[c.handles - 1].block()->use_count, 1);
      }
    }
    EXPECT_EQ(alive(), before);
  }
}

TEST(RefHandleStream, ObjectReadWithoutABlockIsSharedByLaterHandles) {
  const int before = alive();
  {
    std::list<RefHandle<Item>> handles(3);
    {
      Bytes b;
      new_item(b, 2, 5);
      b.u32(0);
      // The first read recorded the block it made, so these handles, object key 2 with block key
      // 0, find it through block_of and join it.
      b.u32(2).u32(0);
      b.u32(2).u32(0);
      Reading r(Bytes().header().text(b.str()), 0);
      for (auto& handle : handles) r.in() >> handle;
      EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
    }
    for (const auto& handle : handles) {
      ASSERT_TRUE(handle);
      EXPECT_EQ(handle.get(), handles.front().get());
      EXPECT_EQ(handle.block(), handles.front().block());
    }
    EXPECT_EQ(handles.front().block()->use_count, 3);
    handles.clear();  // a second owner would delete the item twice here
  }
  EXPECT_EQ(alive(), before);
}

TEST(RefHandleStream, MalformedHandleThrowsUnderTheDefaultMask) {
  for (const BadHandleCase& c : bad_handle_cases()) {
    if (!c.fails) continue;
    SCOPED_TRACE(c.name);
    const int before = alive();
    {
      RefHandle<Item> handles[2];
      // Under the default mask the exception leaves from inside read_handle, so the cleanup has to
      // be done before it is thrown.
      Reading r(Bytes().header().text(c.bytes));
      EXPECT_THROW(
          {
            for (int i = 0; i < c.handles; ++i) r.in() >> handles[i];
          },
          Failure);
    }
    EXPECT_EQ(alive(), before);
  }
}

TEST(RefHandleStream, StoredUseCountIsIgnored) {
  // These are -1, 0, a plausible count and the lowest 32-bit integer. Were 7 kept, two handles
  // would make it 9 and the item would outlive both.
  for (std::uint32_t stored : {0xFFFFFFFFu, 0u, 7u, 0x80000000u}) {
    SCOPED_TRACE(stored);
    const int before = alive();
    Bytes b;
    b.header();
    new_item(b, 2, 1);
    new_block(b, 3, 0, 4, le32(stored));
    b.u32(2).u32(3);
    {
      RefHandle<Item> one, two;
      {
        Reading r(b.str());
        r.in() >> one >> two;
      }
      EXPECT_EQ(one.block()->use_count, 2);
      EXPECT_EQ(one.block()->weak_count, 2);
      EXPECT_EQ(one.release(), 1);
      EXPECT_EQ(alive(), before + 1);
    }
    EXPECT_EQ(alive(), before);
  }
}

TEST(RefHandleStream, ObjectsLetGoOfWhileReadingStayForLaterBackReferences) {
  const int before = alive();
  std::string bytes;
  {
    RefHandle<Item> item(new Item);
    item->value = 12;
    Written w;
    // A map that names the same key twice with the same object.
    w.out() << std::uint32_t{2} << std::uint32_t{5} << item << std::uint32_t{5} << item << item;
    bytes = w.bytes();
  }
  RefHandle<Item> last;
  {
    Reading r(bytes);
    std::map<std::uint32_t, RefHandle<Item>> map;
    r.in() >> map;
    map.clear();
    // The file still refers to the object: it must be there.
    r.in() >> last;
    EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->value, 12);
  }
  EXPECT_EQ(last.block()->use_count, 1);
  EXPECT_EQ(alive(), before + 1);
  last.release();
  EXPECT_EQ(alive(), before);

  // Nothing kept by the reader: the objects go with the stream.
  {
    Reading r(bytes);
    std::map<std::uint32_t, RefHandle<Item>> map;
    r.in() >> map;
    map.clear();
    // The map is empty, so only the open reader keeps the item alive; closing it must delete the
    // item.
    EXPECT_EQ(alive(), before + 1);
  }
  EXPECT_EQ(alive(), before);
}

// Reads a handle to whatever its body names into a list of its own, so
// that it owns nothing itself.
class Pointing : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Pointing";
  static inline std::list<RefHandle<Pointing>> seen;
  void write(OStream&) const override {}
  void read(IStream& s) override {
    // The slot is added before the read, so it exists even when the read throws.
    seen.emplace_back();
    s >> seen.back();
  }
};
inline Factory<Pointing> pointing_factory{Pointing::factory_name};

TEST(RefHandleStream, ObjectWhoseBodyNamesItselfIsOwnedOnce) {
  // The body holds a handle to its own object with a new block, 28 bytes.
  auto stream = [](std::uint32_t stated_length, bool outer_block) {
    // The 28 bytes are 4 for object key 2, 4 for the block key, 12 for the name "long", 4 for the
    // size and 4 for the count. Key 2 names the object whose body is still being read.
    Bytes b;
    b.header().u32(2).name2(Pointing::factory_name).u32(stated_length).u32(2);
    new_block(b, 3, 0, 4, le32(0));
    if (outer_block) b.u32(3);
    return b.str();
  };
  struct Case {
    const char* name;
    std::uint32_t length;
    bool outer_block;
    Stream::State mask;
    bool fails;
  };
  // With 28 the inner handle gives the object block 3 and the outer one joins it, by key or, when
  // the data ends first, through block_of. With 4 the object fails to load, and the block its body
  // gave it must not delete it again.
  const Case cases[] = {
      {"sound, the outer handle names the same block", 28, true, Stream::default_exceptions, false},
      {"sound, the outer handle has no block", 28, false, 0, true},
      {"body longer than stated", 4, true, 0, true},
      {"body longer than stated, throwing", 4, true, Stream::default_exceptions, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = alive();
    {
      RefHandle<Pointing> outer;
      {
        Reading r(stream(c.length, c.outer_block), c.mask);
        try {
          r.in() >> outer;
        } catch (const Failure&) {
        }
        EXPECT_EQ(r.in().fail(), c.fails);
      }
      ASSERT_EQ(Pointing::seen.size(), 1u);
      if (outer) {
        EXPECT_EQ(outer.get(), Pointing::seen.front().get());
        EXPECT_EQ(outer.block(), Pointing::seen.front().block());
      }
      // The list is static: left full, it would hold its object past the count below and carry
      // entries into the next case.
      Pointing::seen.clear();
    }
    EXPECT_EQ(alive(), before);
  }
}

TEST(RefHandleStream, BlockThatNoHandleMadeIsRefused) {
  const int before = alive();
  Bytes b;
  // This block is read below without a handle's factory, so the table has no record of it and it
  // owns no object. The handle that names it is refused and its new item dropped.
  b.header().u32(2).name2("long").u32(4).u32(0);
  new_item(b, 3, 1);
  b.u32(2);
  {
    Reading r(b.str(), 0);
    void* raw = r.in().read_shared_block();
    ASSERT_NE(raw, nullptr);
    RefHandle<Item> handle;
    r.in() >> handle;
    EXPECT_TRUE(r.in().fail());
    EXPECT_FALSE(handle);
    orvan::free_block(raw);
  }
  EXPECT_EQ(alive(), before);
}

TEST(RefHandleStream, ObjectOfAnUnknownClassLeavesItsHandlesEmpty) {
  const int before = alive();
  Bytes b;
  b.header();
  // The unknown object reads as null, and its block 3 is recorded as owning nothing. The second
  // handle's keys 2 and 3 therefore agree and give an empty handle without an error.
  b.u32(2).name2("class nobody::Knows").u32(4).u32(1);
  new_block(b, 3, 0, 4, le32(0));
  b.u32(2).u32(3);
  new_item(b, 4, 8);
  new_block(b, 5, 2, 4, le32(0));
  {
    RefHandle<Item> one, two, three;
    Reading r(b.str(), 0);
    r.in() >> one >> two >> three;
    // The loss is noted without failbit, so the third handle is still read.
    EXPECT_EQ(r.in().rdstate(), Stream::lossbit);
    EXPECT_FALSE(one);
    EXPECT_FALSE(two);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->value, 8);
  }
  EXPECT_EQ(alive(), before);
}

// The same expectations hold because read_shared reads a handle first: an empty one resets the
// pointer, and a full one is adopted.
TEST(SharedPointerStream, MalformedSharedPointersLeaveNothingBehind) {
  for (const BadHandleCase& c : bad_handle_cases()) {
    SCOPED_TRACE(c.name);
    const int before = alive();
    {
      std::shared_ptr<Item> pointers[2];
      Reading r(Bytes().header().text(c.bytes), 0);
      for (int i = 0; i < c.handles; ++i) r.in() >> pointers[i];
      EXPECT_EQ(r.in().fail(), c.fails);
      EXPECT_EQ(static_cast<bool>(pointers[c.handles - 1]), c.handle_full);
    }
    EXPECT_EQ(alive(), before);
  }
}

}  // namespace
}  // namespace orvan::io::refs_test
