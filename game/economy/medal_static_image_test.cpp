/*
 * Checks the medal control by painting it into a small image and reading pixels back. The fixture
 * holds a 4x4 control with two solid pictures, one per state, so a single pixel tells which was
 * drawn last. Its hit mask has transparent holes, and the tests move the pointer over them, first
 * by calling the control's handlers directly and then through a widget manager that turns absolute
 * positions into those calls.
 */
#include "game/economy/medal_static_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"

namespace orvan::velmora {
namespace {

constexpr std::uint32_t medal_colour = 0xFF204080;
constexpr std::uint32_t hover_colour = 0xFFF0C010;

std::unique_ptr<Quib::MemoryImage> image(int w, int h, const std::vector<std::uint32_t>& pixels) {
  auto out = std::make_unique<Quib::MemoryImage>();
  // SetBits is given a mutable copy, so the caller's pixels stay const.
  std::vector<std::uint32_t> bits = pixels;
  out->SetBits(bits.data(), w, h, true);
  return out;
}

std::unique_ptr<Quib::MemoryImage> solid(int w, int h, std::uint32_t colour) {
  return image(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, colour));
}

// Drawing blends through premultiplied channels: a channel may come out one
// or two steps off.
bool near(std::uint32_t a, std::uint32_t b) {
  // Alpha is compared like the colours: 0x80 against 0x7E passes, against 0x7D it does not.
  for (int shift = 0; shift < 32; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (x - y > 2 || y - x > 2) return false;
  }
  return true;
}

// The control drawn alone into an image of its size.
std::uint32_t drawn_at(MedalStaticImage& control, int x, int y) {
  Quib::MemoryImage target;
  target.Create(4, 4);
  target.Clear();
  Quib::Graphics g(&target);
  control.draw(g);
  // Pixels lie row by row, four to a row, so x and y must stay within 0 to 3.
  return target.GetBits()[y * 4 + x];
}

class MedalStaticImageTest : public testing::Test {
 protected:
  MedalStaticImageTest() {
    // Away from the origin, so that mixing up relative and absolute coordinates would fail the
    // tests.
    control.set_position({30, 40});
    control.set_image(picture.get());
    // The medal's shape: the left column of the picture is outside it.
    auto mask = image(4, 4, {0, 0xFF000000, 0xFF000000, 0x01000000,  //
                             0, 0xFF000000, 0xFF000000, 0xFF000000,  //
                             0, 0x00FFFFFF, 0xFF000000, 0xFF000000,  //
                             0, 0xFF000000, 0xFF000000, 0xFF000000});
    // The mask image is freed when the constructor ends; the control must not need it afterwards.
    control.set_hit_mask(mask.get());
  }

  // Both pictures are declared before the control and so outlive it, as it is handed raw pointers.
  std::unique_ptr<Quib::MemoryImage> picture = solid(4, 4, medal_colour);
  std::unique_ptr<Quib::MemoryImage> hover = solid(4, 4, hover_colour);
  MedalStaticImage control;
};

TEST_F(MedalStaticImageTest, TheHighlightShowsOnlyOverTheMedalsShape) {
  control.set_hover_image(hover.get());
  EXPECT_EQ(control.hover_image(), hover.get());
  EXPECT_EQ(control.dimensions(), math::Dimensions2<int>(4, 4));
  struct Case {
    int x, y;
    bool hovered;
  };
  // (3, 0) has alpha 1 and counts as inside; (1, 2) is white with alpha 0 and counts as outside.
  // The cases share one control, so each starts from the state the last one left.
  const Case cases[] = {{1, 1, true},  {0, 1, false}, {3, 0, true}, {1, 2, false},
                        {2, 2, true},  {4, 1, false}, {-1, 1, false}, {3, 3, true}};
  for (const Case& c : cases) {
    control.on_mouse_move(c.x, c.y);
    EXPECT_EQ(control.is_hovered(), c.hovered) << c.x << "," << c.y;
    // The highlight covers the whole picture, the mask's holes included.
    EXPECT_TRUE(near(drawn_at(control, 0, 0), c.hovered ? hover_colour : medal_colour));
    EXPECT_TRUE(near(drawn_at(control, 3, 3), c.hovered ? hover_colour : medal_colour));
  }
}

TEST_F(MedalStaticImageTest, LeavingSwitchesTheHighlightOff) {
  control.set_hover_image(hover.get());
  control.on_mouse_move(2, 2);
  ASSERT_TRUE(control.is_hovered());
  control.on_mouse_leave();
  EXPECT_FALSE(control.is_hovered());
  EXPECT_TRUE(near(drawn_at(control, 2, 2), medal_colour));
}

TEST_F(MedalStaticImageTest, WithoutAHoverImageNothingIsDrawnOver) {
  control.on_mouse_move(2, 2);
  // The flag follows the pointer even with no picture to show.
  EXPECT_TRUE(control.is_hovered());
  EXPECT_TRUE(near(drawn_at(control, 2, 2), medal_colour));
  control.set_hover_image(nullptr);
  EXPECT_TRUE(near(drawn_at(control, 2, 2), medal_colour));
}

TEST_F(MedalStaticImageTest, ThePointerMovingThroughTheWidgetTreeDrivesTheHighlight) {
  control.set_hover_image(hover.get());
  Quib::WidgetManager manager(nullptr);
  manager.AddWidget(control.widget());
  // Less the control's position, (32, 42) is pixel (2, 2), which is opaque in the mask.
  manager.MouseMove(32, 42);
  EXPECT_TRUE(control.is_hovered());
  manager.MouseMove(30, 42);  // the mask's transparent column
  EXPECT_FALSE(control.is_hovered());
  manager.MouseMove(31, 41);
  EXPECT_TRUE(control.is_hovered());
  manager.MouseMove(60, 60);  // off the control: it is left
  EXPECT_FALSE(control.is_hovered());
  // The control belongs to the fixture and outlives the local manager, so it leaves the tree
  // first.
  manager.RemoveWidget(control.widget());
}

TEST(MedalStaticImageFresh, StartsWithoutPicturesOrHighlight) {
  MedalStaticImage control;
  EXPECT_EQ(control.image(), nullptr);
  EXPECT_EQ(control.hover_image(), nullptr);
  EXPECT_FALSE(control.is_hovered());
  EXPECT_TRUE(control.image_key().empty());
}

}  // namespace
}  // namespace orvan::velmora
