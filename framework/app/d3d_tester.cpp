/*
 * Finds out whether the Direct3D device draws correctly by drawing small pictures into an
 * offscreen surface and comparing the pixels read back. Run drives it: Init checks video memory,
 * the stored outcome, the driver and the texture formats and makes the device, then RunTests draws
 * four blends and a clipped pattern. A failed call travels as a TestException and ends as
 * failureReason, while lesser findings end in warning. The outcome is kept in the registry for the
 * same adapter and memory limits, and passes through the application's demo so that playback
 * repeats it.
 */
#include "framework/app/d3d_tester.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "framework/app/quib_app_base.h"
#include "framework/d3d/d3d_span_pipeline.h"
#include "framework/d3d/texture_data.h"
#include "framework/ddimage/dx_result_name.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"
#include "platform/file_names.h"
#include "platform/registry_store.h"

namespace Quib {

using namespace platform;
using namespace platform::d3d;

// Init sets this from the formats the device offers and makes the textures to match; DrawPiece
// goes by it when writing texels, so the two must agree.
bool gD3DTestTextures32 = true;

namespace {

// Squared RGB distance above which a read-back pixel is wrong.
constexpr int kTolerance = 768;
// The edge of the square test textures, and so also the divisor for texture coordinates in
// DrawPiece.
constexpr int kPiece = 64;
// ReadCachedResults rejects an entry with another number, so raising this makes stored outcomes be
// tested again.
constexpr uint32_t kCacheVersion = 2;
constexpr uint32_t kDrawWait = 1;

// The top set bit of a mask, 0 when no bit above bit 0 is set.
int HighestSetBit(uint32_t mask) { return mask > 1 ? std::bit_width(mask) - 1 : 0; }

// The channel's bits moved so that the mask's top bit lands on `top`.
uint32_t Channel(uint32_t pixel, uint32_t mask, int top) {
  // For a 5-6-5 pixel the red mask 0xF800 has top bit 15, so with top 23 the value moves up by 8
  // and full red becomes 0xF80000. The low bits stay zero: white reads back as F8FCF8, a squared
  // distance of 107 from true white and well within kTolerance.
  const uint32_t value = pixel & mask;
  const int shift = top - HighestSetBit(mask);
  return shift >= 0 ? value << shift : value >> -shift;
}

template <typename Pixel>
void ReadSurface(D3DTestImage& image, const SurfaceDesc& desc) {
  const PixelFormat& f = desc.format;
  const auto* rows = static_cast<const uint8_t*>(desc.pixels);
  for (int y = 0; y < image.height; ++y) {
    // The pitch counts bytes and may exceed the row's pixels, so rows are stepped through a byte
    // pointer and cast afterwards. Pixel must have the size of the surface's pixels.
    const auto* row = reinterpret_cast<const Pixel*>(rows + static_cast<ptrdiff_t>(y) * desc.pitch);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = row[x];
      // Alpha is forced to opaque, and each channel is trimmed to its own byte in case its mask is
      // wider than eight bits.
      image.At(x, y) = 0xFF000000u | (Channel(p, f.redMask, 23) & 0xFF0000u) |
                       (Channel(p, f.greenMask, 15) & 0xFF00u) |
                       (Channel(p, f.blueMask, 7) & 0xFFu);
    }
  }
}

// Enumeration callback: context is the int that Init passes, which gathers one bit for each
// format. Returning kEnumContinue asks for the next one.
HResult CollectFormat(const TextureFormat* format, void* context) {
  *static_cast<int*>(context) |= GetTextureFormatBit(*format);
  return kEnumContinue;
}

// Taking the pointer by reference lets it be nulled, so that Cleanup can run repeatedly without
// releasing twice.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace

// Describes two quads drawn over each other. The fills are texture colours and the colors vertex
// colours; expected is the resulting RGB. The blend texts name the render state calls in error
// messages.
struct D3DTester::BlendTest {
  uint32_t srcBlend;
  uint32_t destBlend;
  const char* srcBlendText;
  const char* destBlendText;
  bool modulateAlpha;
  uint32_t fill1, color1, fill2, color2;
  uint32_t expected;
  const char* failureText;
  const char* warningText;
};

namespace {

// Opaque blue covers the black, then red with alpha 0x80 goes over it: red becomes about 255 * 128
// / 255 = 128 and blue about 127, next to the expected 7F and 7F.
constexpr D3DTester::BlendTest kAlphaBlend{kBlendSrcAlpha,
                                           kBlendInvSrcAlpha,
                                           "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
                                           "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
                                           false,
                                           0xFF0000FF,
                                           0xFFFFFFFF,
                                           0x80FF0000,
                                           0xFFFFFFFF,
                                           0x7F007F,
                                           "Alpha blend Not Supported",
                                           "Alpha blend test not uniform."};
// Both quads are added at full strength over black: 0x40 + 0x40 = 0x80 in each channel.
constexpr D3DTester::BlendTest kAdditiveBlend{kBlendOne,
                                              kBlendOne,
                                              "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE",
                                              "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE",
                                              false,
                                              0xFF404040,
                                              0xFFFFFFFF,
                                              0xFF404040,
                                              0xFFFFFFFF,
                                              0x808080,
                                              "Additive blend not supported.",
                                              "Additive blend test not uniform."};
// The second quad is scaled by its alpha before it is added: 0x80 * 0x80 / 0xFF is about 0x40, and
// with the 0x40 already there that makes 0x80.
constexpr D3DTester::BlendTest kAlphaAddBlend{kBlendSrcAlpha,
                                              kBlendOne,
                                              "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
                                              "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE",
                                              false,
                                              0xFF404040,
                                              0xFFFFFFFF,
                                              0x80808080,
                                              0xFFFFFFFF,
                                              0x808080,
                                              "AlphaAdd blend not supported.",
                                              "AlphaAdd blend test not uniform."};
// The textures are opaque here and the half alpha comes from the second vertex colour. A device
// that ignored it would leave plain red, at a squared distance of 32,513 from the expected colour.
constexpr D3DTester::BlendTest kAlphaModulatedBlend{
    kBlendSrcAlpha,
    kBlendInvSrcAlpha,
    "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
    "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
    true,
    0xFF0000FF,
    0xFFFFFFFF,
    0xFFFF0000,
    0x80FFFFFF,
    0x7F007F,
    "AlphaModulated blend not supported.",
    "AlphaModulated blend test not uniform."};

}  // namespace

// The top byte is ignored. A difference of 16 in all three channels gives 3 * 256 = 768, which
// just passes, as callers count distances above kTolerance.
int ColorDistance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    sum += d * d;
  }
  return sum;
}

