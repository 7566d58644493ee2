/*
 * Keeps one image in Direct3D as a grid of textures and draws parts of it. Update compares the
 * stored size, flags and bits version with the image and calls Upload when they differ. Upload
 * picks a format, lets ComputePieces lay out the grid when it must be rebuilt, then fills each
 * piece through CopyToTexture. The two rectangle draws walk the grid with GetPiece, while
 * DrawTriangles works in coordinates scaled by maxU and maxV. The draws upload nothing themselves,
 * so an upload has to come first. A format of 0 means no usable textures and makes the next Update
 * upload again.
 */
#include "framework/d3d/texture_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_tiling.h"
#include "framework/graphics/memory_image.h"

namespace Quib {

namespace d3d = platform::d3d;

namespace {

// Packs an 8-8-8-8 ARGB colour by keeping the top bits of each channel, without rounding. For
// A4R4G4B4, 0x12345678 gives 0x1000 | 0x300 | 0x50 | 0x7 = 0x1357. R5G6B5 drops alpha, so Upload
// picks it just for images with neither transparency nor translucency.
uint32_t ToTexel(uint32_t c, int format) {
  switch (format) {
    case kTexFormatA4R4G4B4:
      return ((c >> 16) & 0xF000) | ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF);
    case kTexFormatR5G6B5:
      return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
    default:
      return c;
  }
}

// memcpy avoids a misaligned or aliased write through the byte pointer. Two-byte texels take the
// low 16 bits of value, which is where ToTexel packs them.
void StoreTexel(uint8_t* p, uint32_t value, int bytes) {
  if (bytes == 4) {
    std::memcpy(p, &value, 4);
  } else if (bytes == 2) {
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(p, &v, 2);
  } else {
    *p = static_cast<uint8_t>(value);
  }
}

// Copies the image block at (x, y) into the texture, repeating the last column
// and row once past the block so bilinear reads at the image's edges stay defined.
void CopyToTexture(D3DInterface& renderer, d3d::Texture* texture, MemoryImage* image, int x, int y,
                   int width, int height, int format) {
  if (texture == nullptr) return;
  d3d::TextureLock lock;
  // A true result means the call failed; the texture is then not locked, so this path leaves
  // without Unlock.
  if (renderer.CheckD3DResult(texture->Lock(&lock, platform::kLockWait | platform::kLockWriteOnly),
                              "Lock Texture"))
    return;
  // The piece can be larger than what is left of the image. With 600 rows, a piece 32 high at y =
  // 576 has just 24 rows to copy, so ch is 24.
  const int cw = std::min(width, image->width - x), ch = std::min(height, image->height - y);
  const int bytes = lock.format.BytesPerTexel();
  auto* base = static_cast<uint8_t*>(lock.pixels);
  if (cw > 0 && ch > 0) {
    const bool indexed = image->IsPalettized();
    for (int row = 0; row < ch; ++row) {
      // Rows are stepped by the lock's pitch, which can be more than width times bytes.
      uint8_t* out = base + static_cast<ptrdiff_t>(row) * lock.pitch;
      const size_t at = static_cast<size_t>(y + row) * image->width + x;
      if (format == kTexFormatPalettized) {
        std::memcpy(out, image->colorIndices + at, static_cast<size_t>(cw));
      } else if (format == kTexFormatA8R8G8B8 && !indexed) {
        std::memcpy(out, image->bits + at, static_cast<size_t>(cw) * 4);
      } else {
        // Texel by texel for the 16-bit formats, and for palettized images that fell back to a
        // true-colour format, whose indices are looked up in colorTable first.
        for (int i = 0; i < cw; ++i) {
          const uint32_t c =
              indexed ? image->colorTable[image->colorIndices[at + i]] : image->bits[at + i];
          StoreTexel(out + i * bytes, ToTexel(c, format), bytes);
        }
      }
      // Must follow the row copy, since its source is the last texel that copy wrote.
      if (cw < width)
        std::memcpy(out + cw * bytes, out + (cw - 1) * bytes, static_cast<size_t>(bytes));
    }
    // Copying the full pitch takes the repeated column along, so the texel diagonally past the
    // image's corner is filled too. For 100 x 37 in a 128 x 64 texture, row 37 becomes a copy of
    // row 36, column 100 included.
    if (ch < height)
      std::memcpy(base + static_cast<ptrdiff_t>(ch) * lock.pitch,
                  base + static_cast<ptrdiff_t>(ch - 1) * lock.pitch,
                  static_cast<size_t>(lock.pitch));
  }
  renderer.CheckD3DResult(texture->Unlock(), "Texture Unlock");
}

d3d::Vertex MakeVertex(float x, float y, uint32_t color, float u, float v) {
  d3d::Vertex out;
  out.x = x;
  out.y = y;
  out.diffuse = color;
  out.u = u;
  out.v = v;
  return out;
}

TLVertex MakeTl(float x, float y, uint32_t color, float u, float v) {
  TLVertex out;
  out.x = x;
  out.y = y;
  out.diffuse = color;
  out.u = u;
  out.v = v;
  return out;
}

// A null matrix leaves the point as it is, so callers can hand on an optional transform without
// testing it.
void Apply(const Matrix3x3* m, float& x, float& y) {
  if (m != nullptr) m->TransformPoint(x, y, x, y);
}

}  // namespace

