#pragma once
#include <cstdint>

namespace platform {

// The result of every call of the surface service: negative is a failure. The
// values are the ones the display's callers compare and name.
using HResult = int32_t;

constexpr bool Failed(HResult result) { return result < 0; }

namespace dderr {

constexpr HResult Make(uint32_t code) { return static_cast<HResult>(0x88760000u | code); }

constexpr HResult kOk = 0;
constexpr HResult kGeneric = static_cast<HResult>(0x80004005u);
constexpr HResult kUnsupported = static_cast<HResult>(0x80004001u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kInvalidParams = static_cast<HResult>(0x80070057u);
constexpr HResult kInvalidMode = Make(120);
constexpr HResult kInvalidObject = Make(130);
constexpr HResult kInvalidPixelFormat = Make(145);
constexpr HResult kInvalidRect = Make(150);
constexpr HResult kNoCooperativeLevelSet = Make(212);
constexpr HResult kNoExclusiveMode = Make(225);
constexpr HResult kNotFound = Make(255);
constexpr HResult kOutOfVideoMemory = Make(380);
constexpr HResult kSurfaceBusy = Make(430);
constexpr HResult kSurfaceLost = Make(450);
constexpr HResult kTooBigSize = Make(480);
constexpr HResult kUnsupportedFormat = Make(510);
constexpr HResult kPrimarySurfaceAlreadyExists = Make(564);
constexpr HResult kNoHwnd = Make(569);
constexpr HResult kNotFlippable = Make(582);
constexpr HResult kNotLocked = Make(584);
constexpr HResult kUnsupportedMode = Make(590);

}  // namespace dderr

// Channel masks of a pixel; 8-bit pixels are palette indices and have none.
struct PixelFormat {
  uint32_t bitCount = 32;
  uint32_t redMask = 0xFF0000;
  uint32_t greenMask = 0xFF00;
  uint32_t blueMask = 0xFF;

  int BytesPerPixel() const { return static_cast<int>((bitCount + 7) / 8); }
  bool operator==(const PixelFormat&) const = default;
};

// The formats a desktop or a full-screen mode can have.
constexpr PixelFormat kFormatRgb32{32, 0xFF0000, 0xFF00, 0xFF};
constexpr PixelFormat kFormatBgr32{32, 0xFF, 0xFF00, 0xFF0000};
constexpr PixelFormat kFormatRgb24{24, 0xFF0000, 0xFF00, 0xFF};
constexpr PixelFormat kFormat565{16, 0xF800, 0x07E0, 0x001F};
constexpr PixelFormat kFormat555{16, 0x7C00, 0x03E0, 0x001F};
constexpr PixelFormat kFormat8{8, 0, 0, 0};

struct SurfaceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const SurfaceRect&) const = default;
};

// What a surface is and where it lives.
constexpr uint32_t kCapsBackBuffer = 0x4;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsFlip = 0x10;
constexpr uint32_t kCapsOffscreenPlain = 0x40;
constexpr uint32_t kCapsPrimarySurface = 0x200;
constexpr uint32_t kCapsSystemMemory = 0x800;
constexpr uint32_t kCaps3DDevice = 0x2000;
constexpr uint32_t kCapsVideoMemory = 0x4000;

// Which fields of a surface description are given.
constexpr uint32_t kDescCaps = 0x1;
constexpr uint32_t kDescHeight = 0x2;
constexpr uint32_t kDescWidth = 0x4;
constexpr uint32_t kDescPitch = 0x8;
constexpr uint32_t kDescBackBufferCount = 0x20;
constexpr uint32_t kDescPixelFormat = 0x1000;
constexpr uint32_t kDescSrcColorKey = 0x10000;

struct ColorKey {
  uint32_t low = 0;
  uint32_t high = 0;
};

struct SurfaceDesc {
  uint32_t flags = 0;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int backBufferCount = 0;
  uint32_t caps = 0;
  PixelFormat format;
  ColorKey srcColorKey;
  void* pixels = nullptr;  // set by Lock
};

constexpr uint32_t kLockWait = 0x1;
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockWriteOnly = 0x20;

constexpr uint32_t kBltColorFill = 0x400;
constexpr uint32_t kBltKeySrc = 0x8000;
constexpr uint32_t kBltKeySrcOverride = 0x10000;
constexpr uint32_t kBltWait = 0x1000000;

struct BltFx {
  uint32_t fillColor = 0;  // a raw pixel value of the destination's format
  ColorKey srcColorKey;    // with kBltKeySrcOverride
};

constexpr uint32_t kColorKeySrcBlt = 0x8;

constexpr uint32_t kCoopFullScreen = 0x1;
constexpr uint32_t kCoopNormal = 0x8;
constexpr uint32_t kCoopExclusive = 0x10;

constexpr uint32_t kFlipWait = 0x1;

}  // namespace platform
