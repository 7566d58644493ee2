/*
 * Tests the in-memory surface service through its public calls: locking, blits, flip chains,
 * injected faults and video memory. The fixture resets the process-wide DisplaySystem around every
 * test and holds one service object, and its helpers make surfaces, fill them and read single
 * pixels back. Tests that need another machine reset the system with their own description.
 * Surfaces are counted by hand, so each test releases what it made, and a CountingWindow stands in
 * for the screen where presenting matters.
 */
#include "platform/ddraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/display_window.h"

namespace platform {
namespace {

// DisplaySystem outlives each test, so it is reset on both sides: before, to start from a default
// machine, and after, so that faults or a changed mode do not reach the next test.
class DDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DisplaySystem::Get().Reset();
    ASSERT_EQ(DirectDrawCreateEx(&dd), dderr::kOk);
  }
  void TearDown() override {
    // Released before the reset, while the system still has the state the object was working with.
    // The pointer is null if creation failed in SetUp.
    if (dd != nullptr) dd->Release();
    DisplaySystem::Get().Reset();
  }

  // Returns a surface with one reference, which the test must release. It uses EXPECT because a
  // function that returns a value cannot contain a fatal assertion, so after a failure the result
  // may be null.
  DirectDrawSurface* Offscreen(int w, int h, const PixelFormat& format = kFormatRgb32,
                               uint32_t caps = kCapsOffscreenPlain | kCapsSystemMemory) {
    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescWidth | kDescHeight | kDescPixelFormat;
    desc.width = w;
    desc.height = h;
    desc.caps = caps;
    desc.format = format;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s), dderr::kOk);
    return s;
  }

  // The read-only lock matters: unlocking a write lock presents the surface, which would disturb
  // the present counts in the flip tests. The surface must not be locked already. v starts at zero
  // because only the pixel's own bytes are copied over it.
  static uint32_t Get(DirectDrawSurface* s, int x, int y) {
    SurfaceDesc d;
    EXPECT_EQ(s->Lock(nullptr, &d, kLockWait | kLockReadOnly), dderr::kOk);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(d.pixels) + y * d.pitch + x * d.format.BytesPerPixel(),
                d.format.BytesPerPixel());
    EXPECT_EQ(s->Unlock(nullptr), dderr::kOk);
    return v;
  }

  // A null rectangle fills the whole surface. A failed assertion here ends only this helper, and
  // the calling test goes on.
  static void Fill(DirectDrawSurface* s, uint32_t value, const SurfaceRect* rect = nullptr) {
    BltFx fx;
    fx.fillColor = value;
    ASSERT_EQ(s->Blt(rect, nullptr, nullptr, kBltColorFill | kBltWait, &fx), dderr::kOk);
  }

  DirectDraw* dd = nullptr;
};

TEST_F(DDrawTest, LockGivesPitchAndFormatPerDepth) {
  struct Case {
    PixelFormat format;
    int width;
    int pitch;
  };
  // Expected pitches are the row bytes rounded up to a multiple of four: 5 * 4 = 20 stays, 5 * 2 =
  // 10 becomes 12, 3 * 2 = 6 becomes 8, 5 * 3 = 15 becomes 16 and 5 * 1 becomes 8.
  for (const Case& c : {Case{kFormatRgb32, 5, 20}, Case{kFormat565, 5, 12}, Case{kFormat555, 3, 8},
                        Case{kFormatRgb24, 5, 16}, Case{kFormat8, 5, 8}}) {
    DirectDrawSurface* s = Offscreen(c.width, 2, c.format);
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, kLockWait), dderr::kOk);
    EXPECT_EQ(d.pitch, c.pitch);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.width, c.width);
    // A second lock while locked is refused; unlocking twice too.
    SurfaceDesc again;
    // kLockWait changes nothing here: the refusal comes at once, without waiting for the first
    // lock to end.
    EXPECT_EQ(s->Lock(nullptr, &again, kLockWait), dderr::kSurfaceBusy);
    EXPECT_EQ(s->Unlock(nullptr), dderr::kOk);
    EXPECT_EQ(s->Unlock(nullptr), dderr::kNotLocked);
    s->Release();
  }
}