// A value that is not exactly one of the four bits, such as 0 or a combination, gives a
// default-constructed format.
d3d::TextureFormat MakeTexturePixelFormat(int formatBit) {
  switch (formatBit) {
    case kTexFormatA8R8G8B8:
      return d3d::kTexA8R8G8B8;
    case kTexFormatA4R4G4B4:
      return d3d::kTexA4R4G4B4;
    case kTexFormatR5G6B5:
      return d3d::kTexR5G6B5;
    case kTexFormatPalettized:
      return d3d::kTexP8;
    default:
      return d3d::TextureFormat();
  }
}

// Runs MakeTexturePixelFormat backwards, so a new format has to be added both to that switch and
// to this list.
int GetTextureFormatBit(const d3d::TextureFormat& format) {
  for (int bit : {kTexFormatA8R8G8B8, kTexFormatA4R4G4B4, kTexFormatR5G6B5, kTexFormatPalettized})
    if (MakeTexturePixelFormat(bit) == format) return bit;
  return 0;
}

TextureData::~TextureData() { ReleaseTextures(); }

// Nulling the pointers keeps a later call, such as the destructor's, from releasing them twice,
// and tells Upload which textures to create. The grid's layout and sizes stay.
void TextureData::ReleaseTextures() {
  for (TexturePiece& p : pieces) {
    if (p.texture != nullptr) p.texture->Release();
    p.texture = nullptr;
  }
  if (palette != nullptr) palette->Release();
  palette = nullptr;
}

// Lays out the grid without creating textures. With pieces of 256 x 64, an 800 x 600 image gets
// (800 + 255) / 256 = 4 columns and (600 + 63) / 64 = 10 rows. The last column has 800 % 256 = 32
// texels left and the last row 600 % 64 = 24, which is rounded to 32. maxU and maxV come out as
// 3.125 and 9.375, the image's size counted in full pieces.
void TextureData::ComputePieces(MemoryImage* image) {
  const int w = image->width, h = image->height;
  int pw = w, ph = h;
  RoundTextureSize(pw, ph, false, texFlags);
  int rightW = pw, rightH = ph, bottomW = pw, bottomH = ph;
  // An exact multiple has no remainder; the last column then keeps the full piece size instead of
  // rounding from 0.
  if (w % pw > 0) {
    rightW = w % pw;
    rightH = ph;
    RoundTextureSize(rightW, rightH, true, texFlags);
  }
  if (h % ph > 0) {
    bottomW = pw;
    bottomH = h % ph;
    RoundTextureSize(bottomW, bottomH, true, texFlags);
  }
  int cornerW = rightW, cornerH = bottomH;
  RoundTextureSize(cornerW, cornerH, true, texFlags);
  pieceWidth = pw;
  pieceHeight = ph;
  columns = (w + pw - 1) / pw;
  rows = (h + ph - 1) / ph;
  pieces.assign(static_cast<size_t>(columns) * rows, TexturePiece{nullptr, pw, ph});
  if (columns > 0 && rows > 0) {
    // The right column goes first, the bottom row overwrites its last piece, and the corner, which
    // belongs to both, is set last. Another order would leave the corner with an edge's size.
    for (int r = 0; r < rows; ++r) {
      TexturePiece& last = pieces[static_cast<size_t>(r * columns + columns - 1)];
      last.width = rightW;
      last.height = rightH;
    }
    for (int c = 0; c < columns; ++c) {
      TexturePiece& p = pieces[static_cast<size_t>((rows - 1) * columns + c)];
      p.width = bottomW;
      p.height = bottomH;
    }
    pieces.back().width = cornerW;
    pieces.back().height = cornerH;
  }
  maxU = static_cast<float>(w) / static_cast<float>(pw);
  maxV = static_cast<float>(h) / static_cast<float>(ph);
}

