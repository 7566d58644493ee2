/*
 * Pins down the stored form of containers and what their readers make of damaged input. Bytes
 * builds the expected or stored bytes by hand, Written collects what the writers produce, and
 * Reading feeds bytes back through an input stream. The first tests cover counts, order,
 * duplicates and cut data with plain elements; the later ones store records and shared pointers,
 * and count live objects to show that sharing survives the trip and that nothing is left over.
 */
#include "libs/io/container_io.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libs/io/refs_test_support.h"

namespace orvan::io::refs_test {
namespace {

// Appends each text as the stream stores it, a u32 length and then the characters with no end
// mark: "yz" becomes 2, 'y', 'z'.
Bytes& strings(Bytes& b, std::initializer_list<const char*> texts) {
  for (const char* t : texts) b.u32(static_cast<std::uint32_t>(std::string(t).size())).text(t);
  return b;
}

// What one container reader made of some stored bytes.
struct Outcome {
  // Copied out of the container in its own order, so a set's items come sorted and the three kinds
  // can be compared alike.
  std::vector<std::string> items;
  bool failed;
};

template <class C>
Outcome read_as(const std::string& stored) {
  Reading r(Bytes().header().text(stored).str(), 0);
  // Starts with an element so that a reader which fails at the count still has to show that it
  // emptied the container.
  C items{"stale"};
  r.in() >> items;
  return {std::vector<std::string>(items.begin(), items.end()), r.in().fail()};
}

TEST(ContainerStream, CountsAndTruncation) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string stored;
    Outcome vector, list, set;
  };
  Bytes announced;
  // A set takes 0xFFFFFFFE as a plain count, far more than the bytes left, and so is expected to
  // fail empty where a vector or list goes on to the 3.
  strings(announced.u32(0xFFFFFFFE).u32(3), {"a", "b", "c"});
  Bytes plain;
  strings(plain.u32(3), {"a", "b", "c"});
  Bytes cut;
  // Ten bytes follow the count, so 5 is not refused as excessive; two elements are read and kept,
  // and the third finds no data.
  strings(cut.u32(5), {"a", "b"});
  Bytes cut_inside;
  // The second element claims nine characters but has two, so it fails partway and is not
  // appended.
  strings(cut_inside.u32(2), {"a"}).u32(9).text("xy");
  Bytes duplicates;
  strings(duplicates.u32(3), {"b", "a", "b"});
  // The last case claims 0x40000000 elements with five bytes left: it is refused at the count, so
  // even the complete "a" is not read.
  const Case cases[] = {
      {"count -2, then the real count",
       announced,
       {V{"a", "b", "c"}, false},
       {V{"a", "b", "c"}, false},
       {V{}, true}},
      {"plain count",
       plain,
       {V{"a", "b", "c"}, false},
       {V{"a", "b", "c"}, false},
       {V{"a", "b", "c"}, false}},
      {"file ends after the second of five",
       cut,
       {V{"a", "b"}, true},
       {V{"a", "b"}, true},
       {V{"a", "b"}, true}},
      {"file ends inside an element", cut_inside, {V{"a"}, true}, {V{"a"}, true}, {V{"a"}, true}},
      {"duplicates",
       duplicates,
       {V{"b", "a", "b"}, false},
       {V{"b", "a", "b"}, false},
       {V{"a", "b"}, false}},
      {"count 0", Bytes().u32(0), {V{}, false}, {V{}, false}, {V{}, false}},
      {"-2 then 0", Bytes().u32(0xFFFFFFFE).u32(0), {V{}, false}, {V{}, false}, {V{}, true}},
      {"no count at all", Bytes().text("\1"), {V{}, true}, {V{}, true}, {V{}, true}},
      {"count beyond the bytes left",
       Bytes().u32(0x40000000).u32(1).text("a"),
       {V{}, true},
       {V{}, true},
       {V{}, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome v = read_as<std::vector<std::string>>(c.stored);
    const Outcome l = read_as<std::list<std::string>>(c.stored);
    const Outcome s = read_as<std::set<std::string>>(c.stored);
    EXPECT_EQ(v.items, c.vector.items);
    EXPECT_EQ(v.failed, c.vector.failed);
    EXPECT_EQ(l.items, c.list.items);
    EXPECT_EQ(l.failed, c.list.failed);
    EXPECT_EQ(s.items, c.set.items);
    EXPECT_EQ(s.failed, c.set.failed);
  }
}

TEST(ContainerStream, WritersStoreCountThenElements) {
  Written w;
  // The set and the map are given out of order on purpose; they must be stored ascending.
  w.out() << std::vector<std::string>{"x", "yz"} << std::set<std::string>{"b", "a"}
          << std::map<std::uint32_t, std::int32_t>{{9, -1}, {2, 5}};
  Bytes expected;
  // The header comes once for the stream, not once for each container.
  expected.header();
  strings(expected.u32(2), {"x", "yz"});
  strings(expected.u32(2), {"a", "b"});
  // Count 2, then the pairs 2, 5 and 9, -1; the -1 is stored as 0xFFFFFFFF.
  expected.u32(2).u32(2).u32(5).u32(9).u32(0xFFFFFFFF);
  EXPECT_EQ(w.bytes(), expected.str());
}

TEST(ContainerStream, MapKeepsTheLaterValueOfADuplicateKeyAndStopsAtAFailure) {
  {
    // Three pairs are stored, 7 to 1, 8 to 2 and 7 to 3, so two keys remain and 7 keeps the 3.
    Reading r(Bytes().header().u32(3).u32(7).u32(1).u32(8).u32(2).u32(7).u32(3).str());
    std::map<std::uint32_t, std::int32_t> m{{99, 99}};
    r.in() >> m;
    EXPECT_EQ(m, (std::map<std::uint32_t, std::int32_t>{{7, 3}, {8, 2}}));
  }
  {
    // The second value is cut: the pair is not kept.
    Reading r(Bytes().header().u32(2).u32(1).u32(10).u32(2).text("\1").str(), 0);
    std::map<std::uint32_t, std::int32_t> m;
    r.in() >> m;
    EXPECT_TRUE(r.in().fail());
    EXPECT_EQ(m, (std::map<std::uint32_t, std::int32_t>{{1, 10}}));
  }
}

TEST(ContainerStream, TextToNumberMaps) {
  const std::map<std::string, int> stored{{"zeta", -4}, {"alpha", 1}, {"mid", 70000}};
  Written w;
  io_write_container(w.out(), stored);
  // Keys in ascending order, each as length and text, followed by its value as four bytes.
  Bytes expected;
  expected.header()
      .u32(3)
      .u32(5)
      .text("alpha")
      .u32(1)
      .u32(3)
      .text("mid")
      .u32(70000)
      .u32(4)
      .text("zeta")
      .u32(static_cast<std::uint32_t>(-4));
  EXPECT_EQ(w.bytes(), expected.str());
  Reading r(w.bytes());
  std::map<std::string, int> back{{"stale", 0}};
  io_read_container(r.in(), back);
  EXPECT_EQ(back, stored);
}

TEST(ContainerStream, BouquetRecordsOfBothVersions) {
  BouquetRecord first;
  first.flowers = {"rose", "tulip"};
  first.size = {2, 3};
  first.place = {-4, 5};
  first.price = 120;
  first.done = true;
  first.ribbons = {"red"};
  BouquetRecord second;
  second.flowers = {"lily"};
  for (std::int32_t version : {1, 0}) {
    SCOPED_TRACE(version);
    // The version to write is a static member, so it is set back right after writing; the reader
    // must then go by the version in the stream.
    BouquetRecord::written_version = version;
    Written w;
    // The trailing 77 shows that the reader took exactly the bytes the records wrote: one too many
    // or too few would spoil it.
    w.out() << std::vector<BouquetRecord>{first, second} << std::int32_t{77};
    BouquetRecord::written_version = 1;

    Reading r(w.bytes());
    std::vector<BouquetRecord> back;
    std::int32_t after = 0;
    r.in() >> back >> after;
    EXPECT_EQ(after, 77);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].flowers, first.flowers);
    EXPECT_EQ(back[0].size, first.size);
    EXPECT_EQ(back[0].place, first.place);
    EXPECT_EQ(back[0].price, 120);
    EXPECT_TRUE(back[0].done);
    // Version 0 brings back no ribbons, so the list stays empty although the source had one.
    EXPECT_EQ(back[0].ribbons, version > 0 ? first.ribbons : std::list<std::string>{});
    EXPECT_EQ(back[0].parts, version > 0 ? 3u : 2u);
    EXPECT_EQ(back[1].flowers, second.flowers);
    EXPECT_FALSE(back[1].done);
  }
}