// Turns a failed call into an exception carrying the operation and the result's name. Init,
// RunBlendTest and TestClipping catch it, so other callers need a handler of their own.
void CheckDXResult(HResult result, const std::string& operation) {
  if (Failed(result))
    throw D3DTester::TestException("DXError - " + operation + ": " + GetDXResultName(result));
}

// Leaves its arguments untouched and returns false, so Init identifies the adapter through
// DirectDraw.
bool GetD3D8AdapterIdentifier(std::array<uint8_t, 16>&, std::string&, std::string&) {
  return false;
}

// --- D3DTestImage ---

void D3DTestImage::Create(int newWidth, int newHeight) {
  Free();
  // A size of zero or less leaves the image empty, with both dimensions zero.
  if (newWidth <= 0 || newHeight <= 0) return;
  bits.assign(static_cast<size_t>(newWidth) * newHeight, 0);
  width = newWidth;
  height = newHeight;
}

void D3DTestImage::Free() {
  bits.clear();
  bits.shrink_to_fit();
  width = height = 0;
}

void D3DTestImage::FillRect(int x, int y, int rectWidth, int rectHeight, uint32_t color) {
  // Nothing is clipped, so the rectangle must lie inside the image.
  for (int row = y; row < y + rectHeight; ++row) std::fill_n(&At(x, row), rectWidth, color);
}

// Stripes one pixel wide show a shift by a single column, or any smoothing, as wrong pixels.
// CountStripeErrors expects the same pattern.
void D3DTestImage::FillStripes() {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) At(x, y) = x % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
}

void D3DTestImage::Draw(Device* device, Texture* texture, int x, int y, uint32_t color) {
  // The pieces share one texture, so each is uploaded and drawn before the next. An image of 100 x
  // 70 takes four, starting at 0 and 64 in both directions.
  for (int pieceY = 0; pieceY < height; pieceY += kPiece)
    for (int pieceX = 0; pieceX < width; pieceX += kPiece)
      DrawPiece(device, texture, x + pieceX, y + pieceY, pieceX, pieceY, kPiece, kPiece, color);
}

