#pragma once
#include <cstdint>

#include "platform/ddraw_types.h"

namespace platform::d3d {

using platform::HResult;

// Results of the device beyond the surface service's own.
namespace d3derr {
constexpr HResult kInvalidCall = dderr::kInvalidParams;
constexpr HResult kNo3D = dderr::Make(170);
constexpr HResult kInvalidDevice = dderr::Make(705);
constexpr HResult kTextureNoSupport = dderr::Make(720);
constexpr HResult kTextureLocked = dderr::Make(727);
constexpr HResult kTextureNotLocked = dderr::Make(728);
constexpr HResult kInvalidPrimitiveType = dderr::Make(736);
constexpr HResult kInvalidVertexType = dderr::Make(737);
constexpr HResult kTextureBadSize = dderr::Make(738);
constexpr HResult kInvalidPalette = dderr::Make(744);
constexpr HResult kSceneInScene = dderr::Make(760);
constexpr HResult kSceneNotInScene = dderr::Make(761);
constexpr HResult kUnsupportedColorOperation = dderr::Make(2073);
constexpr HResult kUnsupportedColorArg = dderr::Make(2074);
constexpr HResult kUnsupportedFactorValue = dderr::Make(2079);
}  // namespace d3derr

enum class PrimitiveType : uint32_t {
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleStrip = 5,
  kTriangleFan = 6,
};

// Vertex layout flags; the device draws only pre-transformed vertices with a
// diffuse and a specular colour and one texture coordinate pair.
constexpr uint32_t kFvfXyzRhw = 0x4;
constexpr uint32_t kFvfDiffuse = 0x40;
constexpr uint32_t kFvfSpecular = 0x80;
constexpr uint32_t kFvfTex1 = 0x100;
constexpr uint32_t kFvfTransformedLit = kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | kFvfTex1;  // 452

// Screen position (pixel centres at integer coordinates), z and rhw unused,
// colours 0xAARRGGBB, texture position 0..1 across the texture.
struct Vertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  uint32_t diffuse = 0;
  uint32_t specular = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 32);

enum class RenderState : uint32_t {
  kZEnable = 7,
  kZWriteEnable = 14,
  kSrcBlend = 19,
  kDestBlend = 20,
  kCullMode = 22,
  kDitherEnable = 26,
  kAlphaBlendEnable = 27,
  kSpecularEnable = 29,
  kLighting = 137,
};

enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
};

enum Cull : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };

enum class StageState : uint32_t {
  kColorOp = 1,
  kColorArg1 = 2,
  kColorArg2 = 3,
  kAlphaOp = 4,
  kAlphaArg1 = 5,
  kAlphaArg2 = 6,
  kAddressU = 13,
  kAddressV = 14,
  kMagFilter = 16,
  kMinFilter = 17,
  kMipFilter = 18,
};

enum TextureOp : uint32_t {
  kOpDisable = 1,
  kOpSelectArg1 = 2,
  kOpSelectArg2 = 3,
  kOpModulate = 4,
};
enum TextureArg : uint32_t { kArgDiffuse = 0, kArgCurrent = 1, kArgTexture = 2 };
enum TextureAddress : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };
// Min and mag filters: point 1, linear 2; mip filter: none 1, point 2, linear 3.
enum TextureFilter : uint32_t { kFilterPoint = 1, kFilterLinear = 2 };
constexpr uint32_t kMipNone = 1;

constexpr uint32_t kClearTarget = 0x1;

// What a device can do with textures.
constexpr uint32_t kTextureCapsAlphaPalette = 0x80;

struct DeviceDesc {
  uint32_t textureCaps = 0;  // of triangles
  uint32_t minTextureWidth = 0, minTextureHeight = 0;
  uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
  uint32_t maxTextureAspectRatio = 0;  // 0: no limit
};

// A texture's pixel layout.
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfPaletteIndexed8 = 0x20;
constexpr uint32_t kPfRgb = 0x40;

struct TextureFormat {
  uint32_t flags = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  int BytesPerTexel() const { return static_cast<int>(bitCount / 8); }
  bool operator==(const TextureFormat&) const = default;
};

constexpr TextureFormat kTexA8R8G8B8{
    kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr TextureFormat kTexA4R4G4B4{kPfRgb | kPfAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000};
constexpr TextureFormat kTexR5G6B5{kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0};
constexpr TextureFormat kTexP8{kPfRgb | kPfPaletteIndexed8, 8, 0, 0, 0, 0};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

// A palette entry: the alpha of an alpha palette rides in flags.
struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

constexpr uint32_t kPaletteCaps8Bit = 0x4;
constexpr uint32_t kPaletteCapsAllow256 = 0x2;
constexpr uint32_t kPaletteCapsAlpha = 0x400;

// Enumeration callbacks answer whether to go on.
constexpr HResult kEnumCancel = 0;
constexpr HResult kEnumContinue = 1;

}  // namespace platform::d3d
