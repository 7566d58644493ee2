/*
 * Pins down how an AnimationSpot turns its play time and current time into a frame, how an advance
 * moves that time, and what cloning, alpha, sub-pixel positions and drawing do. strip() builds the
 * images in memory, and tables of steps are fed to update through run(), which checks the answer
 * and the state after each one. Drawing is checked by the box of changed pixels, then by one scene
 * rendered in 2-D and in 3-D mode, each compared with its own stored picture because scaling,
 * turning and placement differ between the modes.
 */
#include "tandel/spots/animation_spot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/d3d/d3d_test_support.h"
#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "libs/core/exception.h"
#include "tandel/skin/animation_data.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Vector2;

// A strip of `frames` cels of w x h side by side; cel k is a distinct colour
// with a light border and a dark corner, so that turns and cuts show.
std::unique_ptr<Quib::MemoryImage> strip(int frames, int w, int h,
                                         Quib::ImageHost* host = nullptr) {
  // The cast comes first so that the whole product is computed in size_t.
  std::vector<uint32_t> pixels(static_cast<size_t>(frames) * w * h);
  const int stride = frames * w;
  for (int k = 0; k < frames; ++k)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Cels 0 to 3 get red 40, 90, 140, 190 and green 200, 170, 140, 110.
        uint32_t c = 0xFF000000u | static_cast<uint32_t>((40 + 50 * k) % 256) << 16 |
                     static_cast<uint32_t>(200 - 30 * k) << 8 | 90u;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = 0xFFF0F0F0u;
        // Runs after the border test so that the dark block also covers the border at the top
        // left; that one odd corner shows which way a cel is turned. A 20 x 20 cel has a 6 x 6
        // block.
        if (x < w / 3 && y < h / 3) c = 0xFF101010u;
        // A row spans the whole strip, so cel k starts k * w pixels into each row of stride
        // pixels.
        pixels[static_cast<size_t>(y) * stride + k * w + x] = c;
      }
  auto image = std::make_unique<Quib::MemoryImage>(host);
  image->SetBits(pixels.data(), stride, h, true);
  // The column count is what divides the wide picture into cels: 80 pixels in 4 columns are cels
  // of 20.
  image->numCols = frames;
  return image;
}

TEST(AnimationSpot, FrameTimesAndIndexes) {
  struct Case {
    int frames;
    float play_time;
    int time_ms;
    int index;
  };
  // The index is the time divided by the frame time, held at the last frame: 1000 ms at 100 ms per
  // frame would be 10 but gives 9, and 99 ms at 33 ms would be 3 but gives 2.
  const Case cases[] = {
      {10, 1.0f, 0, 0},   {10, 1.0f, 99, 0},   {10, 1.0f, 100, 1}, {10, 1.0f, 1000, 9},
      {3, 0.1f, 32, 0},   {3, 0.1f, 33, 1},    {3, 0.1f, 99, 2},  // frame time trunc(33.33 + 0.5)
      {50, 0.02f, 99, 0}, {50, 0.02f, 150, 1},                    // frame time 0 becomes 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.frames << " frames, " << c.play_time << " s, " << c.time_ms << " ms");
    auto image = strip(c.frames, 4, 4);
    AnimationSpot spot;
    spot.set_image(image.get());
    EXPECT_EQ(spot.frame_count(), c.frames);
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(4, 4));
    spot.set_play_time(c.play_time);
    spot.set_time(static_cast<float>(c.time_ms) / 1000.0f);
    EXPECT_EQ(spot.frame_index(), c.index);
    // Cels lie side by side, so the source rectangle moves by the cel width: index 9 starts at x =
    // 36.
    EXPECT_EQ(spot.frame_rect().first(), Point2<int>(4 * c.index, 0));
  }
}

TEST(AnimationSpot, PlayTimeBeforeAnyImageUsesTheUnitFrameTime) {
  AnimationSpot spot;
  spot.set_play_time(1.0f);  // no frames: no division by zero
  EXPECT_FLOAT_EQ(spot.play_time(), 1.0f);
  EXPECT_EQ(spot.frame_count(), 0);
  EXPECT_EQ(spot.frame_index(), 0);
  auto image = strip(10, 4, 4);
  spot.set_image(image.get());
  spot.set_time(0.25f);
  EXPECT_EQ(spot.frame_index(), 2);  // still 100 ms per frame
}