void TextureData::Update(MemoryImage* image, D3DInterface& renderer) {
  // format is 0 before the first upload and after a failed texture creation, so a failure is
  // retried on the next call.
  if (format == 0 || image->width != imageWidth || image->height != imageHeight ||
      image->bitsChangedCount != bitsVersion || image->texFlags != texFlags)
    Upload(image, renderer);
}

void TextureData::Upload(MemoryImage* image, D3DInterface& renderer) {
  image->FreeSoftwareTables();
  // Has to run before the format choice, which reads hasTransparency and hasTranslucency.
  image->UpdateAlphaFlags();
  const int supported = D3DInterface::supportedFormats;
  int chosen = kTexFormatA8R8G8B8;
  if (!image->hasTransparency && !image->hasTranslucency && (supported & kTexFormatR5G6B5) != 0 &&
      (image->texFlags & kTexFlagNoR5G6B5) == 0)
    chosen = kTexFormatR5G6B5;
  d3d::Palette* newPalette = nullptr;
  if (image->IsPalettized() && (supported & kTexFormatPalettized) != 0) {
    d3d::PaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = image->colorTable[i];
      // Table colours are ARGB in one word, while a palette entry is filled as red, green, blue
      // and then alpha.
      entries[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                    static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)};
    }
    // A failure is recorded nowhere: the image falls back to a true-colour format.
    if (renderer.direct3D != nullptr &&
        !platform::Failed(renderer.direct3D->CreatePalette(
            d3d::kPaletteCaps8Bit | d3d::kPaletteCapsAllow256 | d3d::kPaletteCapsAlpha, entries,
            &newPalette)))
      chosen = kTexFormatPalettized;
    else
      D3DInterface::supportedFormats &= ~kTexFormatPalettized;
  }
  // Tested after the palette step and only against 8-8-8-8, so a palettized or R5G6B5 choice
  // outranks the preference.
  if ((image->texFlags & kTexFlagPreferA4R4G4B4) != 0 && chosen == kTexFormatA8R8G8B8 &&
      (supported & kTexFormatA4R4G4B4) != 0)
    chosen = kTexFormatA4R4G4B4;
  if (chosen == kTexFormatA8R8G8B8 && (supported & kTexFormatA8R8G8B8) == 0)
    chosen = kTexFormatA4R4G4B4;

  // When just the pixels changed, the textures are kept and refilled. A new format needs new
  // textures even at the same size, for example when an opaque R5G6B5 image gains translucent
  // pixels and moves to A8R8G8B8.
  const bool rebuild = image->width != imageWidth || image->height != imageHeight ||
                       chosen != format || image->texFlags != texFlags || pieces.empty();
  if (rebuild) {
    // Must come before ComputePieces, whose assign would drop the texture pointers without
    // releasing them.
    ReleaseTextures();
    format = chosen;
    texFlags = image->texFlags;
    ComputePieces(image);
  }
  // After a rebuild palette is already null; otherwise this releases the one from the previous
  // upload. The new palette waits in a local until here so that ReleaseTextures cannot release it.
  if (palette != nullptr) palette->Release();
  palette = newPalette;

  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      TexturePiece& piece = pieces[static_cast<size_t>(r * columns + c)];
      if (piece.texture == nullptr) {
        // A texture that cannot be made leaves the image undrawn, recorded nowhere.
        if (renderer.CheckD3DResult(renderer.device->SetTexture(0, nullptr), "SetTexture NULL") ||
            platform::Failed(renderer.direct3D->CreateTexture(
                piece.width, piece.height, MakeTexturePixelFormat(format), &piece.texture))) {
          piece.texture = nullptr;
          // Returns before the size and version are stored. The next Upload finds its chosen
          // format different from 0, rebuilds, and so releases the pieces made before the failure.
          format = 0;
          return;
        }
      }
      // Each palettized upload makes a new palette, so textures that were kept need it set again
      // as well.
      if (format == kTexFormatPalettized)
        renderer.CheckD3DResult(piece.texture->SetPalette(palette), "SetPalette");
      CopyToTexture(renderer, piece.texture, image, c * pieceWidth, r * pieceHeight, piece.width,
                    piece.height, format);
    }
  }
  imageWidth = image->width;
  imageHeight = image->height;
  bitsVersion = image->bitsChangedCount;
}