TEST(ContainerStream, FlyingRecordsShareTheirObjectsThroughTheStream) {
  const int before = alive();
  std::string bytes;
  {
    auto bush = std::make_shared<Item>();
    bush->value = 1;
    auto crate = std::make_shared<Item>();
    crate->value = 2;
    std::list<FlyingRecord> flying(3);
    int n = 0;
    for (FlyingRecord& f : flying) {
      f.product = std::make_shared<Item>();
      f.product->value = 10 + n;
      f.source = bush;
      // The middle record has no target, so a null pointer stands between two uses of the same
      // crate.
      f.target = n == 1 ? nullptr : crate;
      f.position = {n, -n};
      // Gives 0, 0.25 and 0.5, which a float holds exactly, so the values can be compared without
      // a tolerance.
      f.time = 0.25f * static_cast<float>(n);
      ++n;
    }
    Written w;
    w.out() << flying;
    // The bytes outlive the source objects, so what is read later cannot be one of the originals.
    bytes = w.bytes();
  }
  EXPECT_EQ(alive(), before);

  std::list<FlyingRecord> back;
  {
    // The stream must end before owners are counted, as its table holds shared pointers of its
    // own.
    Reading r(bytes);
    r.in() >> back;
    EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
  }
  ASSERT_EQ(back.size(), 3u);
  // Three products, one bush and one crate; without sharing there would be eight objects.
  EXPECT_EQ(alive(), before + 5);
  auto it = back.begin();
  const std::shared_ptr<Item> bush = it->source;
  const std::shared_ptr<Item> crate = it->target;
  int n = 0;
  for (const FlyingRecord& f : back) {
    EXPECT_EQ(f.product->value, 10 + n);
    EXPECT_EQ(f.source, bush);
    EXPECT_EQ(f.target, n == 1 ? nullptr : crate);
    EXPECT_EQ(f.position, (Point{n, -n}));
    EXPECT_EQ(f.time, 0.25f * static_cast<float>(n));
    ++n;
  }
  EXPECT_EQ(bush->value, 1);
  EXPECT_EQ(crate->value, 2);
  // Three records and the local pointer.
  EXPECT_EQ(bush.use_count(), 4);
  back.clear();
  // The products went with their records, while the local pointers keep bush and crate.
  EXPECT_EQ(alive(), before + 2);
}

