/*
 * Tests how an object holds and runs its controllers: their order, removal, cloning as against
 * sharing, and reading back from whole, cut and false streams. The logging controllers put their
 * names in one shared log when they run, so the log shows the order of updates. A plain controller
 * pointer kept by a test stays valid only while some handle holds the controller.
 */
#include "animation/controllers/controlled_obj.h"

#include <gtest/gtest.h>

#include "animation/controllers/controller_test_support.h"
#include "animation/math/animation_test_support.h"
#include "libs/io/factory.h"

namespace orvan::g {
namespace {

using animation_test::read_bytes;
using animation_test::write_bytes;
using test::Dial;
using test::DialController;
using test::LoggingController;

// The returned handle takes over the new controller, so the tests never delete one by hand.
ControllerHandle logging(const std::string& name) {
  auto* c = new LoggingController;
  c->name = name;
  return ControllerHandle(c);
}

class ControlledObjTest : public ::testing::Test {
 protected:
  // The log is static and outlives a test, so names from an earlier one would spoil the
  // comparisons.
  void SetUp() override { LoggingController::log().clear(); }
  test::TestFactories factories;
};

TEST_F(ControlledObjTest, AddedControllersRunNewestFirst) {
  Dial dial;
  // Each controller is put at the front, so the list ends up as b, a.
  dial.add_controller(logging("a"));
  dial.add_controller(logging("b"));
  EXPECT_EQ(dial.controllers.front()->target, &dial);
  dial.controllers.push_back(ControllerHandle());  // null entries are passed over
  dial.update(0);
  EXPECT_EQ(LoggingController::log(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ControlledObjTest, RemovalFlagErasesWithoutUpdating) {
  Dial dial;
  dial.add_controller(logging("stays"));
  dial.add_controller(logging("goes"));
  // The front entry is "goes", the last one added.
  dial.controllers.front()->remove_flag = true;
  dial.update(0);
  EXPECT_EQ(LoggingController::log(), (std::vector<std::string>{"stays"}));
  EXPECT_EQ(dial.controllers.size(), 1u);
  Controller* kept = dial.controllers.front().get();
  // Null matches no entry here, so the list still holds its one controller for the next call.
  dial.remove_controller(nullptr);
  dial.remove_controller(kept);
  EXPECT_TRUE(dial.controllers.empty());
}

TEST_F(ControlledObjTest, LinearControllerWritesConstantOrInterpolatedValue) {
  Dial dial;
  auto* c = new DialController;
  c->constant = 0.75f;
  dial.add_controller(ControllerHandle(c));
  // Without an interpolator the constant is written, whatever the time.
  dial.update(5);
  EXPECT_EQ(dial.level, 0.75f);

  c->interpolator.reset(new LinearFloatInterpolator);
  // Value first, then time: 10 at time 0 and 20 at time 2, so local time 1 gives 15.
  c->interpolator->insert({10.0f, 0.0f});
  c->interpolator->insert({20.0f, 2.0f});
  c->interpolator->min_time = 0;
  c->interpolator->max_time = 2;
  c->take_key_range();
  dial.update(3);  // loops over 0..2: local time 1
  EXPECT_EQ(dial.level, 15.0f);
  c->enabled = false;
  // Time 0 would give 10, so the unchanged 15 shows that a disabled controller writes nothing.
  dial.update(0);
  EXPECT_EQ(dial.level, 15.0f);
}

TEST_F(ControlledObjTest, CopyClonesInReverseOrderAndRetargets) {
  Dial dial;
  dial.add_controller(logging("a"));
  dial.add_controller(logging("b"));
  // The source list is b, a. Copying walks it from the front and puts each clone first, which
  // gives a, b.
  Dial copy(dial);
  ASSERT_EQ(copy.controllers.size(), 2u);
  EXPECT_NE(copy.controllers.front().get(), dial.controllers.front().get());
  for (const auto& c : copy.controllers) EXPECT_EQ(c->target, &copy);
  copy.update(0);
  EXPECT_EQ(LoggingController::log(), (std::vector<std::string>{"a", "b"}));

  Dial shared;
  // Assignment copies the handles, so both lists hold the same controllers in the same order.
  shared = dial;
  EXPECT_EQ(shared.controllers.front().get(), dial.controllers.front().get());
}

TEST_F(ControlledObjTest, CopyWithoutFactoryThrows) {
  // No factory is registered for this type, so cloning it throws, and the copy of the dial with
  // it.
  struct Unregistered : LoggingController {};
  Dial dial;
  dial.add_controller(ControllerHandle(new Unregistered));
  EXPECT_THROW(Dial{dial}, FactoryExc);
}

// Two objects that share controllers and an interpolator share them again
// after a round trip; the controllers' targets are back-references.
TEST_F(ControlledObjTest, RoundTripKeepsSharing) {
  Dial first, second;
  auto* c = new DialController;
  c->interpolator.reset(new LinearFloatInterpolator);
  c->interpolator->insert({1.0f, 0.0f});
  c->interpolator->insert({3.0f, 4.0f});
  c->interpolator->min_time = 0;
  c->interpolator->max_time = 4;
  c->take_key_range();
  // Added first, so it ends at the back of the list, where it is looked for after loading.
  first.add_controller(ControllerHandle(c));
  first.add_controller(logging("x"));
  // Shares both controllers but leaves their targets pointing at the first dial.
  second = first;
  const std::string bytes = write_bytes([&](io::OStream& out) {
    out.write_object(&first, Dial::factory_name);
    out.write_object(&second, Dial::factory_name);
  });
  RefHandle<io::Object> a, b;
  EXPECT_EQ(read_bytes(bytes,
                       [&](io::IStream& in) {
                         a.reset(in.read_object());
                         b.reset(in.read_object());
                       }),
            0u);
  auto* dial_a = dynamic_cast<Dial*>(a.get());
  auto* dial_b = dynamic_cast<Dial*>(b.get());
  ASSERT_TRUE(dial_a && dial_b);
  ASSERT_EQ(dial_a->controllers.size(), 2u);
  EXPECT_EQ(dial_a->controllers.front().get(), dial_b->controllers.front().get());
  auto* loaded = dynamic_cast<DialController*>(dial_a->controllers.back().get());
  ASSERT_NE(loaded, nullptr);
  // Shared controllers drive the object read last until an owner updates.
  EXPECT_EQ(loaded->target, dial_b);
  EXPECT_EQ(loaded->range_start, 0);
  EXPECT_EQ(loaded->range_end, 4);
  // Values 1 to 3 over times 0 to 4 give 1 + 2 * 2 / 4 = 2. The update makes dial_a the target
  // before the controller runs, so the level lands there and not in dial_b.
  dial_a->update(2);
  EXPECT_EQ(dial_a->level, 2.0f);
  EXPECT_EQ(loaded->target, dial_a);
  dial_b->update(2);
  EXPECT_EQ(dial_b->level, 2.0f);
  EXPECT_EQ(loaded->target, dial_b);
}

// Every cut of the stream, with and without exceptions, keeps the
// controllers completed before it and leaks nothing.
TEST_F(ControlledObjTest, TruncatedListsKeepCompletedControllers) {
  Dial dial;
  for (const char* name : {"a", "b", "c"}) dial.add_controller(logging(name));
  auto* c = new DialController;
  c->interpolator.reset(new LinearFloatInterpolator);
  // Added last and so stored first: the early cuts fall inside the controller that has an
  // interpolator.
  dial.add_controller(ControllerHandle(c));
  // The list is read in place, as its owners read it; each controller is an
  // object record whose stored length must fit the data.
  const std::string bytes = write_bytes([&](io::OStream& out) { dial.write(out); });
  std::size_t previous = 0;
  // Stops one byte short of the whole, so no cut leaves a complete list.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    // With mask 0 a failure shows only in the stream's state, and an exception would be an error;
    // with the default mask one may be thrown.
    for (io::Stream::State mask : {io::Stream::State{0}, io::Stream::default_exceptions}) {
      Dial read;
      try {
        read_bytes(
            bytes.substr(0, cut), [&](io::IStream& in) { read.read(in); }, true, mask);
      } catch (const Exception&) {
        EXPECT_NE(mask, 0u);
      }
      // Counts are compared only for the runs without exceptions.
      if (mask != 0) continue;
      // A longer piece of the stream must never yield fewer controllers than a shorter one.
      EXPECT_GE(read.controllers.size(), previous) << cut;
      previous = read.controllers.size();
      // A controller cut short is dropped, not kept as a null entry.
      for (const auto& entry : read.controllers) EXPECT_NE(entry.get(), nullptr);
    }
  }
  // The longest cut lacks only the last byte, which costs the fourth controller and leaves three.
  EXPECT_EQ(previous, 3u);
}

TEST_F(ControlledObjTest, LyingCountsEndAtTheData) {
  for (std::int32_t count : {0x7FFFFFFF, -7, 0}) {
    Dial dial;
    dial.add_controller(logging("kept"));
    // The body holds a single null reference. With the huge count it is read as a null entry and
    // the next read fails, which makes 2 entries with "kept"; a count of 0 or less reads nothing
    // and leaves 1.
    animation_test::read_body(animation_test::Bytes().i32(count).null_ref().str(), dial);
    EXPECT_EQ(dial.controllers.size(), count > 0 ? 2u : 1u);
  }
}

}  // namespace
}  // namespace orvan::g