TEST_F(DDrawTest, LockOfARectanglePointsAtItsCorner) {
  DirectDrawSurface* s = Offscreen(8, 8, kFormat565);
  Fill(s, 0);
  SurfaceDesc d;
  const SurfaceRect r{3, 2, 5, 4};
  ASSERT_EQ(s->Lock(&r, &d, kLockWait), dderr::kOk);
  const uint16_t v = 0xABCD;
  // Written through the returned pointer with no offset added. Eight 2-byte pixels give a pitch of
  // 16, so the corner (3, 2) lies 2 * 16 + 3 * 2 = 38 bytes into the surface.
  std::memcpy(d.pixels, &v, 2);
  ASSERT_EQ(s->Unlock(nullptr), dderr::kOk);
  EXPECT_EQ(Get(s, 3, 2), 0xABCDu);
  // Its right edge of 9 passes the width of 8. A lock is refused in that case, never cut to fit.
  const SurfaceRect outside{6, 6, 9, 7};
  EXPECT_EQ(s->Lock(&outside, &d, kLockWait), dderr::kInvalidRect);
  s->Release();
}

TEST_F(DDrawTest, BltCopiesScalesKeysAndClips) {
  DirectDrawSurface* src = Offscreen(2, 2);
  DirectDrawSurface* dst = Offscreen(4, 4);
  Fill(dst, 0x111111);
  const uint32_t colours[4] = {0xA, 0xB, 0xC, 0xD};
  for (int i = 0; i < 4; ++i) {
    // Walks the four pixels row by row: i = 2 gives {0, 1, 1, 2}, the lower left one, so the
    // source reads A B over C D.
    const SurfaceRect r{i % 2, i / 2, i % 2 + 1, i / 2 + 1};
    Fill(src, colours[i], &r);
  }
  // Scaled 2x by the nearest pixel.
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, kBltWait, nullptr), dderr::kOk);
  // Destination column x reads source column x * 2 / 4, so 0 and 1 read column 0 while 2 and 3
  // read column 1. Rows work the same way, which puts A at (1, 1), B at (2, 1) and D at (3, 3).
  EXPECT_EQ(Get(dst, 1, 1), 0xAu);
  EXPECT_EQ(Get(dst, 2, 1), 0xBu);
  EXPECT_EQ(Get(dst, 3, 3), 0xDu);

  // The source key skips matching pixels.
  Fill(dst, 0x111111);
  // Low and high are equal, so exactly one value is skipped. The key stays on src afterwards, but
  // later blits do not pass kBltKeySrc and so ignore it.
  ColorKey key{0xB, 0xB};
  ASSERT_EQ(src->SetColorKey(kColorKeySrcBlt, &key), dderr::kOk);
  const SurfaceRect d2{0, 0, 2, 2};
  ASSERT_EQ(dst->Blt(&d2, src, nullptr, kBltWait | kBltKeySrc, nullptr), dderr::kOk);
  EXPECT_EQ(Get(dst, 0, 0), 0xAu);
  EXPECT_EQ(Get(dst, 1, 0), 0x111111u);

  // Outside the surface without a clipper: refused; with one: cut.
  const SurfaceRect off{3, 3, 5, 5};
  EXPECT_EQ(dst->Blt(&off, src, nullptr, kBltWait, nullptr), dderr::kInvalidRect);
  DirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper), dderr::kOk);
  ASSERT_EQ(dst->SetClipper(clipper), dderr::kOk);
  // SetClipper took its own reference, so the clipper lives until dst is freed.
  clipper->Release();
  ASSERT_EQ(dst->Blt(&off, src, nullptr, kBltWait, nullptr), dderr::kOk);
  EXPECT_EQ(Get(dst, 3, 3), 0xAu);  // the source's top left lands there

  // Formats must agree; an empty rectangle is invalid.
  DirectDrawSurface* other = Offscreen(2, 2, kFormat565);
  EXPECT_EQ(dst->Blt(nullptr, other, nullptr, kBltWait, nullptr), dderr::kUnsupportedFormat);
  // Left equals right, so the width is zero. This is refused even though dst now has a clipper,
  // since the empty test comes before any clipping.
  const SurfaceRect empty{1, 1, 1, 2};
  EXPECT_EQ(dst->Blt(&empty, src, nullptr, kBltWait, nullptr), dderr::kInvalidRect);
  other->Release();
  src->Release();
  dst->Release();
}

