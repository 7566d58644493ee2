/*
 * Checks the button's rendering, its choice of image per state and the error for a missing font.
 * The fixture supplies a test font and a parent control, so its cases set fonts and colours by
 * hand; the last case builds a skinned world instead, to reach a constructor that reads the skin.
 * Pixels are compared with a golden image, with the plain background or with a second canvas.
 */
#include "tandel/widgets/string_push_button.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "tandel/skin/skinned_test_support.h"
#include "tandel/spots/spot_test_support.h"
#include "tandel/widgets/button_test_support.h"

namespace orvan::tandel {
namespace {

using test::EventAt;

constexpr uint32_t kPushBackground = 0xFF203040u;

// The four state images, normal, active, pressed and disabled, one under the
// other with a row of background between them.
std::unique_ptr<Quib::MemoryImage> state_strip(const StringPushButton& button) {
  const int w = button.dimensions().width();
  const int h = button.dimensions().height();
  // Each image takes h + 1 rows. For a height of 8 the images start at rows 0, 9, 18 and 27 of a
  // canvas 36 rows high.
  auto canvas = spot_test::make_canvas(w, 4 * (h + 1), kPushBackground);
  Quib::Graphics g(canvas.get());
  for (int look = 0; look < 4; ++look)
    if (Quib::MemoryImage* image = button.image(look)) g.DrawImage(image, 0, look * (h + 1));
  return canvas;
}

class StringPushButtonTest : public testing::Test {
 protected:
  StringPushButtonTest() { root_.set_dimensions({200, 200}); }
  void style(StringPushButton& button) {
    button.set_normal_color({255, 255, 255, 255});
    button.set_active_color({255, 200, 0, 255});
    button.set_disabled_color({128, 128, 128, 255});
    button.set_pressed_scale(0.5f);
    // Set last on purpose or not, this is the call that renders: on a button without a normal font
    // the setters above only store their values.
    button.set_normal_font(font_.get());
  }
  std::vector<std::string> transcript_;
  test::TranscriptSounds sounds_{transcript_};
  // Must stay above font_, which is made from it: members are constructed in order of declaration
  // and destroyed in reverse.
  spot_test::FontApp app_;
  std::unique_ptr<Quib::ImageFont> font_ = spot_test::make_test_font(app_, "string_push_button");
  Control root_;
};

TEST_F(StringPushButtonTest, StateImagesMatchTheirGolden) {
  StringPushButton button(root_);
  button.set_label(L"Hello");
  style(button);
  // The label's width in the test font, the font's height.
  EXPECT_EQ(button.dimensions(), math::Dimensions2<int>(17, 8));
  Quib::drawtest::ExpectMatchesGolden(*state_strip(button), "string_push_button_states.png");
}

TEST_F(StringPushButtonTest, WithoutANormalFontNothingIsDrawn) {
  StringPushButton button(root_);
  button.set_label(L"Hello");
  // An active font alone is not enough, because render_() takes the size from the normal font and
  // returns without it.
  button.set_active_font(font_.get());
  EXPECT_EQ(button.current_image(), nullptr);
  auto canvas = spot_test::make_canvas(20, 10, kPushBackground);
  Quib::Graphics g(canvas.get());
  button.draw(g);
  EXPECT_TRUE(Quib::drawtest::ChangedPixels(*canvas, kPushBackground).empty());
}

TEST_F(StringPushButtonTest, StatesPickTheirImagesAndDisabledWins) {
  StringPushButton button(root_);
  button.set_label(L"Hello");
  style(button);
  button.set_position({10, 10});
  const math::Point2<int> inside{12, 12}, outside{100, 100};
  EXPECT_EQ(button.current_image(), button.image(0));
  button.on_event(*EventAt<PositionEvent>(inside));
  EXPECT_EQ(button.current_image(), button.image(1));
  button.on_event(*EventAt<SelectPressEvent>(inside));
  EXPECT_EQ(button.current_image(), button.image(2));
  // The button is still selected here, yet leaving it shows the normal image.
  button.on_event(*EventAt<PositionEvent>(outside));
  EXPECT_EQ(button.current_image(), button.image(0));
  // Released outside, so on_deselected() finds no hover and stays with the normal image.
  button.on_event(*EventAt<SelectReleaseEvent>(outside));
  EXPECT_EQ(button.current_image(), button.image(0));
  // The current image is still the normal one; only draw() switches to the disabled one, so the
  // test compares drawn pixels and not current_image().
  button.disable();
  auto canvas = spot_test::make_canvas(17, 8, kPushBackground);
  Quib::Graphics g(canvas.get());
  button.draw(g);
  auto disabled = spot_test::make_canvas(17, 8, kPushBackground);
  Quib::Graphics gd(disabled.get());
  gd.DrawImage(button.image(3), 0, 0);
  EXPECT_EQ(std::vector<uint32_t>(canvas->GetBits(), canvas->GetBits() + 17 * 8),
            std::vector<uint32_t>(disabled->GetBits(), disabled->GetBits() + 17 * 8));
}

TEST(StringPushButtonSkinTest, AStyleWithoutItsFontRaises) {
  // The style node exists but has no font, so the required lookup in read_style_() is what raises.
  test::SkinnedWorld world("  <b position=\"3,4\" dimensions=\"1,1\" label=\"Hi\"/>\n  <style/>\n");
  Control root;
  std::string message;
  try {
    StringPushButton button(root, "texts/b", "texts/style");
  } catch (const std::exception& e) {
    message = e.what();
  }
  // If nothing is thrown, message stays empty and this check fails too.
  EXPECT_NE(message.find("Font resource not found: texts/style/font"), std::string::npos)
      << message;
}

}  // namespace
}  // namespace orvan::tandel