// w and h come in as what the caller still wants and go out as what this piece can give; callers
// advance by them. With pieces 256 wide, x = 250 and w = 100 give column 0 and right = 256, so w
// becomes 6 and u runs from 250/256 to 1. The next call, at x = 256, starts column 1. The cut uses
// the piece's own size, since the last column and row can be smaller. Piece does not check its
// index, so (x, y) must lie within the grid.
d3d::Texture* TextureData::GetPiece(int x, int y, int& w, int& h, float& u0, float& v0, float& u1,
                                    float& v1) {
  const int column = x / pieceWidth, row = y / pieceHeight;
  const TexturePiece& piece = Piece(column, row);
  const int lx = x % pieceWidth, ly = y % pieceHeight;
  const int right = std::min(lx + w, piece.width), bottom = std::min(ly + h, piece.height);
  w = right - lx;
  h = bottom - ly;
  const auto pw = static_cast<float>(piece.width), ph = static_cast<float>(piece.height);
  u0 = static_cast<float>(lx) / pw;
  v0 = static_cast<float>(ly) / ph;
  u1 = static_cast<float>(right) / pw;
  v1 = static_cast<float>(bottom) / ph;
  return piece.texture;
}

// Draws the source rectangle unscaled, one quad per piece it touches, in horizontal bands from top
// to bottom.
void TextureData::DrawQuads(D3DInterface& renderer, float x, float y, const Rect& src,
                            uint32_t color) {
  float bandY = y;
  for (int sy = src.y; sy < src.y + src.height;) {
    int bandH = 0;
    float bandX = x;
    for (int sx = src.x; sx < src.x + src.width;) {
      int w = src.x + src.width - sx, h = src.y + src.height - sy;
      float u0, v0, u1, v1;
      d3d::Texture* texture = GetPiece(sx, sy, w, h, u0, v0, u1, v1);
      if (w <= 0 || h <= 0) return;  // a source rectangle outside the image
      // Direct3D up to version 9 puts pixel centres at whole coordinates, so the half-pixel shift
      // lines texels up with pixels: a 256 wide quad at x = 0 spans -0.5 to 255.5.
      const float l = bandX - 0.5f, t = bandY - 0.5f;
      const float r = bandX + static_cast<float>(w) - 0.5f,
                  b = bandY + static_cast<float>(h) - 0.5f;
      // Strip order is top left, bottom left, top right, bottom right, so the two triangles share
      // the diagonal.
      const d3d::Vertex quad[4] = {MakeVertex(l, t, color, u0, v0), MakeVertex(l, b, color, u0, v1),
                                   MakeVertex(r, t, color, u1, v0),
                                   MakeVertex(r, b, color, u1, v1)};
      renderer.CheckD3DResult(renderer.device->SetTexture(0, texture), "SetTexture gTexture");
      renderer.CheckD3DResult(renderer.device->DrawPrimitive(d3d::PrimitiveType::kTriangleStrip,
                                                             d3d::kFvfTransformedLit, quad, 4, 0),
                              "DrawPrimitive (Tri) 1");
      sx += w;
      bandX += static_cast<float>(w);
      bandH = h;
    }
    // A source width of zero or less skips the inner loop; without this return sy would never
    // advance.
    if (bandH <= 0) return;
    sy += bandH;
    bandY += static_cast<float>(bandH);
  }
}