void D3DTestImage::DrawPiece(Device* device, Texture* texture, int screenX, int screenY, int pieceX,
                             int pieceY, int pieceWidth, int pieceHeight, uint32_t color) {
  TextureLock lock;
  // The blend tests refill the same texture between two draws, so the lock waits until it can be
  // had.
  CheckDXResult(texture->Lock(&lock, kLockWait | kLockWriteOnly), "Lock Texture");
  // Pieces at the right and bottom edges shrink: in an image 100 wide the second piece has 100 -
  // 64 = 36 columns.
  const int w = std::min(pieceWidth, width - pieceX);
  const int h = std::min(pieceHeight, height - pieceY);
  auto* out = static_cast<uint8_t*>(lock.pixels);
  // A partial piece would otherwise leave texels of an earlier upload beside it.
  if (w < pieceWidth || h < pieceHeight)
    std::memset(out, 0, static_cast<size_t>(lock.pitch) * lock.height);
  for (int row = 0; row < h; ++row, out += lock.pitch) {
    const uint32_t* in = &At(pieceX, pieceY + row);
    if (gD3DTestTextures32) {
      std::memcpy(out, in, static_cast<size_t>(w) * 4);
    } else {
      auto* texels = reinterpret_cast<uint16_t*>(out);
      for (int i = 0; i < w; ++i) {
        const uint32_t c = in[i];
        // Keeps the top four bits of each channel, in the order alpha, red, green, blue:
        // 0x80FF0000 becomes 0x8F00.
        texels[i] = static_cast<uint16_t>(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) |
                                          ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
      }
    }
  }
  CheckDXResult(texture->Unlock(), "Texture Unlock");

  // Direct3D 7 puts pixel centres at whole coordinates, so moving the quad by half a pixel lines
  // up texels with pixels. Without it the one-pixel stripes could come out smeared or shifted.
  const float x = static_cast<float>(screenX) - 0.5f;
  const float y = static_cast<float>(screenY) - 0.5f;
  // A partial piece uses just the filled part of the texture: 36 columns give 36 / 64 = 0.5625.
  const float uMax = static_cast<float>(w) / kPiece;
  const float vMax = static_cast<float>(h) / kPiece;
  const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The corners run top left, bottom left, top right, bottom right, as a triangle strip needs
  // them.
  const Vertex quad[4] = {{x, y, 0, 1.0f, color, 0, 0, 0},
                          {x, y + fh, 0, 1.0f, color, 0, 0, vMax},
                          {x + fw, y, 0, 1.0f, color, 0, uMax, 0},
                          {x + fw, y + fh, 0, 1.0f, color, 0, uMax, vMax}};
  CheckDXResult(device->SetTexture(0, texture), "SetTexture theTexture");
  CheckDXResult(
      device->DrawPrimitive(PrimitiveType::kTriangleStrip, kFvfTransformedLit, quad, 4, kDrawWait),
      "DrawPrimitive");
  // Unbinds the texture, so the device does not keep it selected when it is next refilled or
  // released.
  CheckDXResult(device->SetTexture(0, nullptr), "SetTexture NULL");
}

void D3DTestImage::ReadSurface32(const SurfaceDesc& desc) { ReadSurface<uint32_t>(*this, desc); }

void D3DTestImage::ReadSurface16(const SurfaceDesc& desc) { ReadSurface<uint16_t>(*this, desc); }

// Gives two answers: wrongPixels counts those too far from expected, while the result demands
// exact equality with the first pixel. A block can thus be close enough everywhere and still not
// uniform. The image must be at least as large as the block.
bool D3DTestImage::CheckUniform(uint32_t expected, int blockWidth, int blockHeight,
                                int& wrongPixels) const {
  wrongPixels = 0;
  bool uniform = true;
  const uint32_t first = At(0, 0);
  for (int y = 0; y < blockHeight; ++y)
    for (int x = 0; x < blockWidth; ++x) {
      const uint32_t p = At(x, y);
      if (ColorDistance(p, expected) > kTolerance) ++wrongPixels;
      if (p != first) uniform = false;
    }
  return uniform;
}

