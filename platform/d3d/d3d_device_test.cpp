/*
 * Tests the Direct3D device, its textures and its palettes by comparing drawn pixels and returned
 * codes with expected values. The fixture plugs in a pipeline that adds one to each pixel of a
 * span instead of colouring it, so the target's memory becomes a map of how often each pixel was
 * drawn. Vertices go through the device and come out as spans, and a test then reads either that
 * map or the recorded spans and setups. D3DSystem is shared by the whole process, so each test
 * starts from a reset, which drops old faults and call counts.
 */
#include "platform/d3d/d3d_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "platform/d3d/direct3d.h"
#include "platform/testing/captured_warnings.h"

namespace platform::d3d {
namespace {

// Counts how often each pixel of a 32-bit target is drawn, and keeps the spans.
class CountingPipeline : public PixelPipeline {
 public:
  // Adding one rather than storing a colour makes a pixel hit by two triangles read 2, which
  // Covered reports. The target must have 32-bit pixels, because dest is stepped as uint32_t. Span
  // and setup are copied since the tests look at them after the draw has returned.
  void DrawSpan(const SpanSetup& setup, const Span& span) override {
    spans.push_back(span);
    setups.push_back(setup);
    auto* p = reinterpret_cast<uint32_t*>(span.dest);
    for (int i = 0; i < span.count; ++i) ++p[i];
  }
  std::vector<Span> spans;
  std::vector<SpanSetup> setups;
};

class DeviceTest : public testing::Test {
 protected:
  // The reset comes first so that no fault left by an earlier test hits the calls below and counts
  // start at zero. The scene stays open, so a test can draw at once, and another BeginScene is
  // refused.
  void SetUp() override {
    D3DSystem::Get().Reset();
    D3DSystem::Get().SetPixelPipeline(&pipeline);
    ASSERT_EQ(DirectDrawCreateEx(&dd), dderr::kOk);
    ASSERT_EQ(QueryDirect3D(dd, &d3d), dderr::kOk);
    // Without kCaps3DDevice, CreateDevice would answer kInvalidDevice. The 32-bit format is what
    // the counting pipeline and At rely on.
    target = DirectDrawSurface::Make(40, 30, kFormatRgb32, kCapsOffscreenPlain | kCaps3DDevice);
    ASSERT_EQ(d3d->CreateDevice(target, &device), dderr::kOk);
    ASSERT_EQ(device->BeginScene(), dderr::kOk);
    device->SetTextureStageState(0, StageState::kAddressU, kAddressClamp);
    device->SetTextureStageState(0, StageState::kAddressV, kAddressClamp);
  }
  void TearDown() override {
    device->Release();
    target->Release();
    d3d->Release();
    dd->Release();
    // The pipeline is a member of the fixture and dies with it, so the system must not keep a
    // pointer to it into the next test.
    D3DSystem::Get().SetPixelPipeline(nullptr);
    D3DSystem::Get().Reset();
  }
  uint32_t At(int x, int y) {
    uint32_t v;
    std::memcpy(&v, target->Row(y) + 4 * x, 4);
    return v;
  }
  // Pixels drawn once, and none drawn twice.
  std::vector<std::pair<int, int>> Covered() {
    // Pixels are listed row by row and left to right within a row, so an expected list has to be
    // in that order to compare equal.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < target->Height(); ++y)
      for (int x = 0; x < target->Width(); ++x) {
        EXPECT_LE(At(x, y), 1u) << x << "," << y;
        if (At(x, y) != 0) out.push_back({x, y});
      }
    return out;
  }
  static std::vector<Vertex> Quad(float left, float top, float right, float bottom,
                                  uint32_t color = 0xFFFFFFFF) {
    // The order is top left, bottom left, top right, bottom right, which as a strip gives two
    // triangles sharing the diagonal from bottom left to top right. Texture coordinates run from 0
    // to 1 over the whole quad, so the texel step depends on the quad's size against the
    // texture's.
    std::vector<Vertex> q(4);
    q[0] = {left, top, 0, 1, color, 0, 0, 0};
    q[1] = {left, bottom, 0, 1, color, 0, 0, 1};
    q[2] = {right, top, 0, 1, color, 0, 1, 0};
    q[3] = {right, bottom, 0, 1, color, 0, 1, 1};
    return q;
  }
  HResult Draw(PrimitiveType type, const std::vector<Vertex>& v) {
    return device->DrawPrimitive(type, kFvfTransformedLit, v.data(),
                                 static_cast<uint32_t>(v.size()), 0);
  }