void TextureData::DrawTransformed(D3DInterface& renderer, const Matrix3x3& matrix, const Rect& src,
                                  uint32_t color, const Rect* clip, float x, float y, bool centered,
                                  const Matrix3x3* extra) {
  // t and m are the local x and y of the current piece, and g is the half-pixel shift. Centred, a
  // 100 x 50 source starts at (-50, -25), so the matrix turns it about its middle, and no shift is
  // applied.
  float t0 = 0, m0 = 0, g = 0.5f;
  if (centered) {
    t0 = -static_cast<float>(src.width) / 2;
    m0 = -static_cast<float>(src.height) / 2;
    g = 0;
  }
  float m = m0;
  for (int sy = src.y; sy < src.y + src.height;) {
    int bandH = 0;
    float t = t0;
    for (int sx = src.x; sx < src.x + src.width;) {
      int w = src.x + src.width - sx, h = src.y + src.height - sy;
      float u0, v0, u1, v1;
      d3d::Texture* texture = GetPiece(sx, sy, w, h, u0, v0, u1, v1);
      if (w <= 0 || h <= 0) return;
      const float fw = static_cast<float>(w), fh = static_cast<float>(h);
      const float local[4][2] = {{t, m}, {t, m + fh}, {t + fw, m}, {t + fw, m + fh}};
      const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
      d3d::Vertex quad[4];
      bool outside = false;
      for (int i = 0; i < 4; ++i) {
        float px, py;
        // The order matters: matrix first, then the offset, then extra, which therefore acts on
        // final positions. The clip test below uses the result of all three.
        matrix.TransformPoint(local[i][0], local[i][1], px, py);
        px += x - g;
        py += y - g;
        Apply(extra, px, py);
        quad[i] = MakeVertex(px, py, color, uv[i][0], uv[i][1]);
        if (clip != nullptr &&
            (px < static_cast<float>(clip->x) || px >= static_cast<float>(clip->x + clip->width) ||
             py < static_cast<float>(clip->y) || py >= static_cast<float>(clip->y + clip->height)))
          outside = true;
      }
      renderer.CheckD3DResult(renderer.device->SetTexture(0, texture), "SetTexture gTexture");
      // A rectangle is convex, so four corners inside it mean the whole quad is inside and can be
      // drawn directly. A corner exactly on the right or bottom edge counts as outside.
      if (outside)
        renderer.DrawUnderClip(*clip, d3d::PrimitiveType::kTriangleStrip, quad, 4,
                               "DrawPrimitive (Tri) 2");
      else
        renderer.CheckD3DResult(renderer.device->DrawPrimitive(d3d::PrimitiveType::kTriangleStrip,
                                                               d3d::kFvfTransformedLit, quad, 4, 0),
                                "DrawPrimitive (Tri) 3");
      sx += w;
      t += fw;
      bandH = h;
    }
    if (bandH <= 0) return;
    sy += bandH;
    m += static_cast<float>(bandH);
  }
}

