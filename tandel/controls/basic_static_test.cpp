/*
 * Checks the static controls by drawing them into a 40 x 30 image and sampling single pixels, and
 * by reading back sizes, pictures and widget flags. The StaticTest fixture builds a skin and a
 * resource manifest from the two strings below, writes a small PNG into the world's data folder
 * and points the data root there. The skin has one node for each way a picture lookup can end: a
 * file, a resource image or nothing.
 */
#include "tandel/controls/basic_static.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/widgets/widget_flags.h"
#include "framework/widgets/widget_manager.h"
#include "tandel/controls/basic_screen_test_support.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using test::pixel;

// "logo" names a file, "nothing" has only geometry, and "resourced" relies on the manifest below,
// whose image id equals that node's full key.
const char* const basic_static_skin_body =
    "  <panel>\n"
    "    <logo position=\"2,3\" dimensions=\"4,2\" path=\"logo.png\"/>\n"
    "    <nothing position=\"1,1\" dimensions=\"5,5\"/>\n"
    "    <resourced dimensions=\"4,2\"/>\n"
    "  </panel>\n";

const char* const basic_static_manifest =
    "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"panel\">\n"
    "    <Image id=\"texts/panel/resourced\" path=\"%folder%/data/logo.png\"/>\n"
    "  </Resources>\n</ResourceManifest>\n";

std::unique_ptr<Quib::MemoryImage> solid(int w, int h, uint32_t value) {
  auto image = std::make_unique<Quib::MemoryImage>();
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, value);
  image->SetBits(pixels.data(), w, h, true);
  return image;
}

// Draws the control as the widget tree would, in a 40 x 30 image.
std::unique_ptr<Quib::MemoryImage> draw_in_tree(Control& control) {
  // The control owns its widget and this manager lives only for the call, so the widget is taken
  // out again before the manager goes. The same control can then be drawn repeatedly.
  Quib::WidgetManager manager(nullptr);
  manager.AddWidget(control.widget());
  auto image = test::draw_all(manager, 40, 30);
  manager.RemoveWidget(control.widget());
  return image;
}

class StaticTest : public testing::Test {
 protected:
  StaticTest() {
    // The data root has to be set before a test makes a StaticImage with a picture file, and the
    // folder has to exist before the PNG is written.
    set_data_root(world_.folder() / "data");
    std::filesystem::create_directories(world_.folder() / "data");
    // Four columns by two rows. The strong colours of the top row tell which source column landed
    // on a sampled pixel.
    std::vector<uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                    0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    EXPECT_TRUE(Quib::WritePngFile(world_.folder() / "data/logo.png", pixels.data(), 4, 2));
  }
  // The data root is not part of the fixture and would otherwise keep pointing into this test's
  // folder.
  ~StaticTest() override { set_data_root("data/"); }

  // The order of these members matters: the resource manager takes the app's address and the
  // skinned world takes the manager's, so each is built after what it uses and destroyed before
  // it.
  Quib::QuibAppBase app_;
  ResourceManager resources_{&app_};
  test::SkinnedWorld world_{basic_static_skin_body, "", "", &resources_, basic_static_manifest};
};

TEST_F(StaticTest, AFillRectDrawsItsWholeRectangleBeyondTheControl) {
  StaticFillRect fill("");
  fill.set_position({5, 5});
  fill.set_color({0, 255, 0, 255});
  fill.set_rect({10, 10, 50, 20});
  EXPECT_EQ(fill.dimensions(), Dimensions2<int>(50, 20));
  EXPECT_EQ(fill.position(), Point2<int>(5, 5));
  EXPECT_EQ(fill.fill_size(), Dimensions2<int>(50, 20));
  auto image = draw_in_tree(fill);
  EXPECT_EQ(pixel(*image, 14, 14), 0u);  // inside the control, before the rectangle
  EXPECT_TRUE(test::near_color(pixel(*image, 15, 15), 0xFF00FF00u));  // the rectangle's corner
  // Position (5, 5) plus the rectangle's offset (10, 10) makes (15, 15) the first filled pixel.
  // The control covers rows 5 to 24 and the fill rows 15 to 34, so row 29 below is reached only
  // because the control does not clip.
  EXPECT_TRUE(
      test::near_color(pixel(*image, 39, 29), 0xFF00FF00u));  // outside the control's own area
  EXPECT_FALSE(fill.accepts_event(SelectPressEvent(Input())));
}