  CountingPipeline pipeline;
  DirectDraw* dd = nullptr;
  Direct3D* d3d = nullptr;
  DirectDrawSurface* target = nullptr;
  Device* device = nullptr;
};

TEST_F(DeviceTest, HalfPixelShiftedQuadCoversItsPixelsOnceWithTexelCentres) {
  Texture* texture = nullptr;
  ASSERT_EQ(d3d->CreateTexture(8, 4, kTexA8R8G8B8, &texture), dderr::kOk);
  ASSERT_EQ(device->SetTexture(0, texture), dderr::kOk);
  device->SetRenderState(RenderState::kCullMode, kCullNone);
  // The quad is 8 by 4 pixels, the size of the texture. Pixel centres lie at integers, so x from
  // 2.5 to 10.5 takes in columns 3 to 10, and y from 3.5 to 7.5 takes in rows 4 to 7.
  ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(2.5f, 3.5f, 10.5f, 7.5f)), dderr::kOk);
  std::vector<std::pair<int, int>> expected;
  for (int y = 4; y < 8; ++y)
    for (int x = 3; x < 11; ++x) expected.push_back({x, y});
  EXPECT_EQ(Covered(), expected);
  // Every pixel samples the centre of its own texel.
  for (const Span& s : pipeline.spans) {
    // Steps and positions are 16.16 fixed point. One texel per pixel is 65536, and column 3 lies
    // 0.5 texel from the left edge at 2.5, so the fraction is 0x8000 there and stays so along the
    // row.
    EXPECT_EQ(s.du, 65536);
    EXPECT_EQ(s.dv, 0);
    EXPECT_EQ(s.u & 0xFFFF, 0x8000);
    EXPECT_EQ(s.v & 0xFFFF, 0x8000);
  }
  texture->Release();
}

TEST_F(DeviceTest, TopLeftRuleKeepsLeftAndTopEdgesOnly) {
  // Edges through pixel centres: the left column and top row are in, right and bottom out.
  device->SetRenderState(RenderState::kCullMode, kCullNone);
  // Columns 2 to 4 and rows 2 to 3 are expected. Column 5 and row 4 lie exactly on the right and
  // bottom edges, so a neighbouring quad starting there would draw them without overlap.
  ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(2, 2, 5, 4)), dderr::kOk);
  EXPECT_EQ(Covered(),
            (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
}

TEST_F(DeviceTest, RectangleStripCoversWhatItsTwoTrianglesCover) {
  device->SetRenderState(RenderState::kCullMode, kCullNone);
  // The cases have edges between pixel centres, edges on the centres, and edges at uneven
  // fractions. The last one, 1.3 to 17.9 by 0.7 to 9.2, should give rows 1 to 9.
  for (auto [l, t, r, b] : {std::tuple{2.5f, 3.5f, 10.5f, 7.5f}, std::tuple{2.f, 2.f, 5.f, 4.f},
                            std::tuple{1.3f, 0.7f, 17.9f, 9.2f}}) {
    const auto q = Quad(l, t, r, b);
    ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, q), dderr::kOk);
    const auto strip = Covered();
    // A rectangular strip must come out as one span per row, so the span count equals the number
    // of rows. Drawing the two triangles separately would split rows at the diagonal.
    EXPECT_EQ(pipeline.spans.size(),
              static_cast<size_t>(strip.back().second - strip[0].second + 1));
    // The counters in the target add up over draws, so it is zeroed before the second draw, or
    // each pixel would read 2. Each row is 40 pixels of 4 bytes, and going through Row avoids
    // assuming anything about the pitch.
    for (int y = 0; y < target->Height(); ++y) std::memset(target->Row(y), 0, 4 * 40);
    // The same four corners as two separate triangles. They wind in opposite directions, which is
    // why culling is off.
    ASSERT_EQ(Draw(PrimitiveType::kTriangleList, {q[0], q[1], q[2], q[1], q[2], q[3]}), dderr::kOk);
    EXPECT_EQ(Covered(), strip);
    for (int y = 0; y < target->Height(); ++y) std::memset(target->Row(y), 0, 4 * 40);
    pipeline.spans.clear();
  }
}

