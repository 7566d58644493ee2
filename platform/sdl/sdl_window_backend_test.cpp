#include "platform/sdl/sdl_window_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddraw_types.h"
#include "platform/sdl/sdl_display_window.h"
#include "platform/testing/xvfb_display.h"
#include "platform/virtual_keys.h"

namespace platform::sdl {
namespace {

struct Seen {
  uint32_t message;
  WParam wparam;
  LParam lparam;
};

// A real SDL window on a display (a private Xvfb); input
// from SDL's own queue and from the X server through xdotool.
class SdlWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new test_support::XvfbDisplay();
    // SDL keeps its X11 libraries loaded to the end, so the leak check at exit
    // can still read what they hold.
    if (!xvfb_->Display().empty()) SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (xvfb_->Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb_->Reason();
    backend_ = std::make_unique<SdlWindowBackend>();
    if (!backend_->Available()) GTEST_SKIP() << "needs a display: SDL has no video driver";
    Windows().Reset();
    previous_ = Windows().InstallBackend(backend_.get());
    WindowSpec spec;
    spec.title = L"sdl test \u00e9";
    spec.rect = {50, 60, 320, 240};
    spec.visible = true;
    spec.doubleClicks = true;
    window_ = Windows().CreateWindow(spec, nullptr);
    ASSERT_NE(window_, 0u);
    Pump(200);
  }
  void TearDown() override {
    if (backend_ == nullptr || !backend_->Available()) return;
    Windows().Reset();
    for (WindowHandle w : {window_}) backend_->DestroyNativeWindow(w);
    Windows().InstallBackend(previous_);
  }
  // A whole 320x240 32-bit frame of `surface`, presented and shown twice
  // (the window's own first events come and go in between): what the window
  // shows from here on is that frame.
  static PresentedPixels ShowWholeFrame(SdlDisplayWindow& display, std::vector<uint32_t>& surface) {
    PresentedPixels p;
    p.format = kFormatRgb32;
    p.pitch = 320 * 4;
    p.surfaceWidth = 320;
    p.surfaceHeight = 240;
    p.width = 320;
    p.height = 240;
    p.pixels = surface.data();
    display.Present(p);
    Pump(200);
    display.Present(p);
    return p;
  }
  // Collects messages for a while (the X server answers asynchronously).
  static std::vector<Seen> Pump(int ms) {
    std::vector<Seen> seen;
    const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(ms);
    WindowMessage m;
    while (SDL_GetTicks() < end) {
      while (Windows().PeekMessage(m)) seen.push_back({m.message, m.wparam, m.lparam});
      SDL_Delay(5);
    }
    return seen;
  }
  // Collects messages until `count` of the given kinds came: the X server
  // answers when a loaded machine lets it, so the bound is generous.
  static std::vector<Seen> PumpUntil(size_t count, const std::vector<uint32_t>& messages) {
    std::vector<Seen> seen;
    const uint32_t end = SDL_GetTicks() + 60000;
    WindowMessage m;
    while (Only(seen, messages).size() < count && SDL_GetTicks() < end) {
      while (Windows().PeekMessage(m)) seen.push_back({m.message, m.wparam, m.lparam});
      SDL_Delay(5);
    }
    return seen;
  }
  static std::vector<Seen> Only(const std::vector<Seen>& seen, std::vector<uint32_t> messages) {
    std::vector<Seen> kept;
    for (const Seen& s : seen)
      for (uint32_t m : messages)
        if (s.message == m) kept.push_back(s);
    return kept;
  }
  unsigned long XWindow() { return backend_->X11WindowId(window_); }
  static bool HasXdotool() {
    return test_support::XvfbDisplay::Run("xdotool version > /dev/null 2>&1") == 0;
  }
  int Xdo(const std::string& arguments) {
    return test_support::XvfbDisplay::Run("xdotool " + arguments + " > /dev/null 2>&1");
  }

  static test_support::XvfbDisplay* xvfb_;
  std::unique_ptr<SdlWindowBackend> backend_;
  WindowBackend* previous_ = nullptr;
  WindowHandle window_ = 0;
};

test_support::XvfbDisplay* SdlWindowTest::xvfb_ = nullptr;

TEST_F(SdlWindowTest, PushedEventsBecomeWindowMessages) {
  const Uint32 id = SDL_GetWindowID(backend_->NativeWindow(window_));
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 2;
  e.button.x = 10;
  e.button.y = 20;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = id;
  e.wheel.y = -1;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = id;
  std::snprintf(e.text.text, sizeof(e.text.text), "a\xC3\xA9");
  SDL_PushEvent(&e);
  const std::vector<Seen> seen =
      Only(Pump(100), {wm::MouseMove, wm::LButtonDoubleClick, wm::MouseWheel, wm::Char});
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].message, wm::MouseMove);  // a move to the click first
  EXPECT_EQ(seen[1].message, wm::LButtonDoubleClick);
  EXPECT_EQ(seen[1].lparam, MakeLParam(10, 20));
  EXPECT_EQ(seen[2].message, wm::MouseWheel);
  EXPECT_EQ(SignedHighWord(static_cast<LParam>(seen[2].wparam)), -WheelDelta);
  EXPECT_EQ(seen[3].wparam, static_cast<WParam>('a'));
  EXPECT_EQ(seen[4].wparam, 0xE9u);
}

