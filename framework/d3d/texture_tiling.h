#pragma once

namespace Quib {

// Texture limits of the device now in use (process-wide): sizes and the
// largest width : height ratio. 64, 64, 64, 64 and 1 until a device reports.
struct TextureLimits {
  int minWidth = 64;
  int minHeight = 64;
  int maxWidth = 64;
  int maxHeight = 64;
  int maxAspectRatio = 1;
};
extern TextureLimits gTextureLimits;

// Texture flags of an image that the tiling reads.
constexpr int kTexFlagMinimumSubdivision = 1;  // powers of two up to the maximum
constexpr int kTexFlagPreferA4R4G4B4 = 4;
constexpr int kTexFlagNoR5G6B5 = 8;

int NextPowerOfTwo(int value);  // 1 for 0 and 1
bool IsPowerOfTwo(int value);   // exactly one bit set
// The piece size for an image side of i texels, 0 <= i < 1024.
int TextureSizeFor(int side);
// Makes a size the device accepts (the limits above); edge pieces round up to
// powers of two.
void RoundTextureSize(int& width, int& height, bool edge, int flags);

}  // namespace Quib