TEST_F(DeviceTest, FanOfAPolygonDrawsSharedEdgesOnce) {
  device->SetRenderState(RenderState::kCullMode, kCullNone);
  // Five corners make three triangles around the first vertex. Fractional corners give slanted
  // shared edges, where a rounding mismatch would leave a pixel drawn twice.
  std::vector<Vertex> fan = {{20, 5}, {30.3f, 9.7f}, {27, 21.2f}, {12.6f, 18}, {10, 9.1f}};
  for (Vertex& v : fan) v.diffuse = 0xFF00FF00;
  ASSERT_EQ(Draw(PrimitiveType::kTriangleFan, fan), dderr::kOk);
  // The polygon's area is about 222 pixels, so 150 is a loose floor that only catches a missing
  // triangle or large gaps.
  EXPECT_GT(Covered().size(), 150u);  // and no pixel twice (checked in Covered)
}

TEST_F(DeviceTest, CullModesDropOneWinding) {
  // With y pointing down, going right along the top and then to the lower left is clockwise on
  // screen. The same triangle is drawn under both modes, so only the cull state can explain the
  // difference.
  const std::vector<Vertex> clockwise = {{1, 1}, {9, 1}, {1, 9}};
  device->SetRenderState(RenderState::kCullMode, kCullCw);
  ASSERT_EQ(Draw(PrimitiveType::kTriangleList, clockwise), dderr::kOk);
  EXPECT_TRUE(pipeline.spans.empty());
  device->SetRenderState(RenderState::kCullMode, kCullCcw);
  ASSERT_EQ(Draw(PrimitiveType::kTriangleList, clockwise), dderr::kOk);
  EXPECT_FALSE(pipeline.spans.empty());
}

TEST_F(DeviceTest, LineStripWithShortTailDrawsTheLastPixel) {
  // A segment leaves out its end pixel, so the long one covers columns 10 to 19. Column 20 has to
  // come from the tail, which is only half a pixel long in each direction.
  const std::vector<Vertex> line = {{10, 10}, {20, 10}, {20.5f, 10.5f}};
  ASSERT_EQ(Draw(PrimitiveType::kLineStrip, line), dderr::kOk);
  std::vector<std::pair<int, int>> expected;
  for (int x = 10; x <= 20; ++x) expected.push_back({x, 10});
  EXPECT_EQ(Covered(), expected);
  EXPECT_EQ(pipeline.spans.size(), 2u);  // one run per segment
}

TEST_F(DeviceTest, SteepAndClippedLines) {
  // The line is taller than wide, so it has one pixel per row, with x moving a third of a pixel
  // each time: 3, 3.33, 3.67, 4, 4.33, 4.67 round to 3, 3, 4, 4, 4, 5. The end pixel at (5, 8) is
  // left out.
  ASSERT_EQ(Draw(PrimitiveType::kLineList, {{3, 2}, {5, 8}}), dderr::kOk);
  EXPECT_EQ(Covered(),
            (std::vector<std::pair<int, int>>{{3, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 7}}));
  pipeline.spans.clear();
  // Both ends are far outside the target, yet exactly its 40 columns must remain. Row 29 is the
  // last of the 30 rows.
  ASSERT_EQ(Draw(PrimitiveType::kLineList, {{-1e6f, 29}, {1e6f, 29}}), dderr::kOk);
  ASSERT_EQ(pipeline.spans.size(), 1u);
  EXPECT_EQ(pipeline.spans[0].count, 40);
}

TEST_F(DeviceTest, PrimitivesAreCutToTheViewportAndBadVerticesSkipped) {
  Viewport vp{5, 5, 10, 10, 0, 1};
  ASSERT_EQ(device->SetViewport(&vp), dderr::kOk);
  device->SetRenderState(RenderState::kCullMode, kCullNone);
  // The quad is larger than the whole target, so the 100 pixels left are the viewport's 10 by 10.
  ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(-100, -100, 100, 100)), dderr::kOk);
  EXPECT_EQ(Covered().size(), 100u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  pipeline.spans.clear();
  // A vertex that is not a number makes its triangle vanish, but the call still succeeds.
  ASSERT_EQ(Draw(PrimitiveType::kTriangleList, {{nan, 0}, {10, 0}, {0, 10}}), dderr::kOk);
  EXPECT_TRUE(pipeline.spans.empty());
  // Columns 30 to 49 would pass the target's width of 40, so the viewport is refused.
  Viewport outside{30, 0, 20, 10, 0, 1};
  EXPECT_EQ(device->SetViewport(&outside), d3derr::kInvalidCall);
}

