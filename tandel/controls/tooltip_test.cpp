/*
 * Checks tooltips by drawing them into memory images and by reading back their positions and
 * sizes. The fixture writes two generated frame images to disk and loads them through the resource
 * manifest, so skin lookup, cutting and drawing are exercised together. One frame has a flat
 * colour in each cell, to show which piece covers a pixel; the other varies from pixel to pixel,
 * to show mirroring. Further tests cover text lookup, wrapping, margins and clicks.
 */
#include "tandel/controls/tooltip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "tandel/controls/events.h"
#include "tandel/controls/input.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::tandel {
namespace {

// The entries differ in what they leave out: one has borders only, one has a single padding, one
// has four different values on each, and the last has nothing at all.
const char* const tooltip_skin_body =
    "  <tip><border left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/></tip>\n"
    "  <left4><border left=\"3\" top=\"5\" right=\"7\" bottom=\"9\"/><padding "
    "left=\"4\"/></left4>\n"
    "  <lopsided><border left=\"4\" top=\"6\" right=\"8\" bottom=\"2\"/>"
    "<padding left=\"1\" top=\"2\" right=\"3\" bottom=\"5\"/></lopsided>\n"
    "  <bare/>\n";

const char* const tooltip_text_body =
    "  <tip><text>From the skin</text></tip>\n"
    "  <hints><sell>Sell it</sell></hints>\n";

// An image's id equals the path of the tooltip that uses it. The paths left4 and bare have no
// image, which the tests of a missing frame and a missing font rely on.
const char* const tooltip_manifest =
    "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"tips\">\n"
    "    <Image id=\"texts/tip\" path=\"%folder%/data/frame.png\"/>\n"
    "    <Image id=\"texts/lopsided\" path=\"%folder%/data/lopsided.png\"/>\n"
    "    <Font id=\"texts/tip/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
    "  </Resources>\n</ResourceManifest>\n";

// The 30 x 30 frame: each of the nine 10 x 10 cells one colour.
uint32_t cell_colour(int column, int row) {
  // The cells get multipliers 1 to 9. The largest channel value is 9 * 0x1A = 0xEA, so no channel
  // carries into the next and the nine colours stay distinct.
  return 0xFF000000u | static_cast<uint32_t>(row * 3 + column + 1) * 0x1A1A1Au;
}

// An opaque pixel drawn over a clear one keeps 255/256 of each channel.
uint32_t drawn_over_clear(uint32_t c) {
  uint32_t out = 0xFF000000u;
  // Each colour channel is scaled separately and rounded down: 0x1A, which is 26, becomes 26 * 255
  // / 256 = 25. Alpha stays full.
  for (int shift = 0; shift < 24; shift += 8) out |= ((c >> shift & 0xFF) * 255 >> 8) << shift;
  return out;
}

class TooltipFrameTest : public testing::Test {
 protected:
  TooltipFrameTest() {
    // The default wrap width is a third of this.
    app_.width = 800;
    std::filesystem::create_directories(world_.folder() / "data");
    std::vector<uint32_t> frame(900), lopsided(20 * 16);
    // Pixel i lies in column i % 30 and row i / 30, so dividing each by 10 gives its cell.
    for (int i = 0; i < 900; ++i) frame[i] = cell_colour(i % 30 / 10, i / 300);
    // Every pixel different, so that a mirrored piece shows.
    for (size_t i = 0; i < lopsided.size(); ++i)
      lopsided[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    EXPECT_TRUE(Quib::WritePngFile(world_.folder() / "data/frame.png", frame.data(), 30, 30));
    EXPECT_TRUE(Quib::WritePngFile(world_.folder() / "data/lopsided.png", lopsided.data(), 20, 16));
    // The manifest names the two files, so they are written before it is loaded.
    EXPECT_TRUE(Skin::instance()->load_resources("tips"));
  }

  // The canvas is exactly as large as the tooltip, so a pixel's index follows from the tooltip's
  // width.
  static std::unique_ptr<Quib::MemoryImage> draw(Tooltip& tip) {
    auto canvas = std::make_unique<Quib::MemoryImage>();
    const auto d = tip.dimensions();
    canvas->Create(d.width(), d.height());
    Quib::Graphics g(canvas.get());
    tip.draw(g);
    return canvas;
  }

  // The order of these members matters: the resource manager takes the application's address and
  // the world takes the manager's, and members are built from top to bottom.
  Quib::QuibAppBase app_;
  ResourceManager resources_{&app_};
  test::SkinnedWorld world_{tooltip_skin_body, "", tooltip_text_body, &resources_, tooltip_manifest};
};

TEST_F(TooltipFrameTest, NinePiecesDrawCornersAtTheirSizeAndStretchEdgesAndCentre) {
  Tooltip tip("texts/tip");
  tip.set_dimensions({100, 50});
  auto canvas = draw(tip);
  // Columns 0-9, 10-89 and 90-99 show the frame's columns; rows 0-9, 10-39
  // and 40-49 its rows.
  const auto band = [](int v, int size) { return v < 10 ? 0 : v >= size - 10 ? 2 : 1; };
  // Counts each wrong pixel but reports only the first three, so that a broken frame does not
  // flood the output.
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      if (canvas->GetBits()[y * 100 + x] !=
              drawn_over_clear(cell_colour(band(x, 100), band(y, 50))) &&
          ++wrong < 4)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " "
                      << canvas->GetBits()[y * 100 + x];
  EXPECT_EQ(wrong, 0);
}

TEST_F(TooltipFrameTest, PaddingDefaultsToTheBorderSideBySide) {
  Tooltip tip("texts/tip");
  EXPECT_EQ(tip.padding_left(), 10);
  EXPECT_EQ(tip.padding_bottom(), 10);
  auto content = std::make_shared<Control>();
  content->set_dimensions({30, 20});
  tip.set_content(content);
  EXPECT_EQ(content->position(), math::Point2<int>(10, 10));
  // The content's 30 x 20 plus 10 on each side.
  EXPECT_EQ(tip.dimensions(), math::Dimensions2<int>(50, 40));

  Tooltip left4("texts/left4");
  EXPECT_EQ(left4.padding_left(), 4);
  EXPECT_EQ(left4.padding_top(), 5);
  EXPECT_EQ(left4.padding_right(), 7);
  EXPECT_EQ(left4.padding_bottom(), 9);
  // Without content only the paddings count: 4 + 7 wide and 5 + 9 high.
  EXPECT_EQ(left4.preferred_size(), math::Dimensions2<int>(11, 14));
}

TEST_F(TooltipFrameTest, FlippingTwiceGivesBackTheFrame) {
  Tooltip tip("texts/lopsided");
  // With no content a flip does not lay out again, so the size stays 60 x 40 and the canvases can
  // be compared pixel by pixel.
  tip.set_dimensions({60, 40});
  const auto before = draw(tip);
  tip.flip_horizontally();
  EXPECT_TRUE(tip.is_flipped_horizontally());
  // The borders 4 and 8 change places, as do the paddings 1 and 3.
  EXPECT_EQ(tip.border_left(), 8);
  EXPECT_EQ(tip.padding_right(), 1);
  const auto flipped = draw(tip);
  // Its top-left corner (now 8 x 6) is the first top-right corner mirrored.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(flipped->GetBits()[y * 60 + x], before->GetBits()[y * 60 + 59 - x])
          << x << "," << y;
  // Two vertical flips cancel out while the horizontal one is still in force, so each axis has to
  // keep its own state.
  tip.flip_vertically();
  tip.flip_vertically();
  tip.flip_horizontally();
  EXPECT_FALSE(tip.is_flipped_horizontally());
  EXPECT_FALSE(tip.is_flipped_vertically());
  EXPECT_EQ(tip.border_left(), 4);
  EXPECT_EQ(tip.padding_bottom(), 5);
  const auto after = draw(tip);
  // The whole canvas is compared, so all the pieces must have come back unmirrored.
  EXPECT_TRUE(std::equal(before->GetBits(), before->GetBits() + 60 * 40, after->GetBits()));

  // Without a frame image the values swap but the flag and layout stay.
  Tooltip bare("texts/left4");
  bare.flip_horizontally();
  // The left and right borders were 3 and 7; the left padding of 4 is now on the right.
  EXPECT_EQ(bare.border_left(), 7);
  EXPECT_EQ(bare.padding_right(), 4);
  EXPECT_FALSE(bare.is_flipped_horizontally());
}

TEST_F(TooltipFrameTest, TailPlacementFollowsTheFlips) {
  Tooltip tip("texts/lopsided");
  tip.set_dimensions({60, 40});
  // Each case differs from the one before by a single flip, and the loop flips only an axis that
  // is not yet as wanted. The expected points are (45, 160), (95, 160), (95, 200) and (45, 200).
  struct Case {
    bool horizontal, vertical;
    math::Point2<int> at;
  } cases[] = {{false, false, {100 + 5 - 60, 200 - 40}},
               {true, false, {100 - 5, 200 - 40}},
               {true, true, {100 - 5, 200}},
               {false, true, {100 + 5 - 60, 200}}};
  for (const Case& c : cases) {
    if (tip.is_flipped_horizontally() != c.horizontal) tip.flip_horizontally();
    if (tip.is_flipped_vertically() != c.vertical) tip.flip_vertically();
    tip.place_tail_at({100, 200}, 5);
    EXPECT_EQ(tip.position(), c.at) << c.horizontal << c.vertical;
  }
}

TEST_F(TooltipFrameTest, TextTooltipTextsWrapAndFallBack) {
  // An empty text comes from the skin; a key of the texts is looked up; any
  // other text stays as it is.
  EXPECT_EQ(TextTooltip("texts/tip", L"").text(), L"From the skin");
  EXPECT_EQ(TextTooltip("texts/tip", L"texts/hints/sell").text(), L"Sell it");
  EXPECT_EQ(TextTooltip("texts/tip", L"not a key").text(), L"not a key");

  // A third of the 800-pixel window.
  std::wstring words;
  // Sixty words are far too long for one line at the wrap width, so the text has to break.
  for (int i = 0; i < 60; ++i) words += L"word ";
  auto tip = make_text_tooltip("texts/tip", words);
  const auto text = tip->content();
  ASSERT_NE(text, nullptr);
  // 800 / 3 rounded down. The lower bound below makes sure that balancing the lines does not
  // shrink the text far below that width.
  EXPECT_LE(text->dimensions().width(), 266);
  EXPECT_GT(text->dimensions().width(), 200);
  EXPECT_GT(text->dimensions().height(), 100);
  EXPECT_EQ(text->position(), math::Point2<int>(10, 10));
  EXPECT_EQ(tip->dimensions().width(), text->dimensions().width() + 20);
  tip->set_margins(1, 2, 3, 4);
  // The margins 1 and 2 come on top of the paddings of 10.
  EXPECT_EQ(text->position(), math::Point2<int>(11, 12));
  // Paddings of 10 + 10 and margins of 2 + 4 make 26.
  EXPECT_EQ(tip->dimensions().height(), text->dimensions().height() + 26);

  // No font in the skin: a system font stands in and the text still lays out.
  TextTooltip bare("texts/bare", L"some words");
  EXPECT_GT(bare.content()->dimensions().width(), 0);
}

TEST_F(TooltipFrameTest, AClickIsTakenOnlyWithACallbackAndInside) {
  TextTooltip tip("texts/tip", L"click me");
  tip.set_position({50, 50});
  Input input;
  // Five pixels inside the tooltip's top left corner, so only the missing callback can make the
  // first press fail.
  input.set_position({55, 55});
  const SelectPressEvent press(input);
  EXPECT_TRUE(tip.accepts_event(press));
  EXPECT_FALSE(tip.accepts_event(SelectReleaseEvent(input)));
  EXPECT_FALSE(tip.on_event(press));
  int clicks = 0;
  tip.set_on_click([&] { ++clicks; });
  EXPECT_TRUE(tip.on_event(press));
  // Left of and above the tooltip: the callback is set now, so the position alone decides.
  input.set_position({10, 10});
  EXPECT_FALSE(tip.on_event(SelectPressEvent(input)));
  // The press outside was not only declined but also did not run the callback.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace orvan::tandel
