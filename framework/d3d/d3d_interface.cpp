/*
 * Carries out the display's 2-D drawing operations on a Direct3D 7 device that renders into the
 * display's draw surface. Init must succeed first: it takes a reference to that surface, creates
 * the device and records its texture limits and formats. A draw call then opens the scene if none
 * is open, brings the image's textures up to date, sets blend mode and filter, and either hands
 * the geometry to the image's TextureData or issues a primitive itself. Draws share the cached
 * filter flag, the full viewport and the transform stack, which have to stay in step with the
 * device. Failed calls leave their text in errorText until EndScene closes an open scene or Init
 * starts again.
 */
#include "framework/d3d/d3d_interface.h"

#include <algorithm>
#include <cstring>

#include "framework/d3d/d3d_span_pipeline.h"
#include "framework/d3d/texture_tiling.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/ddimage/dx_result_name.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/scoped_crit_lock.h"

namespace Quib {

namespace d3d = platform::d3d;

bool D3DInterface::renderTargetFailed = false;
int D3DInterface::supportedFormats = 0;

namespace {

// Vertices are given in target pixels with their final colour, so the device neither transforms
// nor lights them. The layout named here has to match TLVertex, because the draw calls pass raw
// pointers to it.
constexpr uint32_t kTlFvf = d3d::kFvfTransformedLit;

// The cast relies on EnsureTexture, which stores a TextureData in texData. An image that has no
// textures yet gives null.
TextureData* DataOf(MemoryImage* image) { return static_cast<TextureData*>(image->texData); }

// Runs once per format during EnumTextureFormats. It only adds bits to the static mask, so
// InitDevice has to zero the mask first; returning the continue code keeps the enumeration going
// through the remaining formats.
d3d::HResult AddFormat(const d3d::TextureFormat* format, void*) {
  D3DInterface::supportedFormats |= GetTextureFormatBit(*format);
  return d3d::kEnumContinue;
}

// Sets position and diffuse colour only, which is enough for untextured primitives; the other
// fields stay as TLVertex initialises them.
TLVertex Tl(float x, float y, uint32_t color) {
  TLVertex v;
  v.x = x;
  v.y = y;
  v.diffuse = color;
  return v;
}

}  // namespace

// The pipeline belongs to the process-wide D3DSystem, so it is installed only when none is set;
// one chosen earlier stays in use.
D3DInterface::D3DInterface() {
  // The device draws its pixels through the span kernels of this layer.
  if (d3d::D3DSystem::Get().Pipeline() == nullptr)
    d3d::D3DSystem::Get().SetPixelPipeline(&D3DSpanPipeline::Shared());
}

D3DInterface::~D3DInterface() { Cleanup(); }

// A later failure replaces the text of an earlier one, while a success leaves it alone. One failed
// call in a series is therefore still on record after the calls that follow it succeed.
bool D3DInterface::CheckD3DResult(platform::HResult result, const char* operation) {
  if (!platform::Failed(result)) return false;
  errorText = std::string(operation) + ": " + GetDXResultName(result);
  // The writer is optional, and calling an empty std::function would throw.
  if (registryWriter) registryWriter("Test3D\\RuntimeError", errorText);
  return true;
}

// Can be called again on a live object. When it returns false, whatever was created up to that
// point stays held until Cleanup runs. A null display fails with an empty error text.
bool D3DInterface::Init(DDInterface* ddDisplay) {
  // Has to come before the pointers below are overwritten, or the references to the previous
  // device and render target would be lost.
  Cleanup();
  errorText.clear();
  display = ddDisplay;
  if (display == nullptr) return false;
  // Falls back to the display's other DirectDraw pointer when it has no directDraw7.
  directDraw7 = display->directDraw7 != nullptr ? display->directDraw7 : display->directDraw;
  window = display->window;
  if (display->drawSurface == nullptr) {
    errorText = "Query DrawSurface: no draw surface";
    return false;
  }
  // QueryInterface adds a reference, which Cleanup gives back with Release.
  if (CheckD3DResult(display->drawSurface->QueryInterface(&renderTarget), "Query DrawSurface"))
    return false;
  return InitDevice();
}

// The order matters: the device needs the Direct3D object and the render target, the limits and
// formats come from the device, and the viewport must be set before the clear, which covers just
// the viewport.
bool D3DInterface::InitDevice() {
  if (CheckD3DResult(d3d::QueryDirect3D(directDraw7, &direct3D), "QueryInterface IID_IDirect3D7"))
    return false;
  if (CheckD3DResult(direct3D->CreateDevice(renderTarget, &device),
                     "CreateDevice IID_IDirect3DHALDevice"))
    return false;
  d3d::DeviceDesc caps;
  if (CheckD3DResult(device->GetCaps(&caps), "")) return false;
  TextureLimits& l = gTextureLimits;
  // The caps are unsigned 32-bit values. Capping them at 2^30 keeps the conversion to int
  // positive: 0xFFFFFFFF would otherwise turn into -1 and upset the comparisons below.
  l.minWidth = static_cast<int>(std::min<uint32_t>(caps.minTextureWidth, 1u << 30));
  l.minHeight = static_cast<int>(std::min<uint32_t>(caps.minTextureHeight, 1u << 30));
  l.maxWidth = static_cast<int>(std::min<uint32_t>(caps.maxTextureWidth, 1u << 30));
  l.maxHeight = static_cast<int>(std::min<uint32_t>(caps.maxTextureHeight, 1u << 30));
  l.maxAspectRatio = static_cast<int>(std::min<uint32_t>(caps.maxTextureAspectRatio, 1u << 30));
  // A maximum width of 0 is taken as no usable size information, so every texture becomes a 64 by
  // 64 square.
  if (l.maxWidth == 0) {
    l.minWidth = l.minHeight = l.maxWidth = l.maxHeight = 64;
    l.maxAspectRatio = 1;
  }
  l.maxWidth = std::min(l.maxWidth, 1024);
  l.maxHeight = std::min(l.maxHeight, 1024);
  // A maximum height of 0 would leave no size at all; it counts as the width.
  if (l.maxHeight == 0) l.maxHeight = l.maxWidth;
  // std::clamp requires its lower bound not to exceed the upper one, and the steps above leave
  // both maxima at 1 or more. A reported minimum of 0 becomes 1, and a minimum of 2048 comes down
  // to a maximum of 1024.
  l.minWidth = std::clamp(l.minWidth, 1, l.maxWidth);
  l.minHeight = std::clamp(l.minHeight, 1, l.maxHeight);
  // Zero means no limit on the ratio. With sides between 1 and 1024 no texture can reach 65536, so
  // the value switches the check off.
  if (l.maxAspectRatio == 0) l.maxAspectRatio = 65536;
  currentFilter = false;

  // The mask is static and AddFormat only sets bits, so formats of an earlier device would linger
  // without this reset.
  supportedFormats = 0;
  if (CheckD3DResult(device->EnumTextureFormats(&AddFormat, nullptr), "EnumTextureFormats"))
    return false;
  // Palettized textures keep their alpha in the palette entries, as ReadTextureBits shows, so the
  // format is dropped when the device cannot use alpha there.
  if ((caps.textureCaps & d3d::kTextureCapsAlphaPalette) == 0)
    supportedFormats &= ~kTexFormatPalettized;
  if (!SetViewport()) return false;
  (void)device->Clear(0, nullptr, d3d::kClearTarget, 0xFF000000u, 1.0f, 0);
  return true;
}

// An 800x600 target in a window with a 640x480 client area gives a 640x480 viewport. The result is
// kept in the member because DrawUnderClip cuts against it and restores it afterwards.
bool D3DInterface::SetViewport() {
  int width = renderTarget->Width(), height = renderTarget->Height();
  if (window != nullptr) {
    // The client area, but never past the render target the device draws into.
    width = std::min(width, window->ClientWidth());
    height = std::min(height, window->ClientHeight());
  }
  viewport = {0, 0, std::max(width, 0), std::max(height, 0), 0.0f, 1.0f};
  return !CheckD3DResult(device->SetViewport(&viewport), "SetViewport");
}

// Works from the dependents back to what they depend on: scene, textures, device, Direct3D object,
// render target. The pointers are nulled, so a repeated call finds nothing to release. The
// transform stack, display and window are left as they are.
void D3DInterface::Cleanup() {
  EndScene();
  // Resetting texData matters because the images outlive their textures here: the next
  // EnsureTexture then builds new ones instead of following a deleted pointer.
  for (MemoryImage* image : texturedImages) {
    delete DataOf(image);
    image->texData = nullptr;
  }
  texturedImages.clear();
  if (device != nullptr) device->Release();
  if (direct3D != nullptr) direct3D->Release();
  if (renderTarget != nullptr) renderTarget->Release();
  device = nullptr;
  direct3D = nullptr;
  renderTarget = nullptr;
  sceneBegun = false;
}

// Draw operations call this themselves, so a scene opens with the first draw, and later calls
// return true without touching the device. The minimized test comes first and stops drawing even
// while a scene is open.
bool D3DInterface::BeginScene() {
  if (display != nullptr && display->settings != nullptr && display->settings->IsMinimized())
    return false;
  if (device == nullptr) return false;
  if (sceneBegun) return true;
  // The target is bound anew for each scene. A failure leaves sceneBegun false, so the next draw
  // tries again.
  if (platform::Failed(device->SetRenderTarget(renderTarget, 0))) {
    renderTargetFailed = true;
    return false;
  }
  renderTargetFailed = false;
  (void)device->BeginScene();
  using RS = d3d::RenderState;
  using SS = d3d::StageState;
  (void)device->SetRenderState(RS::kAlphaBlendEnable, 1);
  (void)device->SetRenderState(RS::kSrcBlend, d3d::kBlendSrcAlpha);
  (void)device->SetRenderState(RS::kDestBlend, d3d::kBlendInvSrcAlpha);
  (void)device->SetRenderState(RS::kLighting, 0);
  (void)device->SetTextureStageState(0, SS::kMinFilter, d3d::kFilterPoint);
  (void)device->SetTextureStageState(0, SS::kMagFilter, d3d::kFilterPoint);
  (void)device->SetTextureStageState(0, SS::kMipFilter, d3d::kMipNone);
  (void)device->SetTextureStageState(0, SS::kColorArg2, d3d::kArgDiffuse);
  (void)device->SetTextureStageState(0, SS::kAlphaArg2, d3d::kArgDiffuse);
  (void)device->SetTextureStageState(0, SS::kColorArg1, d3d::kArgTexture);
  (void)device->SetTextureStageState(0, SS::kAlphaArg1, d3d::kArgTexture);
  (void)device->SetTextureStageState(0, SS::kColorOp, d3d::kOpModulate);
  (void)device->SetTextureStageState(0, SS::kAlphaOp, d3d::kOpModulate);
  (void)device->SetTextureStageState(0, SS::kAddressU, d3d::kAddressClamp);
  (void)device->SetTextureStageState(0, SS::kAddressV, d3d::kAddressClamp);
  (void)device->SetRenderState(RS::kDitherEnable, 1);
  (void)device->SetRenderState(RS::kSpecularEnable, 0);
  (void)device->SetRenderState(RS::kZWriteEnable, 0);
  (void)device->SetRenderState(RS::kZEnable, 0);
  (void)device->SetRenderState(RS::kCullMode, d3d::kCullNone);
  sceneBegun = true;
  // The calls above have just selected point filtering. A stale true here would make
  // SetLinearFilter skip a change the device still needs.
  currentFilter = false;
  return true;
}

// The error text is wiped along with the scene, so whoever wants it must read it before this call.
// With no scene open, the text survives.
void D3DInterface::EndScene() {
  if (!sceneBegun) return;
  if (device != nullptr) (void)device->EndScene();
  sceneBegun = false;
  errorText.clear();
}

// Mode 0 is normal alpha blending, mode 1 adds and mode 2 multiplies. For a source channel of 200
// at half alpha over a target value of 100, they give about 150, 200 and 78 (100 * 200 / 255). The
// colour and image do not affect the choice.
void D3DInterface::SetupDrawMode(int drawMode, const Color&, Image*) {
  uint32_t src, dst;
  switch (drawMode) {
    case 0:
      src = d3d::kBlendSrcAlpha, dst = d3d::kBlendInvSrcAlpha;
      break;
    case 1:
      src = d3d::kBlendSrcAlpha, dst = d3d::kBlendOne;
      break;
    case 2:
      src = d3d::kBlendZero, dst = d3d::kBlendSrcColor;
      break;
    default:
      return;  // the previous blend stays
  }
  (void)device->SetRenderState(d3d::RenderState::kSrcBlend, src);
  (void)device->SetRenderState(d3d::RenderState::kDestBlend, dst);
}

// Returns early when nothing changes, which spares three device calls per draw. A change needs a
// live device, so callers go through BeginScene first.
void D3DInterface::SetLinearFilter(bool linear) {
  if (linear == currentFilter) return;
  const uint32_t v = linear ? d3d::kFilterLinear : d3d::kFilterPoint;
  const char* text = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
  CheckD3DResult(device->SetTextureStageState(0, d3d::StageState::kMinFilter, v), text);
  CheckD3DResult(device->SetTextureStageState(0, d3d::StageState::kMagFilter, v), text);
  CheckD3DResult(device->SetTextureStageState(0, d3d::StageState::kMipFilter, v), text);
  currentFilter = linear;
}

// Creates the texture data on first use and registers the image so that Cleanup can find it;
// Update runs on every call. A format of 0 afterwards means there is no usable texture, and the
// callers then drop the draw.
bool D3DInterface::EnsureTexture(MemoryImage* image) {
  if (image == nullptr || device == nullptr) return false;
  auto* data = DataOf(image);
  const bool created = data == nullptr;
  bool releaseRequested = false;
  if (created) {
    data = new TextureData();
    image->texData = data;
    releaseRequested = image->purgeBits;
    if (display != nullptr) {
      // The display's critical section guards changes to the set; without a display there is no
      // lock to take.
      ScopedCritLock lock(display->critSect);
      texturedImages.insert(image);
    } else {
      texturedImages.insert(image);
    }
  }
  data->Update(image, *this);
  // Comes after Update, which needs the pixels to fill the textures. The request is acted on only
  // when the texture data is first created.
  if (created && releaseRequested) image->ReleaseBits();
  return data->format != 0;
}

// Removing the image from the set keeps Cleanup from touching it after it has been destroyed. A
// second call stops at the texData test.
void D3DInterface::FreeImageTexture(MemoryImage* image) {
  if (image == nullptr || image->texData == nullptr) return;
  delete DataOf(image);
  image->texData = nullptr;
  if (display != nullptr) {
    ScopedCritLock lock(display->critSect);
    texturedImages.erase(image);
  } else {
    texturedImages.erase(image);
  }
}

// Copies the texture pixels back into image->bits as 32-bit ARGB, piece by piece. The bits buffer
// must already exist, and the textures must match the image's size and change count, or stale
// pixels would overwrite newer ones. If a later piece fails, earlier ones have already been
// written.
bool D3DInterface::ReadTextureBits(MemoryImage* image) {
  TextureData* data = image != nullptr ? DataOf(image) : nullptr;
  if (data == nullptr || data->format == 0 || image->bitsChangedCount != data->bitsVersion ||
      image->bits == nullptr || image->width != data->imageWidth ||
      image->height != data->imageHeight)
    return false;
  uint32_t palette[256] = {};
  if (data->format == kTexFormatPalettized) {
    d3d::PaletteEntry entries[256];
    if (data->palette == nullptr ||
        CheckD3DResult(data->palette->GetEntries(0, 0, 256, entries), "GetEntries"))
      return false;
    // The flags byte of an entry holds its alpha: flags 0x80 with red 0x10, green 0x20 and blue
    // 0x30 become 0x80102030.
    for (int i = 0; i < 256; ++i)
      palette[i] = (uint32_t{entries[i].flags} << 24) | (uint32_t{entries[i].red} << 16) |
                   (uint32_t{entries[i].green} << 8) | entries[i].blue;
  }
  for (int r = 0; r < data->rows; ++r) {
    for (int c = 0; c < data->columns; ++c) {
      const TexturePiece& piece = data->Piece(c, r);
      if (piece.texture == nullptr) return false;
      d3d::TextureLock lock;
      if (CheckD3DResult(piece.texture->Lock(&lock, platform::kLockWait | platform::kLockReadOnly),
                         "Lock Texture"))
        return false;
      // Pieces in the last column and row can reach past the image, so the copy is cut. With
      // pieces 256 wide and an image 300 wide, column 1 starts at x = 256 and copies 44 pixels.
      const int x = c * data->pieceWidth, y = r * data->pieceHeight;
      const int w = std::min(data->pieceWidth, image->width - x);
      const int h = std::min(data->pieceHeight, image->height - y);
      for (int row = 0; row < h; ++row) {
        // Texture rows are lock.pitch bytes apart, which can be more than their pixels fill,
        // whereas rows of image->bits follow each other without gaps.
        const auto* in =
            static_cast<const uint8_t*>(lock.pixels) + static_cast<ptrdiff_t>(row) * lock.pitch;
        uint32_t* out = image->bits + static_cast<size_t>(y + row) * image->width + x;
        for (int i = 0; i < w; ++i) {
          uint32_t t;
          switch (data->format) {
            case kTexFormatA8R8G8B8:
              std::memcpy(&t, in + 4 * i, 4);
              break;
            case kTexFormatA4R4G4B4: {
              uint16_t s;
              std::memcpy(&s, in + 2 * i, 2);
              // Each 4-bit channel moves to the top of its byte and the low half stays 0: 0xF8C4
              // becomes 0xF080C040.
              t = ((s & 0xF000u) << 16) | ((s & 0xF00u) << 12) | ((s & 0xF0u) << 8) |
                  ((s & 0xFu) << 4);
              break;
            }
            case kTexFormatR5G6B5: {
              uint16_t s;
              std::memcpy(&s, in + 2 * i, 2);
              // The format has no alpha, so pixels come back opaque. The channels are shifted up
              // without filling their low bits: 0xF81F becomes 0xFFF800F8.
              t = 0xFF000000u | ((uint32_t{s} >> 11) << 19) | ((s & 0x7E0u) << 5) |
                  ((s & 0x1Fu) << 3);
              break;
            }
            default:
              t = palette[in[i]];
              break;
          }
          out[i] = t;
        }
      }
      CheckD3DResult(piece.texture->Unlock(), "Texture Unlock");
    }
  }
  return true;
}

// The cast also yields null for a null image, so that case ends here too. Blending is set only
// once the textures are ready. The returned data still belongs to the image's texData and must not
// be deleted by the caller.
TextureData* D3DInterface::Prepare(Image* image, int drawMode, const Color& color) {
  if (!BeginScene()) return nullptr;
  auto* memoryImage = dynamic_cast<MemoryImage*>(image);
  if (memoryImage == nullptr || !EnsureTexture(memoryImage)) return nullptr;
  SetupDrawMode(drawMode, color, image);
  return DataOf(memoryImage);
}

void D3DInterface::Blit(Image* src, float x, float y, const Rect& srcRect, const Color& color,
                        int drawMode, bool linearFilter) {
  // DrawQuads takes no matrix, so a pushed transform needs the matrix path. The empty Rect stands
  // for no clip there, and linearFilter is dropped because that path filters linearly.
  if (!transformStack.empty()) {
    BlitClipF(src, x, y, srcRect, Rect(), color, drawMode);
    return;
  }
  TextureData* data = Prepare(src, drawMode, color);
  if (data == nullptr) return;
  SetLinearFilter(linearFilter);
  data->DrawQuads(*this, x, y, srcRect, color.ToARGB());
}

void D3DInterface::BlitClipF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, int drawMode) {
  Matrix3x3 m;
  m.Translate(x, y);
  // Only a clip with neither width nor height counts as none; one that is 0 wide and 10 high is
  // still passed on.
  const bool hasClip = clip.width > 0 || clip.height > 0;
  BlitTransformed(src, hasClip ? &clip : nullptr, color, drawMode, srcRect, m, true, 0, 0, false);
}