TEST(ContainerStream, FarmMapsOfSharedObjects) {
  const int before = alive();
  std::string bytes;
  {
    auto letter = std::make_shared<QuestThing>();
    letter->name = "letter";
    auto coin = std::make_shared<DroppedThing>();
    coin->amount = 3;
    coin->x = 1.5f;
    std::map<std::uint32_t, std::shared_ptr<QuestThing>> quests{
        {4, letter}, {9, letter}, {12, nullptr}};
    std::map<std::uint32_t, std::shared_ptr<DroppedThing>> drops{{1, coin}};
    Written w;
    w.out() << quests << drops;
    bytes = w.bytes();
  }
  EXPECT_EQ(alive(), before);
  {
    Reading r(bytes);
    std::map<std::uint32_t, std::shared_ptr<QuestThing>> quests;
    std::map<std::uint32_t, std::shared_ptr<DroppedThing>> drops;
    r.in() >> quests >> drops;
    EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
    // Checked before the lookups below, because operator[] adds a null entry for an absent key and
    // could hide a missing 12.
    ASSERT_EQ(quests.size(), 3u);
    EXPECT_EQ(quests[4], quests[9]);
    EXPECT_EQ(quests[4]->name, "letter");
    EXPECT_EQ(quests[12], nullptr);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[1]->amount, 3);
    EXPECT_EQ(drops[1]->x, 1.5f);
  }
  EXPECT_EQ(alive(), before);
}

TEST(ContainerStream, ObjectOfTheWrongClassInAMapFailsTheRead) {
  const int before = alive();
  std::string bytes;
  {
    std::map<std::uint32_t, std::shared_ptr<DroppedThing>> drops{
        {1, std::make_shared<DroppedThing>()}};
    Written w;
    w.out() << drops;
    bytes = w.bytes();
  }
  {
    Reading r(bytes, 0);
    std::map<std::uint32_t, std::shared_ptr<QuestThing>> quests;
    r.in() >> quests;
    EXPECT_TRUE(r.in().fail());
    // The value failed after its key was read, and read_map inserts a pair only when both are
    // sound.
    EXPECT_TRUE(quests.empty());
  }
  // An object made during the refused read must not stay behind either.
  EXPECT_EQ(alive(), before);
}

}  // namespace
}  // namespace orvan::io::refs_test
