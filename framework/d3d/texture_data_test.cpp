/*
 * Checks how images are split into textures, which format they get, and when textures are
 * refilled, read back or refused. Most tests build a renderer fixture on a simulated Direct3D
 * machine, make a pattern image, call EnsureTexture and then look into the TextureData behind
 * image->texData. Device limits and offered formats are set on the machine before the fixture is
 * built from it. Faults are injected through D3DSystem to reach the failure paths of the upload.
 */
#include "framework/d3d/texture_data.h"

#include <gtest/gtest.h>

#include "framework/d3d/d3d_test_support.h"
#include "framework/d3d/texture_tiling.h"

namespace Quib {
namespace {

using d3dtest::PatternImage;
using d3dtest::RendererFixture;
namespace d3d = platform::d3d;

// The size can be below the side as well as above it: 100 is padded to 128, while 600 is cut to 64
// and needs several pieces. A side of 0 still gives 1.
TEST(TextureTiling, SizeTablePadsOrCutsEachSide) {
  const std::pair<int, int> cases[] = {{0, 1},     {1, 1},       {2, 2},       {100, 128},
                                       {200, 256}, {300, 256},   {600, 64},    {700, 128},
                                       {800, 256}, {1000, 1024}, {1023, 1024}, {37, 64}};
  for (auto [side, size] : cases) EXPECT_EQ(TextureSizeFor(side), size) << side;
}

// One image under one set of device limits, with the grid expected for it. flags goes into the
// image's texFlags before the upload.
struct PieceCase {
  const char* name;
  d3d::DeviceDesc caps;
  int width, height, flags;
  int pieceW, pieceH, columns, rows;
  std::vector<std::pair<int, int>> sizes;  // the distinct piece sizes: first, right, bottom, corner
  float maxU, maxV;
};

TEST(TextureTiling, PiecesUnderTheDeviceLimits) {
  const d3d::DeviceDesc big{d3d::kTextureCapsAlphaPalette, 1, 1, 2048, 2048, 0};
  const d3d::DeviceDesc none{0, 0, 0, 0, 0, 0};
  // The 8 shows in the results: a piece 1024 wide comes out 128 high, an eighth of its width, even
  // for an image of 20 rows.
  const d3d::DeviceDesc aspect8{0, 1, 1, 2048, 2048, 8};
  // The expected numbers follow from the piece size. For 800x600 with 256 x 64 pieces, three full
  // columns leave 32 texels and nine full rows leave 24, rounded to 32; maxU is 800 / 256 = 3.125
  // and maxV is 600 / 64 = 9.375. The same image with flags 9 instead of 8 fits in a single 1024 x
  // 1024 piece.
  const PieceCase cases[] = {
      {"800x600",
       big,
       800,
       600,
       8,
       256,
       64,
       4,
       10,
       {{256, 64}, {32, 64}, {256, 32}, {32, 32}},
       3.125f,
       9.375f},
      {"100x37",
       big,
       100,
       37,
       8,
       128,
       64,
       1,
       1,
       {{128, 64}, {128, 64}, {128, 64}, {128, 64}},
       0.78125f,
       0.578125f},
      {"1100x50",
       big,
       1100,
       50,
       8,
       1024,
       64,
       2,
       1,
       {{1024, 64}, {128, 64}, {1024, 64}, {128, 64}},
       1100.0f / 1024,
       50.0f / 64},
      {"800x600 min subdivision",
       big,
       800,
       600,
       9,
       1024,
       1024,
       1,
       1,
       {{1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}},
       800.0f / 1024,
       600.0f / 1024},
      {"no caps",
       none,
       800,
       600,
       8,
       64,
       64,
       13,
       10,
       {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
       12.5f,
       9.375f},
      {"no caps 100x37",
       none,
       100,
       37,
       8,
       64,
       64,
       2,
       1,
       {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
       100.0f / 64,
       37.0f / 64},
      {"aspect 8",
       aspect8,
       1000,
       20,
       8,
       1024,
       128,
       1,
       1,
       {{1024, 128}, {1024, 128}, {1024, 128}, {1024, 128}},
       1000.0f / 1024,
       20.0f / 128},
      {"aspect 8 1100x50",
       aspect8,
       1100,
       50,
       8,
       1024,
       128,
       2,
       1,
       {{1024, 128}, {128, 128}, {1024, 128}, {128, 128}},
       1100.0f / 1024,
       50.0f / 128},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    d3d::D3DMachine machine;
    machine.caps = c.caps;
    RendererFixture f(64, 64, false, machine);
    ASSERT_EQ(f.initResult, DDInterface::RESULT_OK);
    auto image = PatternImage(c.width, c.height, 0, &f.host);
    image->texFlags = c.flags;
    ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
    auto* data = static_cast<TextureData*>(image->texData);
    EXPECT_EQ(data->pieceWidth, c.pieceW);
    EXPECT_EQ(data->pieceHeight, c.pieceH);
    EXPECT_EQ(data->columns, c.columns);
    EXPECT_EQ(data->rows, c.rows);
    const TexturePiece& first = data->Piece(0, 0);
    const TexturePiece& right = data->Piece(c.columns - 1, 0);
    const TexturePiece& bottom = data->Piece(0, c.rows - 1);
    const TexturePiece& corner = data->Piece(c.columns - 1, c.rows - 1);
    // With a single column the right piece is the first piece, so each edge is compared only where
    // the grid has one. The corner is compared in every case, which covers grids of one piece.
    if (c.columns > 1) {
      EXPECT_EQ((std::pair{right.width, right.height}), c.sizes[1]);
    }
    if (c.rows > 1) {
      EXPECT_EQ((std::pair{bottom.width, bottom.height}), c.sizes[2]);
    }
    if (c.columns > 1 || c.rows > 1) {
      EXPECT_EQ((std::pair{first.width, first.height}), c.sizes[0]);
    }
    EXPECT_EQ((std::pair{corner.width, corner.height}), c.sizes[3]);
    EXPECT_FLOAT_EQ(data->maxU, c.maxU);
    EXPECT_FLOAT_EQ(data->maxV, c.maxV);
    // Creation stops at the first texture that fails, so a null here would show an upload that
    // broke off midway.
    for (const TexturePiece& p : data->pieces) EXPECT_NE(p.texture, nullptr);
  }
}

// A 100 x 37 image in a 128 x 64 texture leaves room on both sides, so column 100 and row 37 must
// repeat column 99 and row 36. The image is translucent, which keeps it out of R5G6B5 and lets
// texels be compared with the bits exactly.
TEST(TextureTiling, EdgeTexelsRepeatPastTheImage) {
  RendererFixture f(64, 64, false);
  auto image = PatternImage(100, 37, 2, &f.host);
  ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
  auto* data = static_cast<TextureData*>(image->texData);
  d3d::Texture* t = data->Piece(0, 0).texture;
  ASSERT_EQ(t->Width(), 128);
  ASSERT_EQ(t->Height(), 64);
  const uint32_t* texels = t->Argb();
  const uint32_t* bits = image->GetBits();
  for (int y = 0; y < 37; ++y) EXPECT_EQ(texels[y * 128 + 100], bits[y * 100 + 99]) << y;
  // x runs up to and including 100 to take in the repeated column; the check after the loop ties
  // that corner to the image's last pixel.
  for (int x = 0; x <= 100; ++x) EXPECT_EQ(texels[37 * 128 + x], texels[36 * 128 + x]) << x;
  EXPECT_EQ(texels[37 * 128 + 100], bits[36 * 100 + 99]);
}

// Each case changes the image or the device and expects the format Upload settles on. Only format
// is compared, not the pixels.
TEST(TextureFormats, ChoiceFollowsTheImageAndTheDevice) {
  struct Case {
    const char* name;
    std::vector<d3d::TextureFormat> offered;
    bool alphaPalette;
    int kind;  // 0 opaque, 2 translucent
    int flags;
    bool palettize;
    int format;
  };
  const std::vector<d3d::TextureFormat> allFormats = {d3d::kTexA8R8G8B8, d3d::kTexA4R4G4B4,
                                                      d3d::kTexR5G6B5, d3d::kTexP8};
  // In these flags 8 keeps an opaque image out of 5-6-5, and 12 adds the wish for 4-4-4-4. That
  // wish replaces 8-8-8-8 alone, so the last case stays palettized.
  const Case cases[] = {
      {"opaque, flag 8 set", allFormats, true, 0, 8, false, kTexFormatA8R8G8B8},
      {"opaque, flag 8 clear", allFormats, true, 0, 0, false, kTexFormatR5G6B5},
      {"opaque, no 5-6-5", {d3d::kTexA8R8G8B8}, true, 0, 0, false, kTexFormatA8R8G8B8},
      {"translucent, flag 8 clear", allFormats, true, 2, 0, false, kTexFormatA8R8G8B8},
      {"prefers 4-4-4-4", allFormats, true, 2, 12, false, kTexFormatA4R4G4B4},
      {"no 8-8-8-8", {d3d::kTexA4R4G4B4}, true, 2, 8, false, kTexFormatA4R4G4B4},
      {"palettized", allFormats, true, 2, 8, true, kTexFormatPalettized},
      {"palettized, no alpha palette", allFormats, false, 2, 8, true, kTexFormatA8R8G8B8},
      {"palettized prefers 4-4-4-4", allFormats, true, 2, 12, true, kTexFormatPalettized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d3d::D3DMachine machine;
    machine.formats = c.offered;
    // Without this capability the palettized format must not be used even though the device lists
    // it.
    if (!c.alphaPalette) machine.caps.textureCaps = 0;
    RendererFixture f(64, 64, false, machine);
    ASSERT_EQ(f.initResult, DDInterface::RESULT_OK);
    auto image = PatternImage(16, 16, c.kind, &f.host);
    image->texFlags = c.flags;
    // The image has to be palettized before EnsureTexture, since the upload decides by
    // IsPalettized.
    if (c.palettize) {
      ASSERT_TRUE(image->Palettize());
    }
    ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
    EXPECT_EQ(static_cast<TextureData*>(image->texData)->format, c.format);
  }
}

// A palette that cannot be made must not cost the image its texture: it goes up as 8-8-8-8
// instead. The palettized bit is cleared in the shared supportedFormats, so later images skip the
// attempt too. No error text is expected, because Upload tests that result without passing it to
// CheckD3DResult.
TEST(TextureFormats, FailedPaletteFallsBackAndPalettesStayOff) {
  RendererFixture f(64, 64, false);
  ASSERT_TRUE(d3d::D3DSystem::Get().InjectFault("CreatePalette", platform::dderr::kOutOfMemory));
  auto image = PatternImage(16, 16, 2, &f.host);
  ASSERT_TRUE(image->Palettize());
  ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
  EXPECT_EQ(static_cast<TextureData*>(image->texData)->format, kTexFormatA8R8G8B8);
  EXPECT_EQ(D3DInterface::supportedFormats & kTexFormatPalettized, 0);
  EXPECT_TRUE(f.renderer->ErrorText().empty());
}

// Uploads an image, drops its pixels and lets GetBits rebuild them from the textures. What returns
// is the original with the bits the format cannot hold set to 0, or alpha set to FF for the opaque
// 5-6-5 case; 0xF0F0F0F0 keeps the top four bits of each channel.
TEST(TextureFormats, ReadTextureBitsRoundTripsPerFormat) {
  struct Case {
    const char* name;
    int flags;
    int kind;
    bool palettize;
    int format;
    uint32_t mask;  // the bits each format keeps
  };
  const Case cases[] = {
      {"8-8-8-8", 8, 2, false, kTexFormatA8R8G8B8, 0xFFFFFFFF},
      {"4-4-4-4", 12, 2, false, kTexFormatA4R4G4B4, 0xF0F0F0F0},
      {"5-6-5", 0, 0, false, kTexFormatR5G6B5, 0xFFF8FCF8},
      {"palettized", 8, 2, true, kTexFormatPalettized, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RendererFixture f(64, 64, false);
    // Large enough to take several pieces under the 64 x 64 limit.
    d3d::D3DMachine machine;
    auto image = PatternImage(90, 70, c.kind, &f.host);
    if (c.palettize) {
      // At most 256 colours: the pattern's low bits dropped.
      uint32_t* bits = image->GetBits();
      // Two bits each of alpha, red and green remain and blue becomes 0, so there are at most 4 *
      // 4 * 4 = 64 colours and Palettize can succeed.
      for (int i = 0; i < image->PixelCount(); ++i) bits[i] &= 0xC0C0C000;
      image->MarkBitsChanged();
      ASSERT_TRUE(image->Palettize());
    }
    image->texFlags = c.flags;
    // Taken before the upload, as a copy, because the image's own bits are released further down.
    const std::vector<uint32_t> before = [&] {
      const uint32_t* b = image->GetBits();
      return std::vector<uint32_t>(b, b + image->PixelCount());
    }();
    if (c.palettize) {
      ASSERT_TRUE(image->Palettize());
    }
    ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
    ASSERT_EQ(static_cast<TextureData*>(image->texData)->format, c.format);
    // Without bits, the pixels come back from the textures.
    image->ReleaseBits();
    // With neither bits nor indices left in the image, the textures are the one source the pixels
    // can come from.
    ASSERT_EQ(image->bits, nullptr);
    ASSERT_FALSE(image->IsPalettized());
    const uint32_t* after = image->GetBits();
    for (int i = 0; i < image->PixelCount(); ++i)
      ASSERT_EQ(after[i], before[static_cast<size_t>(i)] & c.mask) << i;
  }
}

// Once the image's bits have changed after an upload, the textures hold old pixels. Reading them
// back must be refused and must leave the newer bits in place.
TEST(TextureFormats, StaleTexturesAreNotReadBack) {
  RendererFixture f(64, 64, false);
  auto image = PatternImage(20, 20, 2, &f.host);
  ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
  image->GetBits()[0] = 0x12345678;
  image->MarkBitsChanged();
  // Read after MarkBitsChanged, so the last check covers just what ReadTextureBits does.
  const uint32_t kept = image->bits[0];
  EXPECT_FALSE(f.renderer->ReadTextureBits(image.get()));
  EXPECT_EQ(image->bits[0], kept);
}

// Size, format and flags stay the same, so the second upload must write into the existing texture:
// same pointer, no further CreateTexture call, new first texel.
TEST(TextureFormats, BitsVersionChangeUploadsAgainKeepingTheGrid) {
  RendererFixture f(64, 64, false);
  auto image = PatternImage(20, 20, 2, &f.host);
  ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
  auto* data = static_cast<TextureData*>(image->texData);
  d3d::Texture* texture = data->Piece(0, 0).texture;
  // Counted after the first upload, so that any creation by the second one shows as a difference.
  const int creates = d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kCreateTexture);
  image->GetBits()[0] = 0xFF0000FF;
  image->MarkBitsChanged();
  ASSERT_TRUE(f.renderer->EnsureTexture(image.get()));
  EXPECT_EQ(data->Piece(0, 0).texture, texture);
  EXPECT_EQ(d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kCreateTexture), creates);
  EXPECT_EQ(texture->Argb()[0], 0xFF0000FFu);
  // A texture that cannot be made leaves the image undrawn and records nothing.
  auto other = PatternImage(20, 20, 2, &f.host);
  ASSERT_TRUE(
      d3d::D3DSystem::Get().InjectFault("CreateTexture", platform::dderr::kOutOfVideoMemory));
  EXPECT_FALSE(f.renderer->EnsureTexture(other.get()));
  EXPECT_TRUE(f.renderer->ErrorText().empty());
  // The injected fault hits one call. The failed upload left format at 0, so this second attempt
  // starts over and succeeds.
  EXPECT_TRUE(f.renderer->EnsureTexture(other.get()));
}

}  // namespace
}  // namespace Quib