int D3DTestImage::CountStripeErrors(int blockWidth, int blockHeight, int x, int y) const {
  int errors = 0;
  for (int row = 0; row < blockHeight; ++row)
    for (int column = 0; column < blockWidth; ++column) {
      // Columns are counted from the block's left edge, so the block has to start on a black
      // stripe.
      const uint32_t expected = column % 2 == 0 ? 0u : 0xFFFFFFu;
      if (ColorDistance(At(x + column, y + row), expected) > kTolerance) ++errors;
    }
  return errors;
}

// --- D3DTester ---

D3DTester::D3DTester(QuibAppBase* owner) : app(owner) {}

D3DTester::~D3DTester() { Cleanup(); }

void D3DTester::SetVidMemory(uint32_t minimumMB, uint32_t recommendedMB) {
  minVidMemory = minimumMB;
  recVidMemory = recommendedMB;
}

// Returns false so that a test can record its reason and fail in one statement.
bool D3DTester::Fail(const std::string& text) {
  failureReason = text;
  return false;
}

// Returns true, as a warning lets testing go on. It replaces the previous warning, so the last one
// stands.
bool D3DTester::Warn(const std::string& text) {
  warning = text;
  return true;
}

void D3DTester::Run(DisplayWindow* window, DirectDraw* givenDirectDraw) {
  // In playback nothing is tested; the outcome comes from the demo through the calls at the end.
  if (app == nullptr || !app->playing) {
    resultsMustBeStored = false;
    if (Init(window, givenDirectDraw)) {
      // The result is not needed here, because a failing test has left its text in failureReason.
      RunTests();
    } else if (useRegistryCache && !resultsMustBeStored) {
      // The cached outcome stands, or the test failed before the cache was read.
      uint32_t size = 0;
      // Without a buffer the query merely asks whether a value is there, so the outcome counts as
      // new if none was stored before.
      newResult = cacheKey.empty() ||
                  UserRegistry().QueryValue(cacheKey, "FailureReason", nullptr, nullptr, &size) !=
                      RegistryStatus::Ok;
      resultsMustBeStored = true;
    }
    // Writing comes before Cleanup, which clears the cache key.
    if (resultsMustBeStored) WriteCachedResults();
    Cleanup();
  }
  if (app != nullptr) {
    // Recording and playback must make these calls in the same order.
    app->DemoSyncString(failureReason);
    app->DemoSyncString(warning);
    app->DemoSyncBool(newResult);
  }
}

