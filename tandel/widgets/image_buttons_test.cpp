// The image push button and the image check button, with skin images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skinned_test_support.h"
#include "tandel/widgets/button_test_support.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/image_push_button.h"

namespace orvan::tandel {
namespace {

using test::EventAt;

// Both entries place a 2 by 2 button at (10,10). Only "check" gets images in the manifest; "bare"
// is the path without any.
const char* const image_buttons_skin_body =
    "  <check position=\"10,10\" dimensions=\"2,2\"/>\n"
    "  <bare position=\"10,10\" dimensions=\"2,2\"/>\n";

// The order matters: a look's place here, counted from 1, is the low byte of its colour, so an
// expected 0xFF000005 means "checked-normal".
const char* const looks[] = {"normal",           "active",          "selected",
                             "disabled",         "checked-normal",  "checked-active",
                             "checked-selected", "checked-disabled"};

// An id is the button's path plus a look, such as "texts/check/active" for data/active.png, so
// that the buttons' lookup of path + "/active" finds it.
std::string image_buttons_manifest() {
  std::string text = "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"g\">\n";
  for (const char* look : looks)
    text += std::string("    <Image id=\"texts/check/") + look + "\" path=\"%folder%/data/" + look +
            ".png\"/>\n";
  return text + "  </Resources>\n</ResourceManifest>\n";
}

// The 0 for a missing image cannot be mistaken for a look, since every look's colour has 0xFF as
// its top byte.
uint32_t first_pixel(Quib::MemoryImage* image) {
  return image == nullptr ? 0u : image->GetBits()[0];
}

// Each look's image is one colour: 0xFF000001 for "normal", ...2 for "active"
// and so on in table order.
class ImageButtonsTest : public testing::Test {
 protected:
  ImageButtonsTest() {
    std::filesystem::create_directories(world_.folder() / "data");
    for (uint32_t i = 0; i < 8; ++i) {
      std::vector<uint32_t> pixels(4, 0xFF000001u + i);
      EXPECT_TRUE(Quib::WritePngFile(world_.folder() / ("data/" + std::string(looks[i]) + ".png"),
                                     pixels.data(), 2, 2));
    }
    // The image files above must be on disk before the group that names them is loaded.
    EXPECT_TRUE(Skin::instance()->load_resources("g"));
    root_.set_dimensions({100, 100});
  }
  // The colour at the button's origin once drawn on an opaque canvas, 0 when
  // nothing is drawn.
  static uint32_t drawn(Control& button) {
    return paint([&](Quib::Graphics& g) { button.draw(g); });
  }
  // The same for an image drawn directly.
  static uint32_t painted(uint32_t argb) {
    // The expected colour takes the same drawing path as a button's image, so blending affects
    // both sides of a comparison alike.
    Quib::MemoryImage image;
    image.Create(1, 1);
    image.GetBits()[0] = argb;
    return paint([&](Quib::Graphics& g) { g.DrawImage(&image, 0, 0); });
  }
  // Each call gets a fresh canvas, so nothing from an earlier draw can show in the pixel read
  // back.
  template <class F>
  static uint32_t paint(F how) {
    Quib::MemoryImage canvas;
    canvas.Create(4, 4);
    Quib::Graphics g(&canvas);
    how(g);
    return canvas.GetBits()[0];
  }
  template <class E>
  bool send(BasicButton& button, math::Point2<int> p) {
    return button.on_event(*EventAt<E>(p));
  }