// The matrix steps apply in call order. For a source 40 wide drawn at x = 100, the left edge goes
// 0, -40, 40, 140 and the right edge 40, 0, 0, 100, so the image flips within its own place.
void D3DInterface::BlitMirror(Image* src, float x, float y, const Rect& srcRect, const Color& color,
                              int drawMode, bool linearFilter) {
  Matrix3x3 m;
  m.Translate(-static_cast<float>(srcRect.width), 0);
  m.Scale(-1, 1);
  m.Translate(x, y);
  BlitTransformed(src, nullptr, color, drawMode, srcRect, m, linearFilter, 0, 0, false);
}

// A 20x10 source stretched to 60x20 at x = 100 scales by 3 and 2. Mirrored, its left edge goes 0,
// -20, 60, 160 and its right edge ends at 100. Empty sources leave early because they would divide
// by zero. Unlike in BlitClipF, an empty clip is passed on as a clip.
void D3DInterface::StretchBlit(Image* src, const Rect& destRect, const Rect& srcRect,
                               const Rect& clip, const Color& color, int drawMode, bool fast,
                               bool mirror) {
  if (srcRect.width == 0 || srcRect.height == 0) return;
  const float sx = static_cast<float>(destRect.width) / static_cast<float>(srcRect.width);
  const float sy = static_cast<float>(destRect.height) / static_cast<float>(srcRect.height);
  Matrix3x3 m;
  if (mirror) {
    m.Translate(-static_cast<float>(srcRect.width), 0);
    m.Scale(-sx, sy);
  } else {
    m.Scale(sx, sy);
  }
  m.Translate(static_cast<float>(destRect.x), static_cast<float>(destRect.y));
  BlitTransformed(src, &clip, color, drawMode, srcRect, m, !fast, 0, 0, false);
}

