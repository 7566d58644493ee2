/*
 * Checks how CreatureImages turns image files into eight direction pictures, and how mirror_image
 * makes the left-facing ones. The fixture installs a lookup that serves five small in-memory
 * pictures and logs what was asked for, so the tests can compare both the pictures and the
 * requests behind them. The property registry and the lookup are global hooks pointing into the
 * fixture, so they are set before a test body runs and taken out after it.
 */
#include "game/objects/creature_image_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

using Strings = std::vector<std::string>;

std::unique_ptr<Quib::MemoryImage> make_image(int width, int height, std::uint32_t seed) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(width * height));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // The seed sits in the red byte and the pixel index in the low bits, so pictures and positions
    // can both be told apart: seed 3, pixel 4 gives 0xFF030004.
    bits[i] = 0xFF000000u | (seed << 16) | static_cast<std::uint32_t>(i);
  }
  auto image = std::make_unique<Quib::MemoryImage>();
  image->SetBits(bits.data(), width, height);
  return image;
}

// Copies the pixels out so that EXPECT_EQ compares contents; comparing the image pointers would
// only test identity.
std::vector<std::uint32_t> pixels(Quib::MemoryImage* image) {
  const std::uint32_t* bits = image->GetBits();
  return {bits, bits + image->GetWidth() * image->GetHeight()};
}

class CreatureImagesTest : public testing::Test {
 protected:
  void SetUp() override {
    registry_[properties::common_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry_);
    const char* names[] = {"up", "right_up", "right", "right_down", "down"};
    std::uint32_t seed = 1;
    for (const char* name : names) {
      // The seeds run from 1 for up to 5 for down, so a picture served for the wrong direction
      // shows up in its pixels.
      files_["data/bugs/lady/move/" + std::string(name)] = make_image(5, 2, seed++);
    }
    CreatureImages::set_image_lookup([this](const std::string& group, const std::string& path) {
      asked.push_back(group + ":" + path);
      auto it = files_.find(path);
      // The set gets a raw pointer while files_ keeps ownership; an unknown path yields null, as a
      // file that fails to load would.
      return it == files_.end() ? nullptr : it->second.get();
    });
  }
  void TearDown() override {
    // The lambda holds this, so it must not outlive the fixture; the same goes for the registry
    // pointer below.
    CreatureImages::set_image_lookup(nullptr);
    properties::set_property_manager_registry(nullptr);
  }
  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    test::set_common_property(group, name, value);
  }
  Quib::MemoryImage* file(const std::string& direction) {
    return files_["data/bugs/lady/move/" + direction].get();
  }

  // Every lookup in call order, as "group:path".
  Strings asked;

 private:
  properties::PropertyManagerRegistry registry_;
  std::map<std::string, std::unique_ptr<Quib::MemoryImage>> files_;
};

TEST_F(CreatureImagesTest, LoadsFiveFilesOnceAndMirrorsTheLeftFacingThree) {
  CreatureImages set("move");
  EXPECT_FALSE(set.has("ladybug"));
  const CreatureImages::Images first = set.images("ladybug", "lady");
  EXPECT_TRUE(set.has("ladybug"));
  const std::string base = "bugs:data/bugs/lady/move/";
  // Eight requests for five distinct files: the three right-facing sources are asked for a second
  // time when their mirrored directions are filled.
  EXPECT_EQ(asked, (Strings{base + "up", base + "right_up", base + "right", base + "right_down",
                            base + "down", base + "right_up", base + "right", base + "right_down"}));
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first[1], file("right"));
  EXPECT_EQ(first[2], file("up"));
  EXPECT_EQ(first[3], file("down"));
  EXPECT_EQ(first[5], file("right_up"));
  EXPECT_EQ(first[7], file("right_down"));
  const std::pair<int, const char*> mirrored[] = {{0, "right"}, {4, "right_up"}, {6, "right_down"}};
  for (const auto& [code, source] : mirrored) {
    ASSERT_NE(first[code], nullptr);
    // A mirrored picture is an object of its own, so it is compared by pixels, while the five
    // direct ones above are compared by pointer.
    EXPECT_EQ(pixels(first[code]), pixels(mirror_image(file(source)).get())) << code;
  }
  // The names of the mirrored directions are still computed and kept.
  EXPECT_EQ(set.file_name("ladybug", "other", 0), "data/bugs/lady/move/left");
  // The folder argument "other" has no effect here, because the names were fixed by the first
  // images call for "ladybug".
  EXPECT_EQ(set.file_name("ladybug", "other", 6), "data/bugs/lady/move/left_down");
  // With the log emptied, any new lookup by the second images call would show; the changed folder
  // must not cause a reload either.
  asked.clear();
  EXPECT_EQ(set.images("ladybug", "elsewhere"), first);
  EXPECT_TRUE(asked.empty());
}