TEST_F(SdlWindowTest, RealXInputThroughXdotool) {
  if (!HasXdotool()) GTEST_SKIP() << "needs xdotool";
  const unsigned long xw = XWindow();
  ASSERT_NE(xw, 0u);
  const std::string win = std::to_string(xw);
  Xdo("windowfocus --sync " + win);
  Pump(100);
  Xdo("mousemove --window " + win + " 30 40");
  Pump(100);
  Xdo("click 1");
  std::vector<Seen> seen =
      Only(PumpUntil(2, {wm::LButtonDown, wm::LButtonUp}), {wm::LButtonDown, wm::LButtonUp});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].lparam, MakeLParam(30, 40));
  EXPECT_EQ(seen[1].message, wm::LButtonUp);
  Pump(600);  // past the double-click time
  Xdo("click --repeat 2 --delay 50 1");
  seen = Only(PumpUntil(2, {wm::LButtonDown, wm::LButtonDoubleClick}),
              {wm::LButtonDown, wm::LButtonDoubleClick});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, wm::LButtonDoubleClick);
  Xdo("click 4");
  Xdo("click 5");
  seen = Only(PumpUntil(2, {wm::MouseWheel}), {wm::MouseWheel});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(SignedHighWord(static_cast<LParam>(seen[0].wparam)), WheelDelta);
  EXPECT_EQ(SignedHighWord(static_cast<LParam>(seen[1].wparam)), -WheelDelta);
  // xdotool types a character off the keymap through a scratch key that SDL
  // does not read; an input method hands it over as SDL text, pushed here.
  Xdo("type --delay 50 a");
  std::vector<Seen> typed = PumpUntil(3, {wm::KeyDown, wm::Char, wm::KeyUp});
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(backend_->NativeWindow(window_));
  std::snprintf(text.text.text, sizeof(text.text.text), "\xC3\xA9");
  SDL_PushEvent(&text);
  for (const Seen& s : PumpUntil(1, {wm::Char})) typed.push_back(s);
  seen = Only(typed, {wm::KeyDown, wm::Char, wm::KeyUp});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, wm::KeyDown);
  EXPECT_EQ(seen[0].wparam, static_cast<WParam>('A'));
  EXPECT_EQ(seen[1].message, wm::Char);
  EXPECT_EQ(seen[1].wparam, static_cast<WParam>('a'));
  EXPECT_EQ(seen[2].message, wm::KeyUp);
  EXPECT_EQ(seen[3].message, wm::Char);
  EXPECT_EQ(seen[3].wparam, 0xE9u);
}

