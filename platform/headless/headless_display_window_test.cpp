/*
 * Draws on a primary surface through the DirectDraw layer and reads the result back from a
 * headless window, counting the presents. The display system is shared by the process, so the test
 * resets it to a known desktop first and to its defaults at the end.
 */
#include "platform/headless/headless_display_window.h"

#include <gtest/gtest.h>

#include "platform/ddraw.h"

namespace platform {
namespace {

TEST(HeadlessDisplayWindow, KeepsWhatThePrimarySurfaceShows) {
  DisplayMachine machine;
  machine.desktopWidth = 320;
  machine.desktopHeight = 200;
  machine.desktopFormat = kFormat555;
  DisplaySystem::Get().Reset(machine);
  HeadlessDisplayWindow window(100, 50, 10, 20);
  DirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(&dd), dderr::kOk);
  ASSERT_EQ(dd->SetCooperativeLevel(&window, kCoopNormal), dderr::kOk);
  SurfaceDesc desc;
  desc.flags = kDescCaps;
  desc.caps = kCapsPrimarySurface;
  DirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary), dderr::kOk);
  EXPECT_EQ(window.PresentCount(), 0);

  BltFx fx;
  fx.fillColor = 0x7C00;
  // Right and bottom are exclusive, so this fills two pixels, (12, 22) and (13, 22). They are read
  // back at the same coordinates although the window's client area starts at (10, 20): the frame
  // covers the desktop, not the window.
  const SurfaceRect r{12, 22, 14, 23};
  ASSERT_EQ(primary->Blt(&r, nullptr, nullptr, kBltColorFill, &fx), dderr::kOk);
  EXPECT_EQ(window.PresentCount(), 1);
  EXPECT_EQ(window.FrameWidth(), 320);
  EXPECT_EQ(window.FrameFormat(), kFormat555);
  EXPECT_EQ(window.Pixel(12, 22), 0x7C00u);
  EXPECT_EQ(window.Pixel(13, 22), 0x7C00u);
  EXPECT_EQ(window.Pixel(14, 22), 0u);
  EXPECT_EQ(window.Pixel(12, 23), 0u);

  // A write lock shows the whole surface when it ends; a read lock shows nothing.
  SurfaceDesc locked;
  ASSERT_EQ(primary->Lock(nullptr, &locked, kLockWait | kLockReadOnly), dderr::kOk);
  ASSERT_EQ(primary->Unlock(nullptr), dderr::kOk);
  EXPECT_EQ(window.PresentCount(), 1);
  ASSERT_EQ(primary->Lock(nullptr, &locked, kLockWait), dderr::kOk);
  static_cast<uint16_t*>(locked.pixels)[0] = 0x1F;
  ASSERT_EQ(primary->Unlock(nullptr), dderr::kOk);
  EXPECT_EQ(window.PresentCount(), 2);
  EXPECT_EQ(window.Pixel(0, 0), 0x1Fu);
  EXPECT_EQ(window.Frame().size(), 320u * 200u);
  primary->Release();
  dd->Release();
  DisplaySystem::Get().Reset();
}

}  // namespace
}  // namespace platform
