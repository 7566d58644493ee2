/*
 * Tests controller lists for lifetime, for changes made during an update, and for storage. A
 * scripted controller logs its calls, so the order of updates and draws can be compared as text.
 * The storage tests write to memory and read back whole, truncated and hand-built streams, with
 * DropProductController as the concrete kind.
 */
#include "game/objects/controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/drop_product_controller.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using Log = std::vector<std::string>;

// Writes what happens to it; finishes after `steps` updates.
class StepController : public Controller {
 public:
  StepController(Log* log, std::string name, int steps)
      : log_(log), name_(std::move(name)), steps_(steps) {}
  void update(float) override {
    log_->push_back(name_ + " update");
    // Finishing comes before the callback, so on_update already sees the final state. A count of 1
    // finishes on the first update.
    if (--steps_ <= 0) finish();
    if (on_update) on_update();
  }
  void draw(Quib::Graphics&) override { log_->push_back(name_ + " draw"); }
  std::function<void()> on_update;

 private:
  Log* log_;
  std::string name_;
  int steps_;
};

TEST(Controllers, AFinishedControllerStaysUntilTheNextUpdateButIsNotDrawn) {
  Log log;
  ControllerList list{std::make_shared<StepController>(&log, "a", 1),
                      std::make_shared<StepController>(&log, "b", 2), nullptr};
  Quib::MemoryImage target;
  Quib::Graphics graphics(&target);

  // Both controllers are updated, and "a" uses up its single step.
  update_controllers(list, 0.1f);
  EXPECT_EQ(list.size(), 2u);  // the empty entry is gone, "a" finished but stays
  // Logs "b draw" alone, as "a" has finished even though it is still listed.
  draw_controllers(list, graphics);
  // Removes "a" without updating it, while "b" takes its second step and finishes.
  update_controllers(list, 0.1f);
  ASSERT_EQ(list.size(), 1u);
  // Only removes "b", which is why the log holds no third update of it.
  update_controllers(list, 0.1f);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(log, (Log{"a update", "b update", "b draw", "b update"}));
}

TEST(Controllers, AnUpdateMayChangeTheListItIsIn) {
  Log log;
  ControllerList list;
  auto first = std::make_shared<StepController>(&log, "first", 5);
  auto second = std::make_shared<StepController>(&log, "second", 5);
  // The first one empties the list and adds a newcomer; the second is still
  // updated in this pass, the newcomer only in the next.
  first->on_update = [&] {
    // Clearing drops the list's references to both controllers; the pass still holds its own, so
    // the running one survives.
    list.clear();
    list.push_back(std::make_shared<StepController>(&log, "new", 5));
  };
  list = {first, second};
  update_controllers(list, 0.1f);
  // The newcomer is missing here because the pass was copied before it was added.
  EXPECT_EQ(log, (Log{"first update", "second update"}));
  first->on_update = nullptr;
  log.clear();
  update_controllers(list, 0.1f);
  // The first two no longer run, since the clear took them out of the list for good.
  EXPECT_EQ(log, Log{"new update"});
}

// Returns the bytes that the given function writes after a stream header. The inner scope ends the
// stream before the buffer is read.
std::string written(const std::function<void(io::OStream&)>& write) {
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    write(out);
  }
  return buffer.bytes();
}

TEST(Controllers, TheListReadsBackWithOneObjectPerController) {
  auto shared =
      std::make_shared<DropProductController>(math::Point2<int>(0, 0), math::Point2<int>(30, 40));
  auto other =
      std::make_shared<DropProductController>(math::Point2<int>(5, 5), math::Point2<int>(6, 7));
  // One controller stands at both ends and is written once more after the list, giving three
  // references to one object.
  const ControllerList list{shared, other, shared};
  const std::string bytes = written([&](io::OStream& out) {
    write_controller_list(out, list);
    io::write_shared(out, std::shared_ptr<Controller>(shared));  // held elsewhere as well
  });

  MemoryBuf input(bytes);
  io::IStream in(&input);
  in.read_header();
  // Starts with an entry of its own, so a size of 3 afterwards, and not 4, shows that reading
  // replaces the content.
  ControllerList read{std::make_shared<DropProductController>()};  // replaced
  read_controller_list(in, read);
  std::shared_ptr<Controller> elsewhere;
  // Has to use the same input stream as the list, because shared references are matched up within
  // one stream.
  io::read_shared(in, elsewhere);
  ASSERT_FALSE(in.fail());
  ASSERT_EQ(read.size(), 3u);
  // Compares pointers, not values: the first and last entries must be the same object, and the
  // middle one a different one.
  EXPECT_EQ(read.front(), read.back());
  EXPECT_NE(read.front(), *std::next(read.begin()));
  EXPECT_EQ(elsewhere, read.front());
  auto* product = dynamic_cast<DropProductController*>(read.front().get());
  ASSERT_NE(product, nullptr);
  // The target (30, 40) belongs to the shared controller, so its own fields came through along
  // with its type.
  EXPECT_EQ(product->target(), math::Point2<int>(30, 40));
}

TEST(Controllers, ADamagedListKeepsWhatWasReadBeforeTheDamage) {
  const ControllerList list{
      std::make_shared<DropProductController>(math::Point2<int>(0, 0), math::Point2<int>(1, 1)),
      std::make_shared<DropProductController>(math::Point2<int>(0, 0), math::Point2<int>(2, 2))};
  const std::string bytes = written([&](io::OStream& out) { write_controller_list(out, list); });
  // Cut at every length: never more controllers than written, none empty.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    MemoryBuf input(bytes.substr(0, cut));
    io::IStream in(&input);
    // Turns stream exceptions off, so that a cut in the header or in the list shows up as a failed
    // state and the loop goes on.
    in.exceptions(0);
    in.read_header();
    ControllerList read;
    read_controller_list(in, read);
    // The cut is shorter than the full stream each time, so the exact count depends on where it
    // falls; two is the upper limit.
    EXPECT_LE(read.size(), 2u) << cut;
    for (const ControllerPtr& controller : read) EXPECT_NE(controller, nullptr) << cut;
  }
}

TEST(Controllers, TheListAcceptsTheAnnouncedCount) {
  const ControllerList list{
      std::make_shared<DropProductController>(math::Point2<int>(0, 0), math::Point2<int>(9, 9))};
  // Builds the list's bytes by hand instead of calling write_controller_list: a version of 0, two
  // more integers, then one shared reference.
  std::string bytes = written([&](io::OStream& out) {
    io::write_int32(out, std::int32_t{0});
    io::write_int32(out, std::int32_t{-2});
    io::write_int32(out, std::int32_t{1});
    io::write_shared(out, list.front());
  });
  MemoryBuf input(bytes);
  io::IStream in(&input);
  in.read_header();
  ControllerList read;
  read_controller_list(in, read);
  EXPECT_FALSE(in.fail());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read.front()->is_finished());
}

}  // namespace
}  // namespace orvan::velmora