// Steps of an advance: the time passed, what update answers, and the state after.
struct Step {
  float dt;
  // True in the tables below where the step lands on another frame than the one before: 50 to 110
  // ms goes from frame 0 to 1, while 400 to 350 ms stays on frame 3.
  bool redraw;
  int time_ms;
  bool playing;
  bool finished;
};

void run(AnimationSpot& spot, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    // update comes first; the checks after it read the state it leaves.
    EXPECT_EQ(spot.update(s.dt), s.redraw);
    // time() is in float seconds, so half a millisecond is added before the cut to int; a value
    // just under 110 would otherwise read as 109.
    EXPECT_EQ(static_cast<int>(spot.time() * 1000.0f + 0.5f), s.time_ms);
    EXPECT_EQ(spot.is_playing(), s.playing);
    EXPECT_EQ(spot.is_finished(), s.finished);
  }
}

TEST(AnimationSpot, AdvanceForwardsBackwardsAndLooping) {
  auto image = strip(4, 4, 4);  // 4 frames, 100 ms each
  struct Case {
    const char* name;
    int direction;
    bool loop;
    int start_ms;
    std::vector<Step> steps;
  };
  // Going backwards, 50 - 100 = -50 ms falls below zero, so the loop starts again from the full
  // 400 ms, not from 350. Going forwards, 390 + 50 = 440 ms passes the end and starts again from
  // 0, not from 40.
  const Case cases[] = {
      {"forward once",
       0,
       false,
       0,
       {{0.05f, false, 50, true, false},
        {0.06f, true, 110, true, false},
        {0.29f, true, 400, true, false},  // exactly at the end the run goes on
        {0.3f, true, 0, false, true},     // past it: ended once, rewound
        {0.3f, false, 0, false, true}}},
      {"forward loop drops the overshoot",
       0,
       true,
       390,
       {{0.05f, true, 0, true, false}, {0.15f, true, 150, true, false}}},
      {"backward once",
       1,
       false,
       250,
       {{0.1f, true, 150, true, false}, {0.2f, true, 0, false, true}}},
      {"backward loop",
       1,
       true,
       50,
       {{0.1f, true, 400, true, false}, {0.05f, false, 350, true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationSpot spot;
    spot.set_image(image.get());
    spot.set_play_time(0.4f);
    spot.set_loop(c.loop);
    spot.set_direction(c.direction);
    EXPECT_FALSE(spot.update(0.1f));  // not started
    spot.play();
    // Set after play, so the start time of the case holds whatever play does to the time.
    spot.set_time(static_cast<float>(c.start_ms) / 1000.0f);
    run(spot, c.steps);
    EXPECT_EQ(spot.frame_index(), spot.is_finished() ? 0 : spot.frame_index());
  }
}

TEST(AnimationSpot, PauseFreezesAndUnknownDirectionThrows) {
  auto image = strip(4, 4, 4);
  AnimationSpot spot;
  spot.set_image(image.get());
  spot.set_play_time(0.4f);
  spot.play();
  spot.pause();
  EXPECT_FALSE(spot.is_playing());
  EXPECT_FALSE(spot.update(0.2f));
  EXPECT_EQ(spot.time(), 0.0f);
  spot.resume();
  // The time starts again from the 0 it was frozen at, and 200 ms lands on frame 2, so a redraw is
  // due.
  EXPECT_TRUE(spot.update(0.2f));
  // The setter takes the value without complaint; the throw comes from the update below.
  spot.set_direction(2);
  try {
    spot.update(0.1f);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
  }
  AnimationSpot empty;
  empty.play();  // without image nothing starts
  EXPECT_FALSE(empty.is_playing());
}

TEST(AnimationSpot, AlphaIsScaledRoundedAndClamped) {
  struct Case {
    float given;
    int stored;
  };
  // 0.5 * 255 = 127.5 rounds up to 128. The huge values need the clamp to happen before the
  // conversion to int, which is undefined for a float outside the int range.
  for (const Case& c : {Case{1.0f, 255}, Case{0.5f, 128}, Case{0.0f, 0}, Case{-0.3f, 0},
                        Case{2.0f, 255}, Case{1e30f, 255}, Case{-1e30f, 0}}) {
    AnimationSpot spot;
    spot.set_alpha(c.given);
    EXPECT_EQ(spot.color().alpha, c.stored) << c.given;
  }
  AnimationSpot spot;
  EXPECT_EQ(spot.alpha(), 1.0f);
  spot.set_alpha(0.5f);
  // The stored alpha is a whole number, so 0.5 reads back as 128 / 255, about 0.502.
  EXPECT_FLOAT_EQ(spot.alpha(), 128.0f / 255.0f);
}

TEST(AnimationSpot, ExactPositionKeepsTheRemainderUntilMoved) {
  AnimationSpot spot;
  spot.set_exact_position(Vector2<float>(10.75f, -3.5f));
  // The whole part is cut towards zero, so -3.5 gives -3 and not -4, leaving a remainder of -0.5.
  EXPECT_EQ(spot.position(), Point2<int>(10, -3));
  EXPECT_FLOAT_EQ(spot.exact_position().x(), 10.75f);
  EXPECT_FLOAT_EQ(spot.exact_position().y(), -3.5f);
  // Works because BasicSpot::set_position runs on_position_changed even when the rectangle stays
  // the same.
  spot.set_position(Point2<int>(10, -3));  // even the same position drops it
  EXPECT_FLOAT_EQ(spot.exact_position().x(), 10.0f);
}

TEST(AnimationSpot, CloneCopiesTheSettingsButNotThePlayState) {
  auto image = strip(4, 8, 8);
  AnimationSpot spot;
  spot.set_image(image.get());
  spot.set_play_time(0.4f);
  spot.set_loop(true);
  spot.set_additive();
  spot.set_angle(0.3f);
  spot.set_scale(2.0f);
  spot.set_color(Quib::Color(10, 20, 30, 100));
  spot.set_direction(1);
  spot.set_exact_position(Vector2<float>(3.25f, 4.5f));
  spot.play();
  spot.set_time(0.2f);
  // clone returns a raw pointer that the caller owns.
  std::unique_ptr<AnimationSpot> copy(spot.clone());
  EXPECT_EQ(copy->image(), image.get());
  EXPECT_FLOAT_EQ(copy->play_time(), 0.4f);
  EXPECT_TRUE(copy->loop());
  EXPECT_TRUE(copy->is_additive());
  EXPECT_FLOAT_EQ(copy->angle(), 0.3f);
  EXPECT_FLOAT_EQ(copy->scale(), 2.0f);
  // The clone keeps the alpha of 100 but not the tint: red, green and blue are back at white.
  EXPECT_EQ(copy->color(), Quib::Color(255, 255, 255, 100));
  EXPECT_EQ(copy->direction(), 1);
  EXPECT_FLOAT_EQ(copy->exact_position().x(), 3.25f);
  EXPECT_FLOAT_EQ(copy->exact_position().y(), 4.5f);
  EXPECT_FALSE(copy->is_playing());
  EXPECT_FALSE(copy->is_finished());
  // The original stands at 0.2 s and is playing; the copy has to be started by itself.
  EXPECT_EQ(copy->time(), 0.0f);
}

// The changed pixels' bounding box (x, y, width, height).
Quib::Rect ink_box(Quib::MemoryImage& canvas, uint32_t background) {
  // The box starts inside out, so the first changed pixel sets all four edges, and x1 stays -1
  // when nothing changed.
  int x0 = canvas.width, y0 = canvas.height, x1 = -1, y1 = -1;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x)
      if (canvas.GetBits()[y * canvas.width + x] != background) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  // Both edges are inclusive, hence the + 1: columns 26 to 55 are 30 wide. No ink gives an empty
  // rectangle, which callers test by its width of 0.
  return x1 < 0 ? Quib::Rect() : Quib::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

TEST(AnimationSpot, DrawsOnlyWhilePlayingOrKeptAfterTheEnd) {
  const uint32_t background = 0xFF000000u;
  auto image = strip(4, 20, 10);
  AnimationSpot spot;
  spot.set_image(image.get());
  spot.set_play_time(0.4f);
  spot.set_position(Point2<int>(30, 40));
  // Each call paints a new canvas, so the box shows that one draw and nothing left from earlier
  // ones.
  auto draw = [&] {
    std::vector<uint32_t> pixels(80 * 70, background);
    auto canvas = Quib::drawtest::MakeImage(pixels, 80, 70);
    Quib::Graphics g(canvas.get());
    spot.draw(g);
    return ink_box(*canvas, background);
  };
  EXPECT_EQ(draw().width, 0);  // never played
  spot.play();
  EXPECT_EQ(draw().x, 30);
  // 2-D scaling about the centre: (30 + trunc(-4.5), 40 + trunc(-2), 30, 15).
  spot.set_scale(1.5f);
  const Quib::Rect scaled = draw();
  // Truncation goes towards zero, so -4.5 becomes -4 and the left edge is 26, not 25.
  EXPECT_EQ(scaled.x, 26);
  EXPECT_EQ(scaled.y, 38);
  EXPECT_EQ(scaled.width, 30);
  EXPECT_EQ(scaled.height, 15);
  spot.stop();
  EXPECT_EQ(draw().width, 0);
  spot.set_hide_when_finished(false);
  // Stopped but kept on show, still at scale 1.5: 20 * 1.5 = 30.
  EXPECT_EQ(draw().width, 30);
  spot.hide();
  // The visible flag wins over the setting above, as BasicSpot::draw then never reaches draw_impl.
  EXPECT_EQ(draw().width, 0);
}

// The scene of the mode goldens: plain, scaled, turned, and a tinted
// additive spot at a sub-pixel position, each on its own frame.
void draw_scene(Quib::Graphics& g, Quib::MemoryImage* image) {
  AnimationSpot spots[4];
  for (int i = 0; i < 4; ++i) {
    spots[i].set_image(image);
    spots[i].set_play_time(0.4f);
    spots[i].play();
    // 0.4 s over 4 frames is 100 ms each, so times of 0, 0.1, 0.2 and 0.3 s show frames 0 to 3.
    spots[i].set_time(0.1f * static_cast<float>(i));
  }
  spots[0].set_position(Point2<int>(4, 4));
  spots[1].set_position(Point2<int>(40, 4));
  spots[1].set_scale(1.5f);
  spots[2].set_position(Point2<int>(4, 40));
  spots[2].set_angle(0.5f);
  spots[3].set_exact_position(Vector2<float>(40.5f, 40.25f));
  spots[3].set_color(Quib::Color(255, 128, 128, 255));
  // Must follow set_color, whose colour brings its own alpha of 255. 0.75 * 255 = 191.25 is stored
  // as 191.
  spots[3].set_alpha(0.75f);
  spots[3].set_additive();
  for (AnimationSpot& spot : spots) spot.draw(g);
  // The context is left as it was.
  EXPECT_EQ(g.GetDrawMode(), Quib::DRAWMODE_NORMAL);
  EXPECT_FALSE(g.GetTintImages());
}

TEST(AnimationSpot, SceneIn2DModeMatchesItsGolden) {
  // The stored picture is for drawing without an image host, so the test stops here if one is set.
  ASSERT_EQ(Quib::gImageHost, nullptr);
  auto image = strip(4, 20, 20);
  std::vector<uint32_t> pixels = Quib::d3dtest::Background(72, 72);
  auto canvas = Quib::drawtest::MakeImage(pixels, 72, 72);
  Quib::Graphics g(canvas.get());
  // In this mode the angle of the third spot has no effect and the fourth is placed at whole
  // pixels.
  draw_scene(g, image.get());
  Quib::drawtest::ExpectMatchesGolden(*canvas, "anim_scene_2d.png");
}

TEST(AnimationSpot, SceneIn3DModeMatchesItsGolden) {
  Quib::d3dtest::RendererFixture f(72, 72, false);
  ASSERT_EQ(f.initResult, Quib::DDInterface::RESULT_OK) << f.display->errorText;
  ASSERT_TRUE(f.host.Is3DMode());
  f.SetPixels(Quib::d3dtest::Background(72, 72));
  // The image holds a pointer to the fixture's host, so it is declared after f and destroyed
  // before it.
  auto image = strip(4, 20, 20, &f.host);
  Quib::Graphics g(f.display->GetScreenImage());
  draw_scene(g, image.get());
  ASSERT_TRUE(f.display->Redraw());
  // The comparison uses a snapshot taken after a successful Redraw, not the bits of the screen
  // image drawn into.
  std::unique_ptr<Quib::MemoryImage> shot = f.Snapshot();
  Quib::drawtest::ExpectMatchesGolden(*shot, "anim_scene_3d.png");
}

}  // namespace
}  // namespace orvan::tandel