// Returns true when the device is ready and the tests should run. False means either a failure or
// a stored pass that makes testing unnecessary; Run tells them apart by resultsMustBeStored.
bool D3DTester::Init(DisplayWindow* window, DirectDraw* givenDirectDraw) {
  try {
    Cleanup();
    driverYear = 0;
    if (useRegistryCache && app != nullptr && !app->registryKey.empty()) {
      const std::string key = "SOFTWARE\\" + StripTrailingSlash(app->registryKey) + "\\Test3D";
      // If the key cannot be made, cacheKey stays empty, and reading and writing the cache then do
      // nothing.
      if (UserRegistry().CreateKey(key) == RegistryStatus::Ok) cacheKey = key;
    }

    if (givenDirectDraw != nullptr) {
      // Takes a reference of its own, so that Cleanup can release a given object just like a
      // created one.
      givenDirectDraw->AddRef();
      directDraw = givenDirectDraw;
    } else {
      const DirectDrawCreateFn create = FindDirectDrawEntry("DirectDrawCreateEx");
      if (create == nullptr) return Fail("No DirectDrawCreateEx");
      CheckDXResult(create(&directDraw), "DirectDrawCreateEx");
    }

    if (!GetD3D8AdapterIdentifier(deviceGuid, driverName, driverDescription)) {
      DeviceIdentifier id;
      CheckDXResult(directDraw->GetDeviceIdentifier(&id, 0), "GetDeviceIdentifier");
      deviceGuid = id.deviceGuid;
      driverName = id.driver;
      driverDescription = id.description;
    }

    uint32_t total = 0, free = 0;
    const HResult memory = directDraw->GetAvailableVidMem(kCapsVideoMemory, &total, &free);
    if (Failed(memory)) {
      Warn(Format("GetAvailableVidMem failed: %s", GetDXResultName(memory).c_str()));
    } else {
      const DisplaySystem& screen = DisplaySystem::Get();
      // The desktop's own bytes are added to the reported total, in 64 bits so that the sum cannot
      // wrap. A total of 56 MB and a 1920 x 1080 desktop at 32 bits (8,294,400 bytes) make 63
      // after rounding down.
      const uint64_t desktop = static_cast<uint64_t>(screen.ScreenFormat().bitCount / 8) *
                               static_cast<uint64_t>(screen.ScreenWidth()) *
                               static_cast<uint64_t>(screen.ScreenHeight());
      const uint64_t megabytes = (total + desktop) >> 20;
      if (megabytes < minVidMemory) return Fail("Not enough video memory.");
      if (megabytes < recVidMemory) Warn("Low video memory.");
    }

    // The memory warnings stay part of a fresh outcome unless a later one replaces them.
    const std::string memoryWarning = warning;
    if (useRegistryCache) {
      // This needs deviceGuid from the steps above. From the next line on, every outcome is to be
      // stored, including a failure further down.
      if (ReadCachedResults()) return false;
      resultsMustBeStored = true;
    }
    // ReadCachedResults may have filled both texts from an entry that is not being used.
    failureReason.clear();
    warning = memoryWarning;

    // A bare driver name lives with the display service's own drivers.
    driverYear = DriverFileYear(driverName);
    // This has to follow the line that sets driverYear, which the check falls back on.
    if (!IsSupportedDriver(driverDescription))
      Warn(Format("Unsupported video card: %s", driverDescription.c_str()));

    CheckDXResult(QueryDirect3D(directDraw, &direct3D), "QueryInterface IID_IDirect3D7");
    CheckDXResult(directDraw->SetCooperativeLevel(window, kCoopNormal), "SetCooperativeLevel");

    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescWidth | kDescHeight;
    desc.caps = kCaps3DDevice | kCapsOffscreenPlain;
    desc.width = desc.height = 100;
    CheckDXResult(directDraw->CreateSurface(&desc, &renderTarget), "CreateSurface (Primary)");
    SurfaceDesc made;
    (void)renderTarget->GetSurfaceDesc(&made);
    // Sized from the surface actually made, so that the read-back stays within its pixels.
    image.Create(made.width, made.height);

    // The software device draws into 32- and 16-bit targets only, so a depth
    // the read-back cannot test is reported before the device is asked for.
    if (made.format.bitCount != 32 && made.format.bitCount != 16) CopyPrimary();
    CheckDXResult(direct3D->CreateDevice(renderTarget, &device), "CreateDevice");
    // A pipeline that is already set is left alone; the shared one fills in if there is none.
    if (D3DSystem::Get().Pipeline() == nullptr)
      D3DSystem::Get().SetPixelPipeline(&D3DSpanPipeline::Shared());

    int formats = 0;
    CheckDXResult(device->EnumTextureFormats(&CollectFormat, &formats), "EnumTextureFormats");
    // 32-bit textures are preferred; 16-bit ones serve with a warning, and having neither is a
    // failure.
    if ((formats & kTexFormatA8R8G8B8) != 0) {
      gD3DTestTextures32 = true;
    } else {
      Warn("A8R8G8B8 texture format not supported.");
      if ((formats & kTexFormatA4R4G4B4) == 0)
        return Fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
      gD3DTestTextures32 = false;
    }

    const TextureFormat format = gD3DTestTextures32 ? kTexA8R8G8B8 : kTexA4R4G4B4;
    CheckDXResult(direct3D->CreateTexture(kPiece, kPiece, format, &texture1),
                  "CreateSurface (TextureSurface1)");
    CheckDXResult(direct3D->CreateTexture(kPiece, kPiece, format, &texture2),
                  "CreateSurface (TextureSurfacd2)");
    return true;
  } catch (const TestException& e) {
    // Objects made before the error stay until Cleanup releases them.
    return Fail(e.message);
  }
}

bool D3DTester::RunTests() {
  // Stops at the first failure. A test that just warns counts as passed, so the later ones still
  // run.
  return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() &&
         TestAlphaModulatedBlend() && TestClipping();
}

bool D3DTester::TestAlphaBlend() { return RunBlendTest(kAlphaBlend); }
bool D3DTester::TestAdditiveBlend() { return RunBlendTest(kAdditiveBlend); }
bool D3DTester::TestAlphaAddBlend() { return RunBlendTest(kAlphaAddBlend); }
bool D3DTester::TestAlphaModulatedBlend() { return RunBlendTest(kAlphaModulatedBlend); }

