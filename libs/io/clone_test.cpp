/*
 * Checks that one top-level copy keeps the shape of an object graph: what the source shares is
 * shared in the copy, and nothing is shared between the two. The small classes copy their members
 * through copy_member, which finds the context that the outer clone opened. The tests compare
 * pointers, handle blocks and the number of live objects, so a target copied twice or left behind
 * shows as a wrong count.
 */
#include "libs/io/clone.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "libs/io/refs_test_support.h"

namespace orvan::io::refs_test {
namespace {

// What a controller drives; copied through the context.
class Target : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Target";
  // Shared by the whole program, so a test that sets it must clear it before it ends.
  static inline bool fail_copy = false;
  int value = 0;

  Target() = default;
  Target(const Target& other) : Tracked(other), value(other.value) {
    if (fail_copy) throw std::runtime_error("copy refused");
  }
  void write(OStream&) const override {}
  void read(IStream&) override {}
};

// Drives a target held by handle and watches one held by plain pointer.
class Driver : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Driver";
  RefHandle<Target> target;
  Target* watched = nullptr;  // not owned

  Driver() = default;
  Driver(const Driver& other)
      : Tracked(other), target(copy_member(other.target)), watched(copy_member(other.watched)) {}
  void write(OStream&) const override {}
  void read(IStream&) override {}
};

// Owns two drivers and the target they watch.
class Rig : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Rig";
  Target* spare = nullptr;
  Driver* first = nullptr;
  Driver* second = nullptr;

  Rig() = default;
  // Members are built in declaration order, so spare is copied and recorded first; each driver's
  // watched pointer then finds that copy instead of making another.
  Rig(const Rig& other)
      : Tracked(other),
        spare(copy_member(other.spare)),
        first(copy_member(other.first)),
        second(copy_member(other.second)) {}
  ~Rig() override {
    delete first;
    delete second;
    delete spare;
  }
  void write(OStream&) const override {}
  void read(IStream&) override {}
};

// Refers to itself.
class Loop : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Loop";
  Loop* self = nullptr;
  Loop* copy_seen_during_copy = nullptr;

  Loop() = default;
  // clone records the new memory before it calls this constructor, so for an object that points to
  // itself the lookup gives the address being built, not one more clone without end.
  Loop(const Loop& other) : Tracked(other), self(copy_member(other.self)) {
    copy_seen_during_copy = self;
  }
  void write(OStream&) const override {}
  void read(IStream&) override {}
};

// Has no factory, so cloning it must fail at the lookup.
class Unregistered : public Tracked {
 public:
  void write(OStream&) const override {}
  void read(IStream&) override {}
};

inline Factory<Target> target_factory{Target::factory_name};
inline Factory<Driver> driver_factory{Driver::factory_name};
inline Factory<Rig> rig_factory{Rig::factory_name};
inline Factory<Loop> loop_factory{Loop::factory_name};

// A rig whose two drivers share one target and watch its spare.
struct SourceRig {
  Rig rig;
  // The local handle ends with the constructor, which leaves the two drivers as the target's
  // owners.
  SourceRig() {
    RefHandle<Target> shared(new Target);
    shared->value = 8;
    rig.spare = new Target;
    rig.spare->value = 3;
    rig.first = new Driver;
    rig.second = new Driver;
    for (Driver* d : {rig.first, rig.second}) {
      d->target = shared;
      d->watched = rig.spare;
    }
  }
};