// Every pixel of a stretch, up and down, cut by a clipper, keyed or not, in
// both pixel sizes, is the source's nearest pixel; a keyed pixel leaves each
// row's own background.
TEST_F(DDrawTest, AStretchTakesEachPixelsNearestSourcePixel) {
  // The source size, the destination rectangle on a 12 x 9 surface, whether the key is used, and
  // the format. Several destinations reach past the edges on purpose, and one case shrinks 13 x 8
  // to 5 x 3.
  struct Case {
    int sw, sh;
    SurfaceRect dest;
    bool keyed;
    PixelFormat format;
  };
  const Case cases[] = {
      {5, 3, {0, 0, 13, 8}, false, kFormatRgb32}, {5, 3, {-4, 2, 13, 11}, true, kFormatRgb32},
      {13, 8, {1, 1, 6, 4}, false, kFormatRgb32}, {5, 3, {0, 0, 12, 7}, true, kFormat565},
      {5, 3, {-2, -1, 11, 9}, false, kFormat565}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                 std::to_string(c.dest.left) + "," + std::to_string(c.dest.top));
    DirectDrawSurface* src = Offscreen(c.sw, c.sh, c.format);
    DirectDrawSurface* dst = Offscreen(12, 9, c.format);
    DirectDrawClipper* clipper = nullptr;
    // No clip rectangle is set: having a clipper at all is what lets destinations beyond the edges
    // be cut and not refused.
    ASSERT_EQ(dd->CreateClipper(0, &clipper), dderr::kOk);
    ASSERT_EQ(dst->SetClipper(clipper), dderr::kOk);
    clipper->Release();
    // Gives every source pixel its own value, as no source is 16 or more pixels wide. The largest
    // is 1 + 12 + 16 * 7 = 125, well below the backgrounds from 0x500 up, so a wrong pixel cannot
    // pass for a right one.
    const auto source = [&](int x, int y) { return static_cast<uint32_t>(1 + x + 16 * y); };
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) {
        const SurfaceRect r{x, y, x + 1, y + 1};
        Fill(src, source(x, y), &r);
      }
    // Each row gets its own background. If a keyed stretch copied the row above in place of
    // leaving skipped pixels alone, the wrong row's value would show.
    for (int y = 0; y < 9; ++y) {
      const SurfaceRect r{0, y, 12, y + 1};
      Fill(dst, 0x500u + static_cast<uint32_t>(y), &r);
    }
    // Covers the values 2 and 3, two neighbouring pixels in the source's top row. The key is set
    // in every case, so the unkeyed ones also check that it is ignored without the flag.
    ColorKey key{source(1, 0), source(2, 0)};
    ASSERT_EQ(src->SetColorKey(kColorKeySrcBlt, &key), dderr::kOk);
    ASSERT_EQ(dst->Blt(&c.dest, src, nullptr, kBltWait | (c.keyed ? kBltKeySrc : 0), nullptr),
              dderr::kOk);
    // Measured on the uncut rectangle, because clipping must not change the stretch ratio.
    const int dw = c.dest.right - c.dest.left, dh = c.dest.bottom - c.dest.top;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x) {
        uint32_t want = 0x500u + static_cast<uint32_t>(y);
        if (x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom) {
          // For the destination {-4, 2, 13, 11}, pixel (0, 2) maps to column 4 * 5 / 17 = 1 and
          // row 0. Its value 2 lies in the key range, so the background 0x502 is expected there.
          const uint32_t v = source((x - c.dest.left) * c.sw / dw, (y - c.dest.top) * c.sh / dh);
          if (!c.keyed || v < key.low || v > key.high) want = v;
        }
        ASSERT_EQ(Get(dst, x, y), want) << "at " << x << "," << y;
      }
    src->Release();
    dst->Release();
  }
}

TEST_F(DDrawTest, OverlappingBltWithinOneSurface) {
  DirectDrawSurface* s = Offscreen(4, 1);
  for (int x = 0; x < 4; ++x) {
    const SurfaceRect r{x, 0, x + 1, 1};
    Fill(s, static_cast<uint32_t>(x + 1), &r);
  }
  const SurfaceRect from{0, 0, 3, 1};
  const SurfaceRect to{1, 0, 4, 1};
  // Moves 1 2 3 one pixel to the right over 1 2 3 4, giving 1 1 2 3. Reading pixels already
  // overwritten by the same blit could smear the first value along the row.
  ASSERT_EQ(s->Blt(&to, s, &from, kBltWait, nullptr), dderr::kOk);
  EXPECT_EQ(Get(s, 0, 0), 1u);
  EXPECT_EQ(Get(s, 1, 0), 1u);
  EXPECT_EQ(Get(s, 2, 0), 2u);
  EXPECT_EQ(Get(s, 3, 0), 3u);
  s->Release();
}

// Counts presents and keeps the last one. The copy holds a pointer into the surface's memory, so
// its pixels may be read only while that surface lives; the tests look just at the sizes.
class CountingWindow : public DisplayWindow {
 public:
  int ClientX() const override { return 0; }
  int ClientY() const override { return 0; }
  int ClientWidth() const override { return 640; }
  int ClientHeight() const override { return 480; }
  void Present(const PresentedPixels& p) override {
    ++presents;
    last = p;
  }
  int presents = 0;
  PresentedPixels last;
};