TEST_F(DeviceTest, StatesBecomeThePipelineSetUp) {
  Texture* texture = nullptr;
  // The format has no alpha bits, so every texel decodes with alpha 255 and textureOpaque must be
  // true for each draw below.
  ASSERT_EQ(d3d->CreateTexture(4, 4, kTexR5G6B5, &texture), dderr::kOk);
  device->SetTexture(0, texture);
  device->SetRenderState(RenderState::kCullMode, kCullNone);
  device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
  device->SetTextureStageState(0, StageState::kAlphaOp, kOpModulate);
  device->SetTextureStageState(0, StageState::kAlphaArg2, kArgDiffuse);
  struct Case {
    uint32_t src, dst;
    BlendMode mode;
  };
  for (const Case& c : {Case{kBlendSrcAlpha, kBlendInvSrcAlpha, BlendMode::kOver},
                        Case{kBlendSrcAlpha, kBlendOne, BlendMode::kAdd},
                        Case{kBlendZero, kBlendSrcColor, BlendMode::kMultiply},
                        Case{kBlendOne, kBlendZero, BlendMode::kReplace}}) {
    device->SetRenderState(RenderState::kSrcBlend, c.src);
    device->SetRenderState(RenderState::kDestBlend, c.dst);
    // Cleared before each draw so that setups[0] belongs to the blend pair just set and not to an
    // earlier one.
    pipeline.setups.clear();
    ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(0, 0, 4, 4)), dderr::kOk);
    ASSERT_FALSE(pipeline.setups.empty());
    EXPECT_EQ(pipeline.setups[0].blend, c.mode);
    EXPECT_TRUE(pipeline.setups[0].textureOpaque);
    EXPECT_FALSE(pipeline.setups[0].linear);
  }
  // (one, one) adds the source unweighted: it is drawn as an opaque add.
  device->SetRenderState(RenderState::kSrcBlend, kBlendOne);
  device->SetRenderState(RenderState::kDestBlend, kBlendOne);
  pipeline.setups.clear();
  ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(0, 0, 4, 4, 0x40FFFFFF)), dderr::kOk);
  ASSERT_FALSE(pipeline.setups.empty());
  EXPECT_EQ(pipeline.setups[0].blend, BlendMode::kAdd);
  // Setting the top byte of each texel gives it alpha 255, so the alpha weighting of kAdd has no
  // effect.
  EXPECT_EQ(pipeline.setups[0].texelOr & 0xFF000000u, 0xFF000000u);
  EXPECT_EQ(pipeline.spans[0].color >> 24, 0xFFu);
  // The factor pair is judged when drawing, so the error comes from the draw.
  device->SetRenderState(RenderState::kDestBlend, kBlendInvSrcColor);
  EXPECT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(0, 0, 4, 4)), d3derr::kUnsupportedFactorValue);
  // Restores a supported pair, one and zero, so that the filter check below can draw.
  device->SetRenderState(RenderState::kDestBlend, kBlendZero);
  device->SetTextureStageState(0, StageState::kMagFilter, kFilterLinear);
  pipeline.setups.clear();
  ASSERT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(0, 0, 4, 4)), dderr::kOk);
  EXPECT_TRUE(pipeline.setups[0].linear);
  // 0x104 is position plus one texture coordinate, without the two colours the device requires.
  // The layout is reported even though there are no vertices.
  EXPECT_EQ(device->DrawPrimitive(PrimitiveType::kTriangleList, 0x104, nullptr, 0, 0),
            d3derr::kInvalidVertexType);
  texture->Release();
}

TEST_F(DeviceTest, ScenesAndInjectedFaults) {
  EXPECT_EQ(device->BeginScene(), d3derr::kSceneInScene);
  // The skip of 1 lets the first draw through, the second fails, and the third succeeds because
  // the fault is used up by then.
  ASSERT_TRUE(D3DSystem::Get().InjectFault("DrawPrimitive", dderr::kGeneric, 1));
  EXPECT_FALSE(D3DSystem::Get().InjectFault("NoSuchCall", dderr::kGeneric));
  const auto quad = Quad(0, 0, 2, 2);
  EXPECT_EQ(Draw(PrimitiveType::kTriangleStrip, quad), dderr::kOk);
  EXPECT_EQ(Draw(PrimitiveType::kTriangleStrip, quad), dderr::kGeneric);
  EXPECT_EQ(Draw(PrimitiveType::kTriangleStrip, quad), dderr::kOk);
  // The failed draw counts too, since a call is counted before its fault is looked up.
  EXPECT_EQ(D3DSystem::Get().CallCount(D3DCall::kDrawPrimitive), 3);
  ASSERT_EQ(device->EndScene(), dderr::kOk);
  EXPECT_EQ(Draw(PrimitiveType::kTriangleStrip, quad), d3derr::kSceneNotInScene);
}