// Texture coordinates come in as fractions of the image and are scaled by maxU and maxV, so that
// one unit is one full piece. A vertex colour of 0 stands for the color argument.
void TextureData::DrawTriangles(D3DInterface& renderer, const TexVertex* triangles, int count,
                                uint32_t color, float x, float y, const Matrix3x3* extra) {
  if (pieces.empty()) return;
  auto make = [&](const TexVertex& v) {
    float px = x + v.x, py = y + v.y;
    Apply(extra, px, py);
    return MakeTl(px, py, v.color != 0 ? v.color : color, v.u * maxU, v.v * maxV);
  };
  // Both at most 1 means the image fits in one piece, so no clipping is needed and triangles go
  // out in blocks. 250 triangles make three calls, of 100, 100 and 50; the test on i sends the
  // last, partly filled one.
  if (maxU <= 1 && maxV <= 1) {
    renderer.CheckD3DResult(renderer.device->SetTexture(0, pieces[0].texture),
                            "SetTexture gTexture");
    constexpr int kBlock = 100;
    std::vector<TLVertex> block;
    block.reserve(3 * kBlock);
    for (int i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) block.push_back(make(triangles[3 * i + k]));
      if (block.size() == 3 * kBlock || i == count - 1) {
        renderer.CheckD3DResult(renderer.device->DrawPrimitive(
                                    d3d::PrimitiveType::kTriangleList, d3d::kFvfTransformedLit,
                                    block.data(), static_cast<uint32_t>(block.size()), 0),
                                "DrawPrimitive (TriList)");
        block.clear();
      }
    }
    return;
  }
  const TexturePiece& first = pieces[0];
  for (int i = 0; i < count; ++i) {
    TLVertex tri[3];
    float minU = maxU, minV = maxV, hiU = 0, hiV = 0;
    for (int k = 0; k < 3; ++k) {
      tri[k] = make(triangles[3 * i + k]);
      minU = std::min(minU, tri[k].u);
      minV = std::min(minV, tri[k].v);
      hiU = std::max(hiU, tri[k].u);
      hiV = std::max(hiV, tri[k].v);
    }
    // NaN coordinates fall outside every piece.
    if (!(minU == minU) || !(minV == minV) || !(hiU == hiU) || !(hiV == hiV)) continue;
    // The range of pieces the triangle may touch, end exclusive: u from 0.5 to 2.25 gives columns
    // 0, 1 and 2. Clamping to the grid means coordinates beyond the image do not wrap.
    const int c0 = std::max(0, static_cast<int>(std::floor(minU)));
    const int c1 = std::min(columns, static_cast<int>(std::ceil(hiU)));
    const int r0 = std::max(0, static_cast<int>(std::floor(minV)));
    const int r1 = std::min(rows, static_cast<int>(std::ceil(hiV)));
    for (int r = r0; r < r1; ++r) {
      for (int c = c0; c < c1; ++c) {
        const TexturePiece& piece = Piece(c, r);
        VertexList in(tri, tri + 3);
        // Moves the coordinates into this piece's own 0 to 1 range, rescaling where the last piece
        // is smaller. With 256 wide pieces and a last one of 32, u = 3.125 becomes 0.125 and then
        // 0.125 * 256 / 32 = 1.
        for (TLVertex& v : in) {
          v.u -= static_cast<float>(c);
          v.v -= static_cast<float>(r);
          if (r == rows - 1)
            v.v *= static_cast<float>(first.height) / static_cast<float>(piece.height);
          if (c == columns - 1)
            v.u *= static_cast<float>(first.width) / static_cast<float>(piece.width);
        }
        // Four passes cut the polygon to the piece's 0 to 1 square. a and b take turns as input
        // and output, and each is cleared before it is filled again.
        VertexList a, b;
        ClipPolygonAgainstMin(3, 0.0f, in, a);
        ClipPolygonAgainstMin(4, 0.0f, a, b);
        a.clear();
        ClipPolygonAgainstMax(3, 1.0f, b, a);
        b.clear();
        ClipPolygonAgainstMax(4, 1.0f, a, b);
        // Fewer than three points enclose no area. Clipping a triangle to a square leaves a convex
        // polygon, so a fan from its first point covers it.
        if (b.size() > 2) {
          renderer.CheckD3DResult(renderer.device->SetTexture(0, piece.texture),
                                  "SetTexture gTexture");
          renderer.CheckD3DResult(renderer.device->DrawPrimitive(
                                      d3d::PrimitiveType::kTriangleFan, d3d::kFvfTransformedLit,
                                      b.data(), static_cast<uint32_t>(b.size()), 0),
                                  "DrawPrimitive (Tri) 4");
        }
      }
    }
  }
}

}  // namespace Quib