namespace {

void BeginTest(Device* device, uint32_t srcBlend, uint32_t destBlend, const char* srcText,
               const char* destText) {
  // The scene is left open for the caller to draw in, and the caller must end it, on errors too.
  CheckDXResult(device->BeginScene(), "");
  CheckDXResult(device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0), "Clear");
  CheckDXResult(device->SetRenderState(RenderState::kAlphaBlendEnable, 1),
                "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
  CheckDXResult(device->SetRenderState(RenderState::kSrcBlend, srcBlend), srcText);
  CheckDXResult(device->SetRenderState(RenderState::kDestBlend, destBlend), destText);
  // Without culling, the winding of the quads' triangles does not matter.
  CheckDXResult(device->SetRenderState(RenderState::kCullMode, kCullNone),
                "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
}

}  // namespace

bool D3DTester::RunBlendTest(const BlendTest& test) {
  try {
    BeginTest(device, test.srcBlend, test.destBlend, test.srcBlendText, test.destBlendText);
    // This state is not reset. TestClipping, which runs next, is unaffected, since its texture and
    // vertex alpha are both 0xFF.
    if (test.modulateAlpha)
      CheckDXResult(device->SetTextureStageState(0, StageState::kAlphaOp, kOpModulate),
                    "D3DTSS_ALPHAOP, D3DTOP_MODULATE");
    D3DTestImage source;
    source.Create(kPiece, kPiece);
    source.FillRect(0, 0, kPiece, kPiece, test.fill1);
    source.Draw(device, texture1, 0, 0, test.color1);
    source.FillRect(0, 0, kPiece, kPiece, test.fill2);
    // Drawn at the same place, so the second quad blends with the first.
    source.Draw(device, texture1, 0, 0, test.color2);
    (void)device->EndScene();
    CopyPrimary();
  } catch (const TestException& e) {
    (void)device->EndScene();
    // The scene is ended first with its result ignored, so the original error is the one reported.
    return Fail(e.message);
  }
  int wrong = 0;
  // A corner of 10 x 10 pixels is enough, as the quads cover 64 x 64. Wrong colours fail the
  // device; mere unevenness gives a warning.
  const bool uniform = image.CheckUniform(test.expected, 10, 10, wrong);
  if (wrong > 0) return Fail(test.failureText);
  if (!uniform) return Warn(test.warningText);
  return true;
}

bool D3DTester::TestClipping() {
  try {
    BeginTest(device, kBlendSrcAlpha, kBlendInvSrcAlpha,
              "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
              "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA");
    D3DTestImage source;
    source.Create(kPiece, kPiece);
    source.FillStripes();
    // Starting two pixels outside the target makes the device clip. An even offset keeps black
    // stripes in the even columns, and 64 - 2 = 62 rows and columns stay visible for the count
    // below.
    source.Draw(device, texture1, -2, -2, 0xFFFFFFFF);
    (void)device->EndScene();
    CopyPrimary();
  } catch (const TestException& e) {
    (void)device->EndScene();
    return Fail(e.message);
  }
  if (image.CountStripeErrors(62, 62, 0, 0) == 0) return true;
  return Warn("Clip problem detected.");
}

void D3DTester::CopyPrimary() {
  SurfaceDesc desc;
  // Tests call this after ending their scene, so that the drawing is complete. Each way out after
  // a successful lock unlocks the surface, including those that throw.
  CheckDXResult(renderTarget->Lock(nullptr, &desc, kLockWait), "CopyPrimary Lock");
  switch (desc.format.bitCount) {
    case 32:
      image.ReadSurface32(desc);
      break;
    case 16:
      image.ReadSurface16(desc);
      break;
    case 24:
      (void)renderTarget->Unlock(nullptr);
      throw TestException("Can't test 24-bit mode.");
    default:
      (void)renderTarget->Unlock(nullptr);
      throw TestException("Invalid Color Depth");
  }
  (void)renderTarget->Unlock(nullptr);
}

bool D3DTester::ReadCachedResults() {
  // Stays true unless the whole entry matches, so each early return reports a new result.
  newResult = true;
  if (cacheKey.empty()) return false;
  const RegistryStore& registry = UserRegistry();
  const auto readDword = [&](const char* name, uint32_t& value) {
    uint32_t size = sizeof(value);
    // The stored size must match too, so a value of another length is not taken for a number.
    return registry.QueryValue(cacheKey, name, nullptr, &value, &size) == RegistryStatus::Ok &&
           size == sizeof(value);
  };
  const auto readText = [&](const char* name, std::string& value) {
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    if (registry.QueryValue(cacheKey, name, nullptr, buffer, &size) != RegistryStatus::Ok)
      return false;
    // The stored text includes its terminator, and strnlen drops it without reading past the bytes
    // received.
    value.assign(buffer, strnlen(buffer, size));
    return true;
  };
  uint32_t value = 0;
  // The entry holds for the version, memory limits and adapter it was written with; a difference
  // in one of them leads to a new test.
  if (!readDword("Version", value) || value != kCacheVersion) return false;
  if (!readDword("MinVidMemory", value) || value != minVidMemory) return false;
  if (!readDword("RecVidMemory", value) || value != recVidMemory) return false;
  std::array<uint8_t, 16> guid{};
  uint32_t size = sizeof(guid);
  if (registry.QueryValue(cacheKey, "DisplayGUID", nullptr, guid.data(), &size) !=
          RegistryStatus::Ok ||
      size != sizeof(guid) || guid != deviceGuid)
    return false;
  if (!readText("FailureReason", failureReason) || !readText("Warning", warning)) return false;
  newResult = false;
  // A stored failure returns false as well, so such a device is tested again at each run instead
  // of being rejected for good.
  return failureReason.empty();
}

// Errors while writing are ignored; an entry that does not match later is simply tested again.
void D3DTester::WriteCachedResults() {
  if (cacheKey.empty()) return;
  RegistryStore& registry = UserRegistry();
  const auto writeDword = [&](const char* name, uint32_t value) {
    (void)registry.SetValue(cacheKey, name, kRegDword, &value, sizeof(value));
  };
  const auto writeText = [&](const char* name, const std::string& text) {
    (void)registry.SetValue(cacheKey, name, kRegString, text.c_str(),
                            static_cast<uint32_t>(text.size() + 1));
  };
  writeDword("Version", kCacheVersion);
  writeDword("MinVidMemory", minVidMemory);
  writeDword("RecVidMemory", recVidMemory);
  (void)registry.SetValue(cacheKey, "DisplayGUID", kRegBinary, deviceGuid.data(),
                          static_cast<uint32_t>(deviceGuid.size()));
  writeText("FailureReason", failureReason);
  writeText("Warning", warning);
}

bool D3DTester::FileMatchesDriver(FILE* file, const std::string& description) {
  char line[4000];
  // Each line is a piece of text to look for in the description, ignoring case, so "foo 9" matches
  // "Vendor Foo 9 Pro". Surrounding blanks are dropped and empty lines skipped.
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    const char* begin = line;
    const char* end = line + std::strlen(line);
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    if (begin == end) continue;
    if (FindNoCase(description.c_str(), std::string(begin, end).c_str()) >= 0) return true;
  }
  return false;
}