TEST_F(DeviceTest, WithoutAPipelineNothingIsDrawnAndOneWarningSaysWhy) {
  test_support::CapturedWarnings warnings;
  D3DSystem::Get().SetPixelPipeline(nullptr);
  // The draw reports failure to the caller and also leaves exactly one warning.
  EXPECT_EQ(Draw(PrimitiveType::kTriangleStrip, Quad(0, 0, 2, 2)), dderr::kUnsupported);
  EXPECT_EQ(warnings.Texts().size(), 1u);
}

TEST_F(DeviceTest, ClearFillsTheViewportInTheTargetFormat) {
  DirectDrawSurface* s16 = DirectDrawSurface::Make(8, 4, kFormat565, kCaps3DDevice);
  ASSERT_EQ(device->SetRenderTarget(s16, 0), dderr::kOk);
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFFFF8000, 1, 0), dderr::kOk);
  uint16_t v;
  // Byte 14 of row 3 is column 7, the last pixel of the 8 by 4 surface, so the clear must have
  // reached the far corner.
  std::memcpy(&v, s16->Row(3) + 14, 2);
  // Red 0xFF becomes 31, or 0xF800. Green 0x80 becomes 32, or 0x0400. Blue is 0, so the sum is
  // 0xFC00.
  EXPECT_EQ(v, 0xFC00);
  DirectDrawSurface* plain = DirectDrawSurface::Make(8, 4, kFormat565, kCapsOffscreenPlain);
  EXPECT_EQ(device->SetRenderTarget(plain, 0), d3derr::kInvalidDevice);
  plain->Release();
  s16->Release();
}

TEST(Direct3DTest, TexturesRespectTheCapsAndFormats) {
  D3DMachine machine;
  // Sides may be 8 to 256 texels, and the longer one at most 8 times the shorter.
  machine.caps = {0, 8, 8, 256, 256, 8};
  machine.formats = {kTexA8R8G8B8, kTexR5G6B5};
  D3DSystem::Get().Reset(machine);
  DirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(&dd), dderr::kOk);
  Direct3D* d3d = nullptr;
  ASSERT_EQ(QueryDirect3D(dd, &d3d), dderr::kOk);
  struct Case {
    int w, h;
    TextureFormat format;
    HResult result;
  };
  // Each failing case breaks one rule: 128 by 8 is 16 to 1, 100 is no power of two, 512 is too
  // large and 4 too small. The last has a good size, so only its format can be the cause. 64 by 8
  // sits exactly on the 8 to 1 limit and passes.
  for (const Case& c : {Case{64, 64, kTexA8R8G8B8, dderr::kOk}, Case{64, 8, kTexR5G6B5, dderr::kOk},
                        Case{128, 8, kTexA8R8G8B8, d3derr::kTextureBadSize},
                        Case{100, 64, kTexA8R8G8B8, d3derr::kTextureBadSize},
                        Case{512, 64, kTexA8R8G8B8, d3derr::kTextureBadSize},
                        Case{4, 16, kTexA8R8G8B8, d3derr::kTextureBadSize},
                        Case{64, 64, kTexA4R4G4B4, dderr::kUnsupportedFormat}}) {
    Texture* t = nullptr;
    EXPECT_EQ(d3d->CreateTexture(c.w, c.h, c.format, &t), c.result) << c.w << "x" << c.h;
    if (t != nullptr) t->Release();
  }
  d3d->Release();
  machine.hasDevice = false;
  D3DSystem::Get().Reset(machine);
  EXPECT_EQ(QueryDirect3D(dd, &d3d), d3derr::kNo3D);
  dd->Release();
  D3DSystem::Get().Reset();
}