TEST_F(DDrawTest, FullScreenModeFlipChainAndRestore) {
  CountingWindow window;
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescBackBufferCount;
  desc.backBufferCount = 1;
  desc.caps = kCapsPrimarySurface | kCapsFlip | kCapsComplex;
  DirectDrawSurface* primary = nullptr;
  // A flip chain and a mode change need the exclusive level.
  EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), dderr::kNoExclusiveMode);
  ASSERT_EQ(dd->SetCooperativeLevel(&window, kCoopNormal), dderr::kOk);
  EXPECT_EQ(dd->CreateSurface(&desc, &primary), dderr::kNoExclusiveMode);
  ASSERT_EQ(dd->SetCooperativeLevel(&window, kCoopExclusive | kCoopFullScreen), dderr::kOk);
  EXPECT_EQ(dd->SetDisplayMode(801, 600, 16), dderr::kInvalidMode);
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 16), dderr::kOk);
  ASSERT_EQ(dd->CreateSurface(&desc, &primary), dderr::kOk);
  DirectDrawSurface* second = nullptr;
  // The first primary surface is still alive, and only one may exist at a time.
  EXPECT_EQ(dd->CreateSurface(&desc, &second), dderr::kPrimarySurfaceAlreadyExists);
  SurfaceDesc pd;
  ASSERT_EQ(primary->GetSurfaceDesc(&pd), dderr::kOk);
  // The description gave no size or format; both come from the mode just set, where 16 bits means
  // the machine's format16.
  EXPECT_EQ(pd.width, 800);
  EXPECT_EQ(pd.format, kFormat565);

  DirectDrawSurface* back = nullptr;
  ASSERT_EQ(primary->GetAttachedSurface(kCapsBackBuffer, &back), dderr::kOk);
  Fill(back, 0x1234);
  // Taken after the back buffer was filled, so the difference counts the flip alone.
  const int before = window.presents;
  ASSERT_EQ(primary->Flip(nullptr, kFlipWait), dderr::kOk);
  // The fill touched only the back buffer, so finding its value here shows that the flip copied it
  // to the front.
  EXPECT_EQ(Get(primary, 5, 5), 0x1234u);
  EXPECT_EQ(window.presents, before + 1);
  // The whole back buffer was written, so the flip presents the full width and not a part of it.
  EXPECT_EQ(window.last.width, 800);
  EXPECT_EQ(back->Flip(nullptr, 0), dderr::kNotFlippable);
  // Drops the reference from GetAttachedSurface. The chain still holds its own, which goes when
  // the primary surface is freed.
  back->Release();
  primary->Release();

  // Back to the normal level: the desktop's mode returns.
  ASSERT_EQ(dd->SetCooperativeLevel(&window, kCoopNormal), dderr::kOk);
  EXPECT_EQ(DisplaySystem::Get().ScreenWidth(), 1024);
  EXPECT_EQ(DisplaySystem::Get().ScreenFormat(), kFormatRgb32);
}

TEST_F(DDrawTest, AFlipReturnsAtTheNextRefresh) {
  for (unsigned hz : {60u, 75u, 100u, 0u}) {
    SCOPED_TRACE(hz);
    // Each pass needs a machine with its own refresh rate, so the old object is given up before
    // the reset and a new one is made afterwards.
    dd->Release();
    DisplayMachine machine;
    machine.monitorFrequency = hz;  // 0: unknown, taken as 60
    DisplaySystem::Get().Reset(machine);
    ASSERT_EQ(DirectDrawCreateEx(&dd), dderr::kOk);
    CountingWindow window;
    ASSERT_EQ(dd->SetCooperativeLevel(&window, kCoopExclusive | kCoopFullScreen), dderr::kOk);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 32), dderr::kOk);
    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescBackBufferCount;
    desc.backBufferCount = 1;
    desc.caps = kCapsPrimarySurface | kCapsFlip | kCapsComplex;
    DirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary), dderr::kOk);
    VirtualClock clock(1000);
    // The loop below ends because the sleep inside Flip moves this clock on, so the test takes no
    // real second. Nothing is drawn, which also shows that a flip with no changes still waits.
    SetVirtualClock(&clock);
    // A second of flipping, as a loop that draws nothing else does.
    int flips = 0;
    while (clock.NowUs() < 2000000) {
      ASSERT_EQ(primary->Flip(nullptr, kFlipWait), dderr::kOk);
      ++flips;
    }
    // Must be undone before clock goes out of scope at the end of the pass, since the service was
    // given its address.
    SetVirtualClock(nullptr);
    // One flip per refresh. At 75 Hz the period is 13333, and the 75th refresh after the first
    // second falls at 150 * 13333 = 1999950; rounded up to a whole millisecond, that reaches the
    // end of the loop.
    EXPECT_EQ(flips, static_cast<int>(hz == 0 ? 60 : hz));
    primary->Release();
    ASSERT_EQ(dd->SetCooperativeLevel(&window, kCoopNormal), dderr::kOk);
  }
}