bool D3DTester::IsSupportedDriver(const std::string& description) {
  // The list of bad drivers is asked first and outranks everything else.
  if (FILE* bad = OpenFile("vhwb.dat", "r"); bad != nullptr) {
    const bool listed = FileMatchesDriver(bad, description);
    std::fclose(bad);
    if (listed) return false;
  }
  if (FILE* good = OpenFile("vhw.dat", "r"); good != nullptr) {
    const bool listed = FileMatchesDriver(good, description);
    std::fclose(good);
    // If this list exists its answer is final, both ways; the rule below applies only without it.
    return listed;
  }
  const char* text = description.c_str();
  // The blank in "ati " keeps it from matching inside words such as "compatible".
  return driverYear >= 2002 || FindNoCase(text, "nvidia") >= 0 || FindNoCase(text, "radeon") >= 0 ||
         FindNoCase(text, "ati ") >= 0;
}

// Null pointers are skipped, so this works at any stage of Init. The texts and the image are kept,
// so the outcome can still be read after Run.
void D3DTester::Cleanup() {
  ReleaseAndClear(directDraw);
  ReleaseAndClear(direct3D);
  ReleaseAndClear(device);
  ReleaseAndClear(renderTarget);
  ReleaseAndClear(texture1);
  ReleaseAndClear(texture2);
  cacheKey.clear();
}

}  // namespace Quib