TEST_F(CreatureImagesTest, MissingFilesGiveNullImages) {
  CreatureImages set("eat");
  const CreatureImages::Images images = set.images("snail", "snail");
  // The mirrored directions are null too, since mirroring a null source gives null. The creature
  // still counts as loaded afterwards.
  EXPECT_EQ(images, CreatureImages::Images(8, nullptr));
  EXPECT_TRUE(set.has("snail"));
}

TEST_F(CreatureImagesTest, FrameGridFollowsThePropertyTree) {
  set_property("root/bugs/ladybug/anims/move", "anim_cols", "4");
  CreatureImages set("move");
  const CreatureImages::Images images = set.images("ladybug", "lady");
  for (int code = 0; code < 8; ++code) {
    EXPECT_EQ(images[code]->numCols, 4) << code;
    // No anim_rows has been set yet, so this is the default of one row.
    EXPECT_EQ(images[code]->numRows, 1) << code;
  }
  set_property("root/bugs/ladybug/anims/move", "anim_rows", "2");
  // The property changes after loading and still reaches the pictures already handed out, both a
  // mirrored one (0) and one straight from a file (3).
  EXPECT_EQ(images[0]->numRows, 2);
  EXPECT_EQ(images[3]->numRows, 2);
}

TEST(MirrorImageTest, OddWidthStripFlipsAroundItsMiddleColumn) {
  // 9 x 2 pixels, 4 columns of frames: pixel value = row * 16 + column.
  std::vector<std::uint32_t> bits;
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 9; ++x) bits.push_back(0xFF000000u | (y * 16 + x));
  }
  Quib::MemoryImage source;
  source.SetBits(bits.data(), 9, 2);
  source.numCols = 4;
  source.numRows = 1;
  std::shared_ptr<Quib::MemoryImage> mirror = mirror_image(&source);
  ASSERT_NE(mirror, nullptr);
  // Drawn onto cleared pixels first: the blit keeps alpha and scales each
  // colour channel by 255 / 256, truncated.
  const std::vector<std::uint32_t> golden = {
      0xFF000007, 0xFF000006, 0xFF000005, 0xFF000004, 0xFF000003, 0xFF000002,
      0xFF000001, 0xFF000000, 0xFF000000, 0xFF000017, 0xFF000016, 0xFF000015,
      0xFF000014, 0xFF000013, 0xFF000012, 0xFF000011, 0xFF000010, 0xFF00000F};
  // The whole strip is flipped, not each frame: column x moves to 8 - x, so the top row reads 8
  // down to 0 before scaling. Then 8 * 255 / 256 truncates to 7 and 1 to 0, which is why the row
  // ends in two zeros.
  EXPECT_EQ(pixels(mirror.get()), golden);
  EXPECT_EQ(mirror->numCols, 4);
  EXPECT_EQ(mirror->numRows, 1);
  EXPECT_EQ(mirror_image(nullptr), nullptr);
}

TEST_F(CreatureImagesTest, AWorkerFillsTheSetsWhileTheMainThreadPolls) {
  std::vector<std::unique_ptr<CreatureImages>> sets;
  // All sets exist before the worker starts, so the vector does not change while the thread walks
  // it.
  for (const char* name : {"move", "stand", "eat"}) sets.push_back(std::make_unique<CreatureImages>(name));
  std::atomic<int> done{0};
  std::thread worker([&] {
    for (auto& set : sets) {
      set->images("ladybug", "lady");
      // Counted only after images has returned, so done is the number of sets already filled.
      done.fetch_add(1);
    }
  });
  int polled = 0;
  // Until the join the main thread reads only the counter; the lookup appends to asked without a
  // lock, so calling images here as well would race with the worker.
  while (done.load() < 3) {
    polled = done.load();
    std::this_thread::yield();
  }
  worker.join();
  // The counter may reach 3 between the loop test and the read in its body, so 3 is a valid last
  // value.
  EXPECT_LE(polled, 3);
  EXPECT_NE(sets[0]->images("ladybug", "lady")[0], nullptr);
  EXPECT_TRUE(sets[2]->has("ladybug"));
}

}  // namespace
}  // namespace orvan::velmora