TEST(Clone, SharedTargetIsCopiedOnceWithinOneCopy) {
  const int before = alive();
  {
    SourceRig source;
    const int sources = alive() - before;
    Rig* copy = static_cast<Rig*>(clone_alone(&source.rig, factory_name_of));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CopyContext::current(), nullptr);
    // The source is five objects (rig, spare, two drivers, shared target), so ten live now.
    EXPECT_EQ(alive() - before, 2 * sources);
    EXPECT_NE(copy->first, source.rig.first);
    EXPECT_NE(copy->first->target.get(), source.rig.first->target.get());
    EXPECT_EQ(copy->first->target.get(), copy->second->target.get());
    EXPECT_EQ(copy->first->target.block(), copy->second->target.block());
    // One count for each copied driver: the context's own handle went with the context.
    EXPECT_EQ(copy->first->target.block()->use_count, 2);
    EXPECT_EQ(copy->first->target->value, 8);
    EXPECT_EQ(copy->first->watched, copy->spare);
    EXPECT_EQ(copy->second->watched, copy->spare);
    EXPECT_EQ(copy->spare->value, 3);
    delete copy;
    EXPECT_EQ(alive() - before, sources);
  }
  EXPECT_EQ(alive(), before);
}

TEST(Clone, SeparateCopiesGetTheirOwnTargets) {
  const int before = alive();
  {
    SourceRig source;
    // No context is open here, so each call uses one of its own, and the second cannot find the
    // first one's copy.
    const RefHandle<Target> one = copy_member(source.rig.first->target);
    const RefHandle<Target> two = copy_member(source.rig.second->target);
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(one.block()->use_count, 1);
    EXPECT_EQ(two->value, 8);

    Target* spare_one = copy_member(source.rig.spare);
    Target* spare_two = copy_member(source.rig.spare);
    EXPECT_NE(spare_one, spare_two);
    delete spare_one;
    delete spare_two;
  }
  EXPECT_EQ(alive(), before);
}

TEST(Clone, CopyThatRefersBackFindsItselfUnderConstruction) {
  Loop loop;
  loop.self = &loop;
  Loop* copy = static_cast<Loop*>(clone_alone(&loop, factory_name_of));
  EXPECT_EQ(copy->self, copy);
  EXPECT_EQ(copy->copy_seen_during_copy, copy);
  delete copy;
}

TEST(Clone, NestedContextIsUsedUntilItEnds) {
  Target target;
  CopyContext outer;
  Target* in_outer = copy_member(&target);
  {
    CopyContext inner;
    Target* in_inner = copy_member(&target);
    EXPECT_NE(in_inner, in_outer);
    EXPECT_EQ(copy_member(&target), in_inner);
    delete in_inner;
  }
  // With inner gone, outer is current again and still holds the pair it recorded before.
  EXPECT_EQ(copy_member(&target), in_outer);
  delete in_outer;
}

TEST(Clone, MissingFactoryRaisesFactoryExc) {
  Unregistered object;
  try {
    clone_alone(&object, factory_name_of);
    FAIL() << "no exception";
  } catch (const FactoryExc& e) {
    EXPECT_STREQ(e.what(), "Factory<> not found");
  }
  try {
    clone_alone(&object, [](const Object*) { return "class nobody::Here"; });
    FAIL() << "no exception";
  } catch (const FactoryExc& e) {
    EXPECT_STREQ(e.what(), "Factory<class nobody::Here> not found");
  }
  EXPECT_EQ(CopyContext::current(), nullptr);
}

TEST(Clone, CopyConstructorThatThrowsLeavesNothingBehind) {
  const int before = alive();
  {
    SourceRig source;
    const int sources = alive() - before;
    Target::fail_copy = true;
    // The rig's spare is its first member copied, so the throw passes through two builds, each
    // freeing its memory, before any child is finished.
    EXPECT_THROW(clone_alone(&source.rig, factory_name_of), std::runtime_error);
    // The handle path has its own cleanup: the handle must give up the unbuilt memory without
    // deleting an object there.
    EXPECT_THROW(copy_member(source.rig.first->target), std::runtime_error);
    // EXPECT_THROW lets the test go on when it fails, so this reset is reached either way.
    Target::fail_copy = false;
    EXPECT_EQ(CopyContext::current(), nullptr);
    EXPECT_EQ(alive() - before, sources);
  }
  EXPECT_EQ(alive(), before);
}

}  // namespace
}  // namespace orvan::io::refs_test
