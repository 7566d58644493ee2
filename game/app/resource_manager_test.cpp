/*
 * Checks the number format, the cache's rules and the alpha drawing. The cache and drawing tests
 * share a fixture that works in a temporary folder and empties the manager's slot before and after
 * each test, so no test sees another's images. The drawing test relies on the red channel of
 * columns.png being ten times the column number, which lets a target pixel tell which column
 * landed there.
 */
#include "game/app/resource_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

TEST(FormatThousands, GroupsOfThreeWithTheSeparatorsFirstCharacter) {
  struct Case {
    int value;
    const wchar_t* separator;
    const wchar_t* expected;
  };
  // The plain results cover a negative value, values below 1000 and an empty separator; " ." shows
  // that only the first character is used.
  for (const Case& c :
       {Case{1234567, L",", L"1,234,567"}, Case{999, L",", L"999"}, Case{-1234, L",", L"-1234"},
        Case{2000000000, L",", L"2,000,000,000"}, Case{1000, L"", L"1000"},
        Case{123456, L" .", L"123 456"}, Case{0, L",", L"0"}, Case{1000, L"'", L"1'000"}})
    EXPECT_EQ(format_thousands(c.value, c.separator), c.expected) << c.value;
}

// A process application for the image loader, in a folder of test images.
class ResourceCacheTest : public testing::Test {
 protected:
  ResourceCacheTest() {
    // Copied before the folder changes, so that a relative TESTDATA_DIR still resolves.
    fs::copy_file(std::string(TESTDATA_DIR) + "/columns.png", folder_ / "columns.png");
    previous_ = fs::current_path();
    fs::current_path(folder_.Path());
    ResourceManager::set_instance(nullptr);
  }
  ~ResourceCacheTest() override {
    // This body runs before the members are destroyed, so the cached images go while app_ still
    // exists, and the process has left the temporary folder before folder_ ends.
    ResourceManager::set_instance(nullptr);
    fs::current_path(previous_);
  }
  // Members are built in this order and destroyed in reverse, so windows_ is there before the
  // application and outlasts it.
  platform::headless::ScopedHeadlessWindows windows_;
  Quib::QuibAppBase app_;
  platform::test_support::TempFolder folder_{"images"};
  fs::path previous_;
};

TEST_F(ResourceCacheTest, OneImagePerGroupAndPathUntilTheGroupIsRemoved) {
  ResourceManager& cache = ResourceManager::instance();
  Quib::MemoryImage* first = cache.get_image("screen", "columns.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 20);
  EXPECT_EQ(cache.get_image("screen", "columns.png"), first);
  Quib::MemoryImage* other_group = cache.get_image("other", "columns.png");
  EXPECT_NE(other_group, first);
  EXPECT_EQ(cache.image_count(), 2u);
  cache.remove_group("screen");
  cache.remove_group("never there");
  EXPECT_EQ(cache.image_count(), 1u);
  // Compared with null only: first is dangling since the removal, and the new image could even get
  // the same address.
  EXPECT_NE(cache.get_image("screen", "columns.png"), nullptr);
  EXPECT_EQ(cache.image_count(), 2u);
  cache.clear();
  EXPECT_EQ(cache.image_count(), 0u);
}

TEST_F(ResourceCacheTest, AMissingImageIsLookedForAgainAtEveryRequest) {
  ResourceManager& cache = ResourceManager::instance();
  EXPECT_EQ(cache.get_image("g", ""), nullptr);
  EXPECT_EQ(cache.get_image("g", "later.png"), nullptr);
  fs::copy_file("columns.png", "later.png");
  EXPECT_NE(cache.get_image("g", "later.png"), nullptr);
}

TEST_F(ResourceCacheTest, TransparencyOutsideAndBelowFullAlpha) {
  Quib::MemoryImage* image = ResourceManager::instance().get_image("g", "columns.png");
  ASSERT_NE(image, nullptr);
  struct Case {
    int x, y;
    bool transparent;
  };
  // Column 20 is the first past the width. The opaque pixel at (19, 1) proves that row 1 exists,
  // so (0, 1) counts as transparent for its alpha, not its place.
  for (const Case& c : {Case{-1, 0, true}, Case{0, -1, true}, Case{20, 0, true}, Case{0, 2, true},
                        Case{0, 1, true}, Case{0, 0, false}, Case{19, 1, false}})
    EXPECT_EQ(is_transparent_at(image, {c.x, c.y}), c.transparent) << c.x << "," << c.y;
}

// The red channel of a pixel of the image.
int red_at(Quib::MemoryImage& image, int x, int y) {
  return static_cast<int>(image.GetBits()[y * image.GetWidth() + x] >> 16 & 0xFF);
}

TEST_F(ResourceCacheTest, AlphaDrawingCutsAtTheLeftEdgeAndTheLimits) {
  Quib::MemoryImage* image = ResourceManager::instance().get_image("g", "columns.png");
  ASSERT_NE(image, nullptr);
  Quib::MemoryImage target;
  target.Create(40, 4);
  Quib::Graphics g(&target);
  const auto black = [&] {
    g.SetColor(Quib::Color(0, 0, 0, 255));
    g.FillRect(0, 0, 40, 4);
  };
  black();
  // Half alpha at x = -10: the first 10 columns are cut, column 10 lands at 0.
  draw_image_alpha(g, image, -10.0f, 0.0f, 0.5f, 40, 4);
  // Column 10 has red 100, and half of it over black is 50; the tolerance leaves room for rounding
  // in the blend.
  EXPECT_NEAR(red_at(target, 0, 0), 50, 2);
  EXPECT_NEAR(red_at(target, 1, 0), 55, 2);
  EXPECT_EQ(red_at(target, 10, 0), 0);  // the image ends after 10 columns

  black();
  // The right limit cuts the width; alpha 0 draws nothing.
  draw_image_alpha(g, image, 0.0f, 0.0f, 0.5f, 5, 4);
  draw_image_alpha(g, image, 20.0f, 0.0f, 0.0f, 40, 4);
  EXPECT_NEAR(red_at(target, 4, 0), 20, 2);
  EXPECT_EQ(red_at(target, 5, 0), 0);
  EXPECT_EQ(red_at(target, 25, 0), 0);

  // Alpha 1 draws opaque, whatever the limits.
  black();
  // 0.4 rounds to 0, so column 12 stays at 12 with its full red of 120, though the right limit is
  // 5.
  draw_image_alpha(g, image, 0.4f, 0.0f, 1.0f, 5, 4);
  EXPECT_NEAR(red_at(target, 12, 0), 120, 1);
}

}  // namespace
}  // namespace orvan::velmora