TEST_F(SdlWindowTest, TheReadBackEqualsThePresentedFrame) {
  SdlDisplayWindow* display = backend_->Display(window_);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(Windows().GetDisplayWindow(window_), display);
  // A 5-6-5 surface larger than the window, presented in two parts.
  const int w = 400;
  const int h = 300;
  std::vector<uint16_t> surface(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      surface[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((x * 7) ^ (y * 131));
  PresentedPixels p;
  p.format = kFormat565;
  p.pitch = w * 2;
  p.surfaceWidth = w;
  p.surfaceHeight = h;
  p.width = w;
  p.height = 100;
  p.pixels = surface.data();
  display->Present(p);
  p.y = 100;
  p.height = 200;
  p.pixels = surface.data() + 100 * w;
  display->Present(p);
  const std::vector<uint32_t> frame = display->Frame();
  ASSERT_EQ(frame.size(), 320u * 240u);
  // Spot checks of the widening: 5-6-5 white and a mixed pixel.
  const uint16_t sample = surface[17 * w + 33];
  const uint32_t r = ((sample >> 11) * 255 + 15) / 31;
  const uint32_t g = (((sample >> 5) & 63) * 255 + 31) / 63;
  const uint32_t b = ((sample & 31) * 255 + 15) / 31;
  EXPECT_EQ(frame[17 * 320 + 33], 0xFF000000u | r << 16 | g << 8 | b);
  std::vector<uint32_t> shown;
  ASSERT_TRUE(display->ReadBack(shown));
  EXPECT_EQ(shown, frame);
}

TEST_F(SdlWindowTest, AnUnchangedFrameIsShownAgainOnlyAfterTheWindowLostIt) {
  SdlDisplayWindow* display = backend_->Display(window_);
  ASSERT_NE(display, nullptr);
  std::vector<uint32_t> surface(320u * 240u, 0x336699u);
  PresentedPixels p = ShowWholeFrame(*display, surface);
  const int shown = display->ShowCount();
  // A still screen's once-a-second frame: the window shows it already.
  display->Present(p);
  EXPECT_EQ(display->ShowCount(), shown);
  surface[239u * 320u + 5u] = 0xFFFFFFu;
  display->Present(p);
  EXPECT_EQ(display->ShowCount(), shown + 1);
  // A part whose last pixels are not a whole block of four.
  surface[10u * 320u + 319u] = 0x00FF00u;
  p.x = 2;
  p.width = 318;
  p.pixels = surface.data() + 2;
  display->Present(p);
  EXPECT_EQ(display->ShowCount(), shown + 2);
  std::vector<uint32_t> back;
  ASSERT_TRUE(display->ReadBack(back));
  EXPECT_EQ(back[239u * 320u + 5u], 0xFFFFFFFFu);
  EXPECT_EQ(back[10u * 320u + 319u], 0xFF00FF00u);
  // Something came over the window: the same frame is shown again.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(backend_->NativeWindow(window_));
  ASSERT_EQ(SDL_PushEvent(&exposed), 1);
  EXPECT_FALSE(Only(PumpUntil(1, {wm::Paint}), {wm::Paint}).empty());
  const int afterExpose = display->ShowCount();
  display->Present(p);
  EXPECT_EQ(display->ShowCount(), afterExpose + 1);
}

// Changes far apart are shown as bands of their own rows, each as wide as
// its rows' changes: two pixels at opposite corners hand over two pixels,
// not the rectangle between them. Rows next to each other make one band.
TEST_F(SdlWindowTest, ChangesApartAreShownAsBandsOfTheirOwnRows) {
  SdlDisplayWindow* display = backend_->Display(window_);
  ASSERT_NE(display, nullptr);
  std::vector<uint32_t> surface(320u * 240u, 0x336699u);
  const PresentedPixels p = ShowWholeFrame(*display, surface);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pixels;  // x, y
    long long shown;
  };
  const Case cases[] = {
      {"two corners", {{5, 10}, {300, 200}}, 2},
      {"rows next to each other", {{5, 50}, {300, 51}}, 296 * 2},
      {"one row", {{7, 90}, {9, 90}}, 3},
  };
  uint32_t colour = 0xFFFFFFu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    colour ^= 0x00FF00u;
    for (auto [x, y] : c.pixels) surface[static_cast<size_t>(y) * 320u + static_cast<size_t>(x)] = colour;
    const long long before = display->ShownPixels();
    display->Present(p);
    EXPECT_EQ(display->ShownPixels() - before, c.shown);
    std::vector<uint32_t> back;
    ASSERT_TRUE(display->ReadBack(back));
    for (auto [x, y] : c.pixels)
      EXPECT_EQ(back[static_cast<size_t>(y) * 320u + static_cast<size_t>(x)], 0xFF000000u | colour);
  }
}

TEST_F(SdlWindowTest, AFullScreenWindowCoversTheDesktopAndKeepsItsFrameSize) {
  WindowSpec spec;
  spec.title = L"full";
  spec.rect = {0, 0, 320, 240};
  spec.fullScreen = true;
  spec.visible = true;
  const WindowHandle full = Windows().CreateWindow(spec, nullptr);
  ASSERT_NE(full, 0u);
  // The X server's size of the window, not SDL's idea of it: without a window
  // manager nothing else would enlarge it. The server may take a while.
  const WindowRect desktop = backend_->DesktopRect();
  const std::string covers = "xwininfo -id " + std::to_string(backend_->X11WindowId(full)) +
                             " | grep -q 'Width: " + std::to_string(desktop.width) + "$'";
  bool covered = false;
  for (const uint32_t end = SDL_GetTicks() + 60000; !covered && SDL_GetTicks() < end;) {
    Pump(50);
    covered = test_support::XvfbDisplay::Run(covers) == 0;
  }
  EXPECT_TRUE(covered);
  SdlDisplayWindow* display = backend_->Display(full);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->Frame().size(), 320u * 240u);
  Windows().DestroyWindow(full);
}

TEST_F(SdlWindowTest, ClipboardCursorsAndMouseLeave) {
  EXPECT_TRUE(Windows().SetClipboardText(L"caf\u00e9 \u4e2d"));
  EXPECT_EQ(Windows().ClipboardText(), L"caf\u00e9 \u4e2d");
  for (SystemCursor c : {SystemCursor::IBeam, SystemCursor::None, SystemCursor::Hand}) {
    Windows().SetCursor(c);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c == SystemCursor::None ? SDL_DISABLE : SDL_ENABLE);
  }
  const Uint32 id = SDL_GetWindowID(backend_->NativeWindow(window_));
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = 5;
  e.motion.y = 6;
  SDL_PushEvent(&e);
  Pump(50);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(Windows().MousePosition(window_, x, y));
  EXPECT_EQ(x, 5);
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_LEAVE;
  SDL_PushEvent(&e);
  Pump(50);
  EXPECT_FALSE(Windows().MousePosition(window_, x, y));
  const WindowRect work = Windows().WorkArea();
  EXPECT_GT(work.width, 0);
  EXPECT_GT(work.height, 0);
}

}  // namespace
}  // namespace platform::sdl
