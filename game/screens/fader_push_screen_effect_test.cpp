/*
 * Checks the push fade by its pixels: a plain red screen is faded over a white window for a set
 * number of steps, then drawn once. Points far outside, at the centre and on both sides of the
 * picture's left and right edges show the darkening, the blend and the placing separately.
 */
#include "game/screens/fader_push_screen_effect.h"

#include <gtest/gtest.h>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/testing/game_driver.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::velmora {
namespace {

// A 200x100 screen, all red.
class SmallScreen : public tandel::BasicScreen {
 public:
  explicit SmallScreen(App& app) : tandel::BasicScreen(app.farm_screen_system(), "root/small") {
    control().set_dimensions({200, 100});
  }
  void draw_overlay(Quib::Graphics& g) override {
    g.SetColor(Quib::Color(255, 0, 0, 255));
    g.FillRect(0, 0, 200, 100);
  }
};

uint32_t rgb(Quib::MemoryImage& image, int x, int y) {
  // The mask drops the alpha byte, so only colour is compared.
  return image.GetBits()[y * image.GetWidth() + x] & 0xFFFFFF;
}

// Each channel within 2 of the expected one (the blend's rounding).
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>(actual >> shift & 0xFF);
    const int e = static_cast<int>(expected >> shift & 0xFF);
    if (a < e - 2 || a > e + 2)
      return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST(FaderPushScreenEffect, DarkensTheWholeWindowAndFadesTheScreenInCentred) {
  entry_parts() = EntryParts();
  velmora::testing::DriverOptions options;
  options.queue_first_screen = false;
  velmora::testing::GameDriver game(options);
  SmallScreen screen(game.app());
  struct Case {
    float shade;
    int steps;
    uint32_t outside;  // over a white window
    uint32_t inside;
  };
  // 8 steps: progress 1; 4 steps: 0.528.
  for (const Case& c : {Case{0.5f, 8, 0x808080, 0xFF0000}, Case{0.0f, 8, 0xFFFFFF, 0xFF0000},
                        Case{0.0f, 4, 0xFFFFFF, 0xFF7878}}) {
    screen.set_shade(c.shade);
    FaderPushScreenEffect fade(screen, game.app());
    fade.start();
    // Each step adds 4 * 0.033 = 0.132, so eight reach 1.056, capped at 1, and four reach 0.528.
    // At 0.528 the picture's alpha is 135, which leaves 255 - 135 = 120 (0x78) of the white in
    // green and blue.
    for (int i = 0; i < c.steps; ++i) (void)fade.update();
    Quib::MemoryImage window;
    window.Create(800, 600);
    Quib::Graphics g(&window);
    g.SetColor(Quib::Color(255, 255, 255, 255));
    g.FillRect(0, 0, 800, 600);
    fade.draw(g);
    EXPECT_TRUE(near(rgb(window, 5, 5), c.outside)) << c.shade << " " << c.steps;
    EXPECT_TRUE(near(rgb(window, 400, 300), c.inside));
    // The picture's corners: (300, 250) to (499, 349).
    EXPECT_TRUE(near(rgb(window, 300, 250), c.inside));
    EXPECT_TRUE(near(rgb(window, 499, 349), c.inside));
    // Exact, not near: both pixels are white under the same darkening, so a picture one column too
    // wide or shifted sideways would differ.
    EXPECT_EQ(rgb(window, 299, 250), rgb(window, 5, 5));
    EXPECT_EQ(rgb(window, 500, 349), rgb(window, 5, 5));
  }
}

}  // namespace
}  // namespace orvan::velmora
