#pragma once
#include <cstdint>
#include <vector>

#include "framework/ddimage/polygon_clipper.h"
#include "framework/graphics/matrix3x3.h"
#include "framework/graphics/rect.h"
#include "framework/graphics/tex_vertex.h"
#include "platform/d3d/d3d_texture.h"

namespace Quib {

class D3DInterface;
class MemoryImage;

// Texture format bits.
constexpr int kTexFormatA8R8G8B8 = 1;
constexpr int kTexFormatA4R4G4B4 = 2;
constexpr int kTexFormatR5G6B5 = 4;
constexpr int kTexFormatPalettized = 8;

platform::d3d::TextureFormat MakeTexturePixelFormat(int formatBit);
// The bit of a format (flags, bit count and the four masks compared); 0 for others.
int GetTextureFormatBit(const platform::d3d::TextureFormat& format);

struct TexturePiece {
  platform::d3d::Texture* texture = nullptr;  // owned, may be null
  int width = 0;
  int height = 0;
};

// The textures of one image: a grid of pieces, each one texture.
class TextureData {
 public:
  TextureData() = default;
  ~TextureData();
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  void ReleaseTextures();
  void ComputePieces(MemoryImage* image);
  // Uploads when never uploaded or when the image's size, bits version or
  // texture flags changed.
  void Update(MemoryImage* image, D3DInterface& renderer);
  void Upload(MemoryImage* image, D3DInterface& renderer);
  // The piece holding image texel (x, y), with w and h cut to the piece and
  // the piece's texture coordinates of the block.
  platform::d3d::Texture* GetPiece(int x, int y, int& w, int& h, float& u0, float& v0, float& u1,
                                   float& v1);
  const TexturePiece& Piece(int column, int row) const {
    return pieces[static_cast<size_t>(row * columns + column)];
  }

  void DrawQuads(D3DInterface& renderer, float x, float y, const Rect& src, uint32_t color);
  // extra: the transform stack's top, applied after everything else, or null.
  void DrawTransformed(D3DInterface& renderer, const Matrix3x3& matrix, const Rect& src,
                       uint32_t color, const Rect* clip, float x, float y, bool centered,
                       const Matrix3x3* extra);
  void DrawTriangles(D3DInterface& renderer, const TexVertex* triangles, int count, uint32_t color,
                     float x, float y, const Matrix3x3* extra);

  std::vector<TexturePiece> pieces;
  platform::d3d::Palette* palette = nullptr;  // owned
  int imageWidth = 0;
  int imageHeight = 0;
  int columns = 0;
  int rows = 0;
  int pieceWidth = 64;
  int pieceHeight = 64;
  int bitsVersion = 0;
  float maxU = 0;
  float maxV = 0;
  int format = 0;  // 0: none
  int texFlags = 0;
};

}  // namespace Quib