// The centre is measured from the image's top-left corner. It moves to the origin, the image turns
// about it, and it lands at (x + centerX, y + centerY) whatever the angle, so angle 0 equals a
// plain blit at (x, y).
void D3DInterface::BlitRotated(Image* src, float x, float y, const Rect& clip, const Color& color,
                               int drawMode, double angle, float centerX, float centerY,
                               const Rect& srcRect) {
  Matrix3x3 m;
  m.Translate(-centerX, -centerY);
  m.Rotate(static_cast<float>(angle));
  m.Translate(x + centerX, y + centerY);
  BlitTransformed(src, &clip, color, drawMode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::BlitTransformed(Image* src, const Rect* clip, const Color& color, int drawMode,
                                   const Rect& srcRect, const Matrix3x3& matrix, bool linearFilter,
                                   float x, float y, bool centered) {
  TextureData* data = Prepare(src, drawMode, color);
  if (data == nullptr) return;
  // The top entry alone is enough, since PushTransform stores the combined matrix. The pointer
  // refers into the vector and is good only until the stack next changes.
  const Matrix3x3* extra = transformStack.empty() ? nullptr : &transformStack.back();
  SetLinearFilter(linearFilter || extra != nullptr);
  data->DrawTransformed(*this, matrix, srcRect, color.ToARGB(), clip, x, y, centered, extra);
}

// The count is in triangles, three vertices each. A texture that is given but cannot be used
// cancels the draw; only a null texture selects the untextured branch.
void D3DInterface::DrawTrianglesTex(const TexVertex* triangles, int count, const Color& color,
                                    int drawMode, Image* texture, float x, float y,
                                    bool linearFilter) {
  if (triangles == nullptr || count <= 0 || !BeginScene()) return;
  auto* memoryImage = dynamic_cast<MemoryImage*>(texture);
  if (texture != nullptr && (memoryImage == nullptr || !EnsureTexture(memoryImage))) return;
  SetupDrawMode(drawMode, color, texture);
  const Matrix3x3* extra = transformStack.empty() ? nullptr : &transformStack.back();
  if (memoryImage == nullptr) {
    // No image: the triangles in their colours, untextured.
    CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
    VertexList list;
    list.reserve(static_cast<size_t>(count) * 3);
    for (int i = 0; i < 3 * count; ++i) {
      float px = x + triangles[i].x, py = y + triangles[i].y;
      if (extra != nullptr) extra->TransformPoint(px, py, px, py);
      // A vertex colour of 0 means the colour of the call, so a vertex cannot ask for fully
      // transparent black itself.
      list.push_back(Tl(px, py, triangles[i].color != 0 ? triangles[i].color : color.ToARGB()));
    }
    CheckD3DResult(device->DrawPrimitive(d3d::PrimitiveType::kTriangleList, kTlFvf, list.data(),
                                         static_cast<uint32_t>(list.size()), 0),
                   "DrawPrimitive (TriList)");
    return;
  }
  SetLinearFilter(linearFilter || extra != nullptr);
  DataOf(memoryImage)->DrawTriangles(*this, triangles, count, color.ToARGB(), x, y, extra);
}

// Pixel centres lie on whole coordinates in Direct3D 7, so the edges move back by half a pixel: x
// = 10 with width 3 spans 9.5 to 12.5 and covers pixels 10, 11 and 12. The transform stack is not
// applied.
void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (!BeginScene()) return;
  SetupDrawMode(drawMode, color, nullptr);
  CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
  const uint32_t c = color.ToARGB();
  const float l = static_cast<float>(rect.x) - 0.5f, t = static_cast<float>(rect.y) - 0.5f;
  const float r = static_cast<float>(rect.x + rect.width) - 0.5f;
  const float b = static_cast<float>(rect.y + rect.height) - 0.5f;
  // Strip order: the left edge's two corners, then the right edge's, so the two triangles share
  // the diagonal.
  const TLVertex quad[4] = {Tl(l, t, c), Tl(l, b, c), Tl(r, t, c), Tl(r, b, c)};
  CheckD3DResult(device->DrawPrimitive(d3d::PrimitiveType::kTriangleStrip, kTlFvf, quad, 4, 0),
                 "DrawPrimitive (Rect)");
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                            int drawMode) {
  if (!BeginScene()) return;
  SetupDrawMode(drawMode, color, nullptr);
  CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
  const uint32_t c = color.ToARGB();
  // Direct3D leaves out the last pixel of a line. The extra half-pixel segment past (x2, y2) keeps
  // the wanted end point from being the strip's last vertex.
  const TLVertex line[3] = {Tl(static_cast<float>(x1), static_cast<float>(y1), c),
                            Tl(static_cast<float>(x2), static_cast<float>(y2), c),
                            Tl(static_cast<float>(x2 + 0.5), static_cast<float>(y2 + 0.5), c)};
  CheckD3DResult(device->DrawPrimitive(d3d::PrimitiveType::kLineStrip, kTlFvf, line, 3, 0),
                 "DrawPrimitive (Line)");
}

// The points form a fan around the first one: five points give triangles 0-1-2, 0-2-3 and 0-3-4.
// This fills convex outlines correctly. True means the draw was attempted; a device failure shows
// only in the error text.
bool D3DInterface::FillPoly(const Point* points, int count, const Rect* clip, const Color& color,
                            int drawMode, int offsetX, int offsetY) {
  if (points == nullptr || count < 3 || !BeginScene()) return false;
  SetupDrawMode(drawMode, color, nullptr);
  CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
  const uint32_t c = color.ToARGB();
  VertexList list;
  list.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    list.push_back(Tl(static_cast<float>(offsetX + points[i].x),
                      static_cast<float>(offsetY + points[i].y), c));
  if (clip != nullptr) {
    DrawUnderClip(*clip, d3d::PrimitiveType::kTriangleFan, list.data(),
                  static_cast<uint32_t>(list.size()), "DrawPrimitive (FillPoly)");
  } else {
    CheckD3DResult(device->DrawPrimitive(d3d::PrimitiveType::kTriangleFan, kTlFvf, list.data(),
                                         static_cast<uint32_t>(list.size()), 0),
                   "DrawPrimitive (FillPoly)");
  }
  return true;
}

void D3DInterface::DrawUnderClip(const Rect& clip, d3d::PrimitiveType type, const void* vertices,
                                 uint32_t count, const char* operation) {
  // Cutting the polygon instead would move its corners onto the clip's edges,
  // where their texture coordinates are interpolated from unsnapped positions:
  // the texels sampled near a cut edge would shift, a seam at the edge of a
  // redrawn area.
  const int left = std::max(clip.x, viewport.x), top = std::max(clip.y, viewport.y);
  // The far edges use the clip's original origin, not the limited one. A clip at x = -10 with
  // width 50 ends at 40, so 40 columns remain visible.
  const int right = std::min(clip.x + clip.width, viewport.x + viewport.width);
  const int bottom = std::min(clip.y + clip.height, viewport.y + viewport.height);
  // A clip wholly outside the viewport draws nothing, and the device is left untouched.
  if (right <= left || bottom <= top) return;
  const d3d::Viewport cut{left, top, right - left, bottom - top, viewport.minZ, viewport.maxZ};
  if (CheckD3DResult(device->SetViewport(&cut), "SetViewport")) return;
  CheckD3DResult(device->DrawPrimitive(type, kTlFvf, vertices, count, 0), operation);
  // Restores the full area even when the draw failed; otherwise later draws would stay cut to this
  // clip.
  CheckD3DResult(device->SetViewport(&viewport), "SetViewport");
}

// Each entry holds the product of all matrices pushed so far, so a draw reads just the top, and
// popping brings back the previous state without inverting anything.
void D3DInterface::PushTransform(const Matrix3x3& matrix) {
  if (transformStack.empty()) {
    transformStack.push_back(matrix);
    return;
  }
  Matrix3x3 combined(false);
  transformStack.back().Multiply(matrix, combined);
  transformStack.push_back(combined);
}

// A pop without a matching push is ignored. Scenes and Cleanup do not empty the stack, so pushes
// and pops have to be paired by the caller.
void D3DInterface::PopTransform() {
  if (!transformStack.empty()) transformStack.pop_back();
}

}  // namespace Quib