TEST_F(StaticTest, ASkinnedImageShowsItsPictureInTheSkinsSize) {
  Control parent;
  StaticImage logo(parent, "texts/panel/logo");
  EXPECT_EQ(logo.image_key(), "texts/panel/logo");
  EXPECT_EQ(logo.position(), Point2<int>(2, 3));
  EXPECT_EQ(logo.image_size(), Dimensions2<int>(4, 2));
  auto image = draw_in_tree(logo);
  EXPECT_TRUE(test::near_color(pixel(*image, 2, 3), 0xFFFF0000u));
  // At (2, 3) with size 4 x 2 the picture covers columns 2 to 5 and rows 3 to 4, so this is its
  // last pixel.
  EXPECT_TRUE(test::near_color(pixel(*image, 5, 4), 0xFF000004u));

  // Cut to the control at scale 1, stretched to size times scale otherwise.
  logo.set_dimensions({2, 1});
  image = draw_in_tree(logo);
  EXPECT_TRUE(test::near_color(pixel(*image, 3, 3), 0xFF00FF00u));
  EXPECT_EQ(pixel(*image, 4, 3), 0u);
  logo.set_dimensions({4, 2});
  logo.set_scale(2.0f);
  EXPECT_FLOAT_EQ(logo.scale(), 2.0f);
  image = draw_in_tree(logo);  // 8 x 4, of which the widget shows 4 x 2
  // At scale 2 each source pixel covers 2 x 2. Offset (3, 1) therefore falls on source pixel (1,
  // 0), the green one, and offset (0, 0) stays red.
  EXPECT_TRUE(test::near_color(pixel(*image, 2 + 3, 3 + 1), 0xFF00FF00u));
  EXPECT_TRUE(test::near_color(pixel(*image, 2, 3), 0xFFFF0000u));
  // Offset 4 is inside the stretched picture, which is 8 wide, but outside the control, which is 4
  // wide.
  EXPECT_EQ(pixel(*image, 2 + 4, 3), 0u);
}

TEST_F(StaticTest, WithoutAPictureFileTheKeyNamesAResourceImage) {
  StaticImage before("texts/panel/resourced");
  EXPECT_EQ(before.image(), nullptr);  // nothing is loaded on demand
  ASSERT_TRUE(Skin::instance()->load_resources("panel"));
  StaticImage after("texts/panel/resourced");
  EXPECT_EQ(after.image(), Skin::instance()->find_image("texts/panel/resourced"));
  EXPECT_EQ(after.image_size(), Dimensions2<int>(4, 2));
  // A control does not notice resources loaded later; reload looks its key up again.
  before.reload();
  EXPECT_EQ(before.image(), after.image());
}

TEST_F(StaticTest, AnImageWithoutPictureDrawsNothingAndKeepsItsSize) {
  StaticImage nothing("texts/panel/nothing");
  EXPECT_EQ(nothing.image(), nullptr);
  EXPECT_EQ(nothing.image_size(), Dimensions2<int>(0, 0));
  EXPECT_EQ(nothing.dimensions(), Dimensions2<int>(5, 5));
  auto image = draw_in_tree(nothing);
  EXPECT_EQ(pixel(*image, 2, 2), 0u);

  auto red = solid(3, 7, 0xFFFF0000);
  // The picture is borrowed, so red has to live until the control lets go of it.
  nothing.set_image(red.get());
  EXPECT_EQ(nothing.dimensions(), Dimensions2<int>(3, 7));
  nothing.set_image(nullptr);
  EXPECT_EQ(nothing.dimensions(), Dimensions2<int>(3, 7));
  EXPECT_EQ(nothing.image_size(), Dimensions2<int>(0, 0));

  // A new key reloads; the same key does nothing.
  nothing.set_image(red.get());
  nothing.set_image_key("texts/panel/nothing");
  EXPECT_EQ(nothing.image(), red.get());
  nothing.set_image_key("texts/panel/logo");
  // reload swaps only the picture: the control keeps 3 x 7 while image_size reports the new 4 x 2.
  EXPECT_EQ(nothing.image_size(), Dimensions2<int>(4, 2));
}

TEST_F(StaticTest, MouseTransparencyRemovesOnlyTheMouseFlag) {
  StaticFillRect fill("");
  set_mouse_transparent(fill, true);
  EXPECT_EQ(fill.widget()->widgetFlagsMod.addFlags, 0);
  EXPECT_EQ(fill.widget()->widgetFlagsMod.removeFlags, Quib::WidgetFlag::Mouse);
  // Switching off writes the opposite pair of masks rather than two empty ones, so both are
  // checked again.
  set_mouse_transparent(fill, false);
  EXPECT_EQ(fill.widget()->widgetFlagsMod.addFlags, Quib::WidgetFlag::Mouse);
  EXPECT_EQ(fill.widget()->widgetFlagsMod.removeFlags, 0);
}

}  // namespace
}  // namespace orvan::tandel