TEST(Direct3DTest, ANewTextureIsOpaqueBlackInEveryRow) {
  D3DSystem::Get().Reset();
  // Three texels of two bytes leave two bytes of padding at each row's end.
  for (const TextureFormat& format : {kTexA8R8G8B8, kTexA4R4G4B4, kTexR5G6B5}) {
    // Make bypasses the size rules of CreateTexture, which would refuse a width of 3.
    Texture* t = Texture::Make(3, 4, format);
    TextureLock lock;
    ASSERT_EQ(t->Lock(&lock, kLockReadOnly), dderr::kOk);
    const int bytes = format.BytesPerTexel();
    for (int y = 0; y < 4; ++y) {
      const auto* row = static_cast<const uint8_t*>(lock.pixels) + y * lock.pitch;
      for (int x = 0; x < 3; ++x) {
        uint32_t texel = 0;
        std::memcpy(&texel, row + x * bytes, static_cast<size_t>(bytes));
        // The opaque black texel equals the alpha mask: all alpha bits set and colour bits zero.
        // For the format without alpha that is plain 0.
        EXPECT_EQ(texel, format.alphaMask) << format.bitCount << " bits, " << x << ", " << y;
      }
      for (int i = 3 * bytes; i < lock.pitch; ++i) EXPECT_EQ(row[i], 0) << "padding of row " << y;
    }
    ASSERT_EQ(t->Unlock(), dderr::kOk);
    EXPECT_TRUE(t->Opaque()) << format.bitCount << " bits";
    t->Release();
  }
}

TEST(Direct3DTest, TexelsDecodeFromEveryFormat) {
  D3DSystem::Get().Reset();
  struct Case {
    TextureFormat format;
    uint32_t raw;
    uint32_t argb;
  };
  PaletteEntry entries[256] = {};
  // With an alpha palette the fourth byte is the entry's alpha, hence 0x80 at the top of the
  // expected colour.
  entries[7] = {0x12, 0x34, 0x56, 0x80};
  Palette* palette =
      Palette::Make(kPaletteCaps8Bit | kPaletteCapsAllow256 | kPaletteCapsAlpha, entries);
  for (const Case& c :
       {Case{kTexA8R8G8B8, 0x80112233, 0x80112233}, Case{kTexA4R4G4B4, 0x8F3C, 0x88FF33CC},
        Case{kTexR5G6B5, 0xF81F, 0xFFFF00FF}, Case{kTexR5G6B5, 0x0841, 0xFF080808},
        Case{kTexP8, 7, 0x80123456}}) {
    Texture* t = Texture::Make(2, 2, c.format);
    if (c.format == kTexP8) {
      ASSERT_EQ(t->SetPalette(palette), dderr::kOk);
    }
    TextureLock lock;
    ASSERT_EQ(t->Lock(&lock, kLockWriteOnly), dderr::kOk);
    // The refused lock returns before filling its output, so lock still describes the first one
    // and can be used below.
    EXPECT_EQ(t->Lock(&lock, 0), dderr::kSurfaceBusy);
    // Writes the second texel of each row. The 8-bit rows are 4 bytes apart for 2 texels, so a
    // decoder that stepped by width instead of pitch would miss the second one.
    for (int y = 0; y < 2; ++y)
      std::memcpy(static_cast<uint8_t*>(lock.pixels) + y * lock.pitch + c.format.BytesPerTexel(),
                  &c.raw, static_cast<size_t>(c.format.BytesPerTexel()));
    ASSERT_EQ(t->Unlock(), dderr::kOk);
    EXPECT_EQ(t->Argb()[1], c.argb);
    EXPECT_EQ(t->Argb()[3], c.argb);
    t->Release();
  }
  // A palette change is seen by the texture that holds it.
  Texture* t = Texture::Make(1, 1, kTexP8);
  ASSERT_EQ(t->SetPalette(palette), dderr::kOk);
  // Texels of an 8-bit texture start at index 0, and entry 0 is all zero including its alpha.
  // Reading it here also forces a decode, so the next read must notice the palette change by
  // itself.
  EXPECT_EQ(t->Argb()[0], 0u);
  PaletteEntry opaque{1, 2, 3, 255};
  ASSERT_EQ(palette->SetEntries(0, 0, 1, &opaque), dderr::kOk);
  EXPECT_EQ(t->Argb()[0], 0xFF010203u);
  EXPECT_TRUE(t->Opaque());
  Texture* rgb = Texture::Make(1, 1, kTexR5G6B5);
  EXPECT_EQ(rgb->SetPalette(palette), d3derr::kInvalidPalette);
  rgb->Release();
  t->Release();
  palette->Release();
  // Zero is reached only if the texture gave back its reference to the palette, besides the test's
  // own releases.
  EXPECT_EQ(Texture::LiveCount(), 0);
  EXPECT_EQ(Palette::LiveCount(), 0);
}

}  // namespace
}  // namespace platform::d3d
