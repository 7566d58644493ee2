/*
 * Checks a text control at two levels: alone, where only its typing clock and size matter, and
 * inside a small skinned world, where its look is read from skin data or from language properties.
 * A global mode decides which of the two sources applies, so the fixture puts that mode back after
 * each skinned test.
 */
#include "tandel/controls/static_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tandel/skin/skinned_test_support.h"
#include "tandel/spots/text_spot.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using test::SkinnedWorld;

// The font id matches no font, so the skinned tests also cover a failed font lookup.
const char* const static_text_skin_body =
    "  <panel>\n"
    "    <caption position=\"3,4\" dimensions=\"40,12\" color=\"10,20,30,200\">\n"
    "      <font id=\"missing_font\"/>\n"
    "    </caption>\n"
    "  </panel>\n";

const char* const text_body = "  <panel><caption>Hello</caption></panel>\n";

TEST(StaticTextTypingTest, RevealsGroupsOnlyAfterAWholeInterval) {
  StaticText text;
  text.set_text(L"abcdef");
  // Two letters are revealed per half second. The steps add up: after 1.501 seconds three whole
  // intervals have passed, giving 6. After 4.501 seconds nine have passed, giving 18, because the
  // count is not limited to the six letters.
  text.set_typing(2, 0.5f);
  struct Step {
    float elapsed;
    int revealed;
    bool finished;
  } steps[] = {
      {0.5f, 0, false},    // exactly one interval: the comparison is strict
      {0.001f, 2, false},  // a tiny step more reveals the first group
      {1.0f, 6, true},
      {3.0f, 18, true},
  };
  for (const Step& s : steps) {
    text.update_typing(s.elapsed);
    EXPECT_EQ(text.revealed_count(), s.revealed);
    EXPECT_EQ(text.typing_finished(), s.finished);
  }
  text.set_text(L"again");  // a new text starts over
  EXPECT_EQ(text.revealed_count(), 0);
}

TEST(StaticTextTypingTest, AnIntervalNotAboveZeroTurnsTypingOff) {
  for (float interval : {0.0f, -0.5f}) {
    StaticText text;
    text.set_text(L"abc");
    text.set_typing(1, interval);
    text.update_typing(10.0f);
    EXPECT_EQ(text.revealed_count(), 0);
  }
}

TEST(StaticTextTest, ResizingGivesTheSpotTheNewSizeFirst) {
  StaticText text;
  text.set_dimensions({30, 8});
  EXPECT_EQ(text.spot().dimensions(), Dimensions2<int>(30, 8));
  EXPECT_EQ(text.dimensions(), Dimensions2<int>(30, 8));
}

class SkinnedStaticTextTest : public testing::Test {
 protected:
  // The mode is global and would otherwise leak into whichever test runs next.
  ~SkinnedStaticTextTest() override { set_static_text_property_mode(false); }
  SkinnedWorld world_{static_text_skin_body, "", text_body};
};

TEST_F(SkinnedStaticTextTest, OutsidePropertyModeTheSkinGivesTextColourAndSize) {
  StaticText caption("texts/panel/caption");
  EXPECT_EQ(caption.text(), L"Hello");
  EXPECT_EQ(caption.dimensions(), Dimensions2<int>(40, 12));
  EXPECT_EQ(caption.spot().dimensions(), Dimensions2<int>(40, 12));
  EXPECT_EQ(caption.spot().color().ToARGB(), Quib::Color(10, 20, 30, 200).ToARGB());
  EXPECT_EQ(caption.spot().font(), nullptr);  // the missing font raised nothing
}

TEST_F(SkinnedStaticTextTest, InPropertyModeTheLookComesFromProperties) {
  // Set before the caption is built, so that its construction already happens in property mode.
  set_static_text_property_mode(true);
  StaticText caption("texts/panel/caption");
  EXPECT_EQ(caption.text(), L"");
  // Opaque black is the colour until a property supplies one.
  EXPECT_EQ(caption.spot().color().ToARGB(), 0xFF000000u);
  EXPECT_EQ(caption.spot().font(), nullptr);
  // The caption already exists here, so these checks show that a later property change reaches a
  // live control.
  SkinnedWorld::set_lang_property("texts/panel/caption", "color", "1; 2; 3; 4");
  EXPECT_EQ(caption.spot().color().ToARGB(), Quib::Color(1, 2, 3, 4).ToARGB());
  SkinnedWorld::set_lang_property("texts/panel/caption", "font", "no_such_font");
  EXPECT_EQ(caption.spot().font(), nullptr);
  SkinnedWorld::set_lang_property("texts/panel/caption", "dimensions", "70; 9");
  EXPECT_EQ(caption.dimensions(), Dimensions2<int>(70, 9));
}

}  // namespace
}  // namespace orvan::tandel