  // The members are built in this order and torn down in reverse: sounds_ needs transcript_,
  // resources_ needs app_, and world_ needs resources_.
  std::vector<std::string> transcript_;
  test::TranscriptSounds sounds_{transcript_};
  Quib::QuibAppBase app_;
  ResourceManager resources_{&app_};
  test::SkinnedWorld world_{image_buttons_skin_body, "", "", &resources_, image_buttons_manifest()};
  Control root_;
  const math::Point2<int> inside_{10, 10};
  const math::Point2<int> outside_{50, 50};
};

TEST_F(ImageButtonsTest, PushButtonWithoutPathDrawsNothingUntilImagesAreSet) {
  ImagePushButton button(root_, "");
  EXPECT_EQ(drawn(button), 0u);
  Quib::MemoryImage normal, active;
  normal.Create(1, 1);
  normal.GetBits()[0] = 0xFF0000FFu;
  active.Create(1, 1);
  active.GetBits()[0] = 0xFF00FF00u;
  button.set_position({10, 10});
  button.set_dimensions({4, 4});
  button.set_normal_image(&normal);
  EXPECT_EQ(drawn(button), painted(0xFF0000FFu));
  button.set_active_image(&active);
  // Storing the active image does not change the look; the move event that follows makes it
  // current.
  EXPECT_EQ(button.current_image(), &normal);
  send<PositionEvent>(button, inside_);
  EXPECT_EQ(drawn(button), painted(0xFF00FF00u));
  // Without a disabled image a disabled button keeps its current look.
  button.disable();
  EXPECT_EQ(drawn(button), painted(0xFF00FF00u));
}

TEST_F(ImageButtonsTest, PushButtonStateImages) {
  ImagePushButton button(root_, "texts/check");
  EXPECT_TRUE(button.is_editable());
  struct Step {
    const char* what;
    math::Point2<int> at;
    int event;  // 0 move, 1 press, 2 release
    uint32_t look;
  };
  // Leaving with the press still held shows normal (1), and coming back shows selected (3) rather
  // than active, because the press has not ended. The release inside then gives active (2).
  const Step steps[] = {
      {"hover", inside_, 0, 2},  {"press", inside_, 1, 3},   {"leave", outside_, 0, 1},
      {"return", inside_, 0, 3}, {"release", inside_, 2, 2}, {"leave", outside_, 0, 1},
  };
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000001u);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.event == 0) send<PositionEvent>(button, s.at);
    if (s.event == 1) send<SelectPressEvent>(button, s.at);
    if (s.event == 2) send<SelectReleaseEvent>(button, s.at);
    EXPECT_EQ(first_pixel(button.current_image()), 0xFF000000u + s.look);
  }
  button.disable();
  // Read from a drawing, because the disabled image is chosen at the draw and not through
  // current_image.
  EXPECT_EQ(drawn(button), painted(0xFF000004u));
}

TEST_F(ImageButtonsTest, CheckButtonTogglesOnAReleaseOutsideWithoutTheAction) {
  ImageCheckButton button(root_, "texts/check");
  EXPECT_FALSE(button.is_editable());
  std::vector<std::string> events;
  button.set_action([&] { events.push_back("action"); });
  button.set_on_toggle([&](bool on) { events.push_back(on ? "checked" : "unchecked"); });
  send<PositionEvent>(button, inside_);
  send<SelectPressEvent>(button, inside_);
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000003u);
  // Moving out does not end the press. The release outside is still handled and toggles the state,
  // but the action does not run.
  send<PositionEvent>(button, outside_);
  EXPECT_TRUE(send<SelectReleaseEvent>(button, outside_));
  EXPECT_TRUE(button.is_checked());
  EXPECT_EQ(events, std::vector<std::string>{"checked"});
  // The pressed look does not outlive the press.
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000005u);

  // Now checked, the button takes its looks from the second half of the table: active is 2 + 4 = 6
  // and selected 3 + 4 = 7.
  send<PositionEvent>(button, inside_);
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000006u);
  send<SelectPressEvent>(button, inside_);
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000007u);
  send<SelectReleaseEvent>(button, inside_);
  EXPECT_FALSE(button.is_checked());
  // Unchecked again with the pointer still inside, hence active (2) and not normal (1).
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000002u);
  // The toggle callback runs before the action, so an action already reads the new check state.
  EXPECT_EQ(events, (std::vector<std::string>{"checked", "unchecked", "action"}));
}

TEST_F(ImageButtonsTest, CheckButtonSetCheckedCallsBackOnlyOnAChange) {
  ImageCheckButton button(root_, "texts/check");
  int calls = 0;
  button.set_on_toggle([&](bool) { ++calls; });
  // A new button is unchecked, so this is no change.
  button.set_checked(false);
  EXPECT_EQ(calls, 0);
  button.set_checked(true);
  button.set_checked(true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first_pixel(button.current_image()), 0xFF000005u);
}

TEST_F(ImageButtonsTest, DisabledCheckButtonShowsTheUncheckedDisabledImage) {
  ImageCheckButton button(root_, "texts/check");
  button.set_checked(true);
  button.disable();
  // A "checked-disabled" image exists, 0xFF000008, yet the draw takes the unchecked 0xFF000004 for
  // both check states.
  EXPECT_EQ(drawn(button), painted(0xFF000004u));
  ImageCheckButton bare(root_, "texts/bare");
  // No image is found under this path, so the disabled button has nothing to draw.
  bare.disable();
  EXPECT_EQ(drawn(bare), 0u);
}

}  // namespace
}  // namespace orvan::tandel