TEST_F(DDrawTest, InjectedFaultsHitTheChosenCall) {
  DisplaySystem& system = DisplaySystem::Get();
  // A skip of 1 lets the first call through and the default count of 1 fails the second, so the
  // third works again.
  system.InjectFault("CreateSurface", dderr::kOutOfVideoMemory, 1);
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescWidth | kDescHeight;
  desc.width = desc.height = 4;
  desc.caps = kCapsOffscreenPlain;
  DirectDrawSurface* a = nullptr;
  DirectDrawSurface* b = nullptr;
  DirectDrawSurface* c = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &a), dderr::kOk);
  EXPECT_EQ(dd->CreateSurface(&desc, &b), dderr::kOutOfVideoMemory);
  EXPECT_EQ(dd->CreateSurface(&desc, &c), dderr::kOk);
  // The failed call is counted too.
  EXPECT_EQ(system.CallCount("CreateSurface"), 3);

  // A negative count fails every call until the faults are cleared.
  system.InjectFault("Blt", dderr::kSurfaceLost, 0, -1);
  EXPECT_EQ(a->Blt(nullptr, c, nullptr, 0, nullptr), dderr::kSurfaceLost);
  EXPECT_EQ(a->Blt(nullptr, c, nullptr, 0, nullptr), dderr::kSurfaceLost);
  system.ClearFaults();
  // Succeeds without Restore: the injected result was only returned, and neither surface was
  // marked as lost.
  EXPECT_EQ(a->Blt(nullptr, c, nullptr, 0, nullptr), dderr::kOk);

  system.InjectFault("DirectDrawCreateEx", dderr::kGeneric);
  DirectDraw* failed = nullptr;
  EXPECT_EQ(DirectDrawCreateEx(&failed), dderr::kGeneric);
  // A failed creation leaves a null pointer, so there is no object to release. The fixture's own
  // dd is not affected.
  EXPECT_EQ(failed, nullptr);
  a->Release();
  c->Release();
}

TEST_F(DDrawTest, VideoMemoryAndMonitor) {
  DisplayMachine machine;
  machine.videoMemory = 1000;
  machine.monitorFrequency = 0;
  machine.hasCreateEx = false;
  // The fixture's dd was made before this reset and keeps working, as the calls below are answered
  // from the new machine.
  DisplaySystem::Get().Reset(machine);
  EXPECT_EQ(FindDirectDrawEntry("DirectDrawCreateEx"), nullptr);
  EXPECT_NE(FindDirectDrawEntry("DirectDrawCreate"), nullptr);

  unsigned hz = 7;
  // A frequency of 0 makes the query fail, whereas Flip treats the same 0 as 60.
  EXPECT_TRUE(Failed(dd->GetMonitorFrequency(&hz)));
  uint32_t total = 0, free = 0;
  ASSERT_EQ(dd->GetAvailableVidMem(kCapsVideoMemory, &total, &free), dderr::kOk);
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(free, 1000u);
  // 10 x 10 x 4 bytes fit once; the second asks in vain.
  DirectDrawSurface* first =
      Offscreen(10, 10, kFormatRgb32, kCapsOffscreenPlain | kCapsVideoMemory);
  ASSERT_EQ(dd->GetAvailableVidMem(kCapsVideoMemory, &total, &free), dderr::kOk);
  // The surface takes 10 rows of 40 bytes, leaving 1000 - 400 = 600.
  EXPECT_EQ(free, 600u);
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescWidth | kDescHeight;
  desc.width = desc.height = 10;
  desc.caps = kCapsOffscreenPlain | kCapsVideoMemory;
  DirectDrawSurface* second = nullptr;
  DirectDrawSurface* third = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &second), dderr::kOk);  // 200 bytes left
  // This one needs 400 bytes as well, but after two surfaces only 600 - 400 = 200 are free.
  // Nothing is created, so third is not released below.
  EXPECT_EQ(dd->CreateSurface(&desc, &third), dderr::kOutOfVideoMemory);
  first->Release();
  second->Release();
  ASSERT_EQ(dd->GetAvailableVidMem(kCapsVideoMemory, &total, &free), dderr::kOk);
  // Each surface's destructor returned its 400 bytes, and the refused request took none.
  EXPECT_EQ(free, 1000u);
}

}  // namespace
}  // namespace platform
