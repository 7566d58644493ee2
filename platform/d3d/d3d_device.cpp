/*
 * Draws pre-transformed vertices in software into a DirectDraw surface. The state setters mostly
 * just store values; DrawPrimitive has MakeSetup turn them into a span set-up, then passes a job
 * holding that set-up, the target memory and the clip edges to the rasterizer for each triangle,
 * line or point. Calls that go through D3DSystem's Call return its failure before looking at their
 * own arguments. Drawing needs an open scene, while Clear does not. The device is reference
 * counted and holds one reference each on its target and its bound texture.
 */
#include "platform/d3d/d3d_device.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d/direct3d.h"
#include "platform/d3d/span_rasterizer.h"
#include "platform/warning.h"

namespace platform::d3d {

namespace {

// The masks match the sizes of the two state arrays (256 and 32), so whatever number a caller
// casts to a state stays within bounds. Render state 263 shares slot 7, for example.
size_t Index(RenderState s) { return static_cast<size_t>(s) & 255; }
size_t Index(StageState s) { return static_cast<size_t>(s) & 31; }

// Writes out only when it answers true.
bool TargetFormatOf(const PixelFormat& f, TargetFormat& out) {
  if (f == kFormatRgb32) {
    out = TargetFormat::kRgb32;
    return true;
  }
  if (f == kFormat565) {
    out = TargetFormat::kRgb565;
    return true;
  }
  if (f == kFormat555) {
    out = TargetFormat::kRgb555;
    return true;
  }
  return false;
}

// Which of texture and diffuse a stage operation reads; false for what the
// device does not draw.
bool StageSources(uint32_t op, uint32_t arg1, uint32_t arg2, bool& texture, bool& diffuse,
                  HResult& failure) {
  texture = diffuse = false;
  // Records one argument's source. The current colour counts as diffuse, because no stage comes
  // before this one to have changed it. Failure is written only when the argument is refused.
  auto take = [&](uint32_t arg) {
    if (arg == kArgTexture) {
      texture = true;
      return true;
    }
    if (arg == kArgDiffuse || arg == kArgCurrent) {
      diffuse = true;
      return true;
    }
    failure = d3derr::kUnsupportedColorArg;
    return false;
  };
  switch (op) {
    case kOpModulate:
      return take(arg1) && take(arg2);
    case kOpSelectArg1:
      // The select operations check only the argument they use; an unsupported value in the other
      // one does not fail the draw.
      return take(arg1);
    case kOpSelectArg2:
      return take(arg2);
    case kOpDisable:
      // A disabled first stage passes the diffuse colour on.
      diffuse = true;
      return true;
    default:
      failure = d3derr::kUnsupportedColorOperation;
      return false;
  }
}

}  // namespace

bool Device::CanTarget(const PixelFormat& format) {
  TargetFormat unused;
  return TargetFormatOf(format, unused);
}

// The count starts at 1, which belongs to the creator. States not set below stay 0 from the array
// initialisers, so alpha blending starts switched off.
Device::Device(DirectDrawSurface* target) : target_(target) {
  target_->AddRef();
  viewport_ = {0, 0, target->Width(), target->Height(), 0, 1};
  // The defaults of a new device.
  renderStates_[Index(RenderState::kZEnable)] = 0;
  renderStates_[Index(RenderState::kZWriteEnable)] = 1;
  renderStates_[Index(RenderState::kSrcBlend)] = kBlendOne;
  renderStates_[Index(RenderState::kDestBlend)] = kBlendZero;
  renderStates_[Index(RenderState::kCullMode)] = kCullCcw;
  renderStates_[Index(RenderState::kLighting)] = 1;
  // By default the colour is texture times diffuse, and the alpha comes from the texture alone.
  stageStates_[Index(StageState::kColorOp)] = kOpModulate;
  stageStates_[Index(StageState::kColorArg1)] = kArgTexture;
  stageStates_[Index(StageState::kColorArg2)] = kArgCurrent;
  stageStates_[Index(StageState::kAlphaOp)] = kOpSelectArg1;
  stageStates_[Index(StageState::kAlphaArg1)] = kArgTexture;
  stageStates_[Index(StageState::kAlphaArg2)] = kArgCurrent;
  stageStates_[Index(StageState::kAddressU)] = kAddressWrap;
  stageStates_[Index(StageState::kAddressV)] = kAddressWrap;
  stageStates_[Index(StageState::kMagFilter)] = kFilterPoint;
  stageStates_[Index(StageState::kMinFilter)] = kFilterPoint;
  stageStates_[Index(StageState::kMipFilter)] = kMipNone;
}

Device::~Device() {
  if (texture_ != nullptr) texture_->Release();
  target_->Release();
}

int Device::AddRef() { return ++refs_; }

int Device::Release() {
  // The decision and the answer both use this one result of the atomic decrement. Reading refs_
  // again could let two threads see 0, and after the delete the member no longer exists.
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

HResult Device::GetCaps(DeviceDesc* out) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kGetCaps); r != dderr::kOk) return r;
  if (out == nullptr) return d3derr::kInvalidCall;
  *out = D3DSystem::Get().Machine().caps;
  return dderr::kOk;
}

HResult Device::EnumTextureFormats(EnumFormatsCallback callback, void* context) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kEnumTextureFormats); r != dderr::kOk) return r;
  if (callback == nullptr) return d3derr::kInvalidCall;
  // A copy, so the loop stays valid even if the callback leads to a change of the machine's list.
  const std::vector<TextureFormat> formats = D3DSystem::Get().Machine().formats;
  for (const TextureFormat& f : formats)
    if (callback(&f, context) == kEnumCancel) break;
  return dderr::kOk;
}

HResult Device::SetViewport(const Viewport* viewport) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kSetViewport); r != dderr::kOk) return r;
  // The right and bottom edges may touch the target's: at width 640, x 600 with width 40 passes
  // and width 41 is refused. An empty viewport is accepted. A refused call leaves the old viewport
  // in force.
  if (viewport == nullptr || viewport->width < 0 || viewport->height < 0 || viewport->x < 0 ||
      viewport->y < 0 || viewport->x + viewport->width > target_->Width() ||
      viewport->y + viewport->height > target_->Height())
    return d3derr::kInvalidCall;
  viewport_ = *viewport;
  return dderr::kOk;
}

HResult Device::GetViewport(Viewport* out) const {
  if (out == nullptr) return d3derr::kInvalidCall;
  *out = viewport_;
  return dderr::kOk;
}

// The depth and stencil values are ignored; only the colour target is ever filled.
HResult Device::Clear(int count, const SurfaceRect* rects, uint32_t flags, uint32_t color, float,
                      uint32_t) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kClear); r != dderr::kOk) return r;
  if (count < 0 || (count > 0 && rects == nullptr)) return d3derr::kInvalidCall;
  // Comes before the check for a lost surface, so a clear that leaves out the target succeeds even
  // on a lost one.
  if ((flags & kClearTarget) == 0) return dderr::kOk;
  if (target_->IsLost() != dderr::kOk) return dderr::kSurfaceLost;
  const SurfaceRect whole{viewport_.x, viewport_.y, viewport_.x + viewport_.width,
                          viewport_.y + viewport_.height};
  const PixelFormat& f = target_->Format();
  const uint32_t a = color >> 24, r = (color >> 16) & 255, g = (color >> 8) & 255, b = color & 255;
  // Packs the colour for the target by dropping the low bits of each channel. 0xFF8040 becomes
  // 0xFC08 in 5-6-5 (31, 32, 8) and 0x7E08 in 5-5-5 (31, 16, 8).
  uint32_t value = color;
  if (f == kFormat565)
    value = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  else if (f == kFormat555)
    value = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  else
    value = (a << 24) | (r << 16) | (g << 8) | b;
  // A count of 0 still makes one pass, with the viewport as the area. Given rectangles are clipped
  // to the viewport, not just to the surface.
  for (int i = 0; i < std::max(count, 1); ++i) {
    SurfaceRect area = count == 0 ? whole : rects[i];
    area.left = std::max(area.left, whole.left);
    area.top = std::max(area.top, whole.top);
    area.right = std::min(area.right, whole.right);
    area.bottom = std::min(area.bottom, whole.bottom);
    for (int y = area.top; y < area.bottom; ++y) {
      uint8_t* row = target_->Row(y);
      if (f.bitCount == 32) {
        // The cast comes before the addition, so left is counted in pixels rather than bytes.
        auto* p = reinterpret_cast<uint32_t*>(row) + area.left;
        // Clipping can leave right below left: 700 to 800 against a viewport ending at 640 gives
        // 700 and 640. The max turns that into an empty range, where a reversed one would send
        // std::fill out of bounds. The row loop needs no such guard, since its condition fails at
        // once.
        std::fill(p, p + std::max(0, area.Width()), value);
      } else {
        auto* p = reinterpret_cast<uint16_t*>(row) + area.left;
        std::fill(p, p + std::max(0, area.Width()), static_cast<uint16_t>(value));
      }
    }
  }
  return dderr::kOk;
}

HResult Device::SetRenderTarget(DirectDrawSurface* target, uint32_t) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kSetRenderTarget); r != dderr::kOk) return r;
  if (target == nullptr) return d3derr::kInvalidCall;
  // Keeps the target to the formats that Clear and DrawPrimitive can write.
  if ((target->Caps() & kCaps3DDevice) == 0 || !CanTarget(target->Format()))
    return d3derr::kInvalidDevice;
  if (target->IsLost() != dderr::kOk) return dderr::kSurfaceLost;
  // Setting the same target again keeps the viewport and the reference count. A new target is
  // referenced before the old one is let go, and resets the viewport to its full size.
  if (target != target_) {
    target->AddRef();
    target_->Release();
    target_ = target;
    viewport_ = {0, 0, target->Width(), target->Height(), 0, 1};
  }
  return dderr::kOk;
}

HResult Device::BeginScene() {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kBeginScene); r != dderr::kOk) return r;
  // Scenes do not nest: a second BeginScene is refused and leaves the first scene open.
  if (inScene_) return d3derr::kSceneInScene;
  inScene_ = true;
  return dderr::kOk;
}

HResult Device::EndScene() {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kEndScene); r != dderr::kOk) return r;
  if (!inScene_) return d3derr::kSceneNotInScene;
  inScene_ = false;
  return dderr::kOk;
}

HResult Device::SetRenderState(RenderState state, uint32_t value) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kSetRenderState); r != dderr::kOk) return r;
  // Stored unchecked. A blend pair the device cannot draw is reported only by the next
  // DrawPrimitive, through MakeSetup.
  renderStates_[Index(state)] = value;
  return dderr::kOk;
}

uint32_t Device::GetRenderState(RenderState state) const { return renderStates_[Index(state)]; }

HResult Device::SetTextureStageState(int stage, StageState state, uint32_t value) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kSetTextureStageState); r != dderr::kOk) return r;
  if (stage != 0) return d3derr::kInvalidCall;  // one stage is all the device has
  stageStates_[Index(state)] = value;
  return dderr::kOk;
}

uint32_t Device::GetTextureStageState(StageState state) const { return stageStates_[Index(state)]; }

HResult Device::SetTexture(int stage, Texture* texture) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kSetTexture); r != dderr::kOk) return r;
  if (stage != 0) return d3derr::kInvalidCall;
  // Taking the new reference first matters when the bound texture is set again: releasing first
  // could destroy it. Null unbinds.
  if (texture != nullptr) texture->AddRef();
  if (texture_ != nullptr) texture_->Release();
  texture_ = texture;
  return dderr::kOk;
}

// On failure the set-up may be partly filled, so the caller must drop it, as DrawPrimitive does.
HResult Device::MakeSetup(SpanSetup& setup, uint32_t& diffuseOr) {
  const auto rs = [&](RenderState s) { return renderStates_[Index(s)]; };
  const auto ts = [&](StageState s) { return stageStates_[Index(s)]; };
  // Set for one/one blending, where the source's alpha must not weaken what is added.
  bool sourceAtFullStrength = false;
  if (rs(RenderState::kAlphaBlendEnable) == 0) {
    setup.blend = BlendMode::kReplace;
  } else {
    const uint32_t src = rs(RenderState::kSrcBlend), dst = rs(RenderState::kDestBlend);
    if (src == kBlendOne && dst == kBlendZero)
      setup.blend = BlendMode::kReplace;
    else if (src == kBlendSrcAlpha && dst == kBlendInvSrcAlpha)
      setup.blend = BlendMode::kOver;
    else if (src == kBlendSrcAlpha && dst == kBlendOne)
      setup.blend = BlendMode::kAdd;
    else if (src == kBlendOne && dst == kBlendOne)
      // Adding the colour unweighted is adding it with an opaque alpha.
      setup.blend = BlendMode::kAdd, sourceAtFullStrength = true;
    else if (src == kBlendZero && dst == kBlendSrcColor)
      setup.blend = BlendMode::kMultiply;
    else
      return d3derr::kUnsupportedFactorValue;
  }
  HResult failure = dderr::kOk;
  bool texColor, diffColor, texAlpha, diffAlpha;
  // Colour and alpha are worked out separately, since each may read a different source; either one
  // can refuse the draw.
  if (!StageSources(ts(StageState::kColorOp), ts(StageState::kColorArg1),
                    ts(StageState::kColorArg2), texColor, diffColor, failure) ||
      !StageSources(ts(StageState::kAlphaOp), ts(StageState::kAlphaArg1),
                    ts(StageState::kAlphaArg2), texAlpha, diffAlpha, failure))
    return failure;
  // Without a texture the stage shows the diffuse colour.
  diffuseOr = 0;
  // A bound texture that neither colour nor alpha reads is treated like no texture at all.
  if (texture_ != nullptr && (texColor || texAlpha)) {
    // A channel the stage does not read is forced to 255, which is one as a factor. With the
    // default states diffuse colour is read but diffuse alpha is not, so diffuseOr is 0xFF000000
    // and texelOr is 0.
    diffuseOr = (diffColor ? 0u : 0x00FFFFFFu) | (diffAlpha ? 0u : 0xFF000000u);
    if (texture_->Locked()) return d3derr::kTextureLocked;
    setup.texels = texture_->Argb();
    setup.texWidth = texture_->Width();
    setup.texHeight = texture_->Height();
    setup.texelOr = (texColor ? 0u : 0x00FFFFFFu) | (texAlpha ? 0u : 0xFF000000u);
    // When the texture's alpha is not read, texelOr has already made it 255, so the texture counts
    // as opaque whatever it holds.
    setup.textureOpaque = texture_->Opaque() || !texAlpha;
    // The magnification filter alone decides; the minification and mip filters are stored but not
    // consulted here.
    setup.linear = ts(StageState::kMagFilter) == kFilterLinear;
    // Warns once per device and draws on. Wrap is the default, so a program that never sets the
    // addressing gets the warning at its first textured draw.
    if ((ts(StageState::kAddressU) != kAddressClamp ||
         ts(StageState::kAddressV) != kAddressClamp) &&
        !warnedUnsupported_) {
      warnedUnsupported_ = true;
      Warn("3-D device: texture addressing other than clamp is drawn clamped");
    }
  }
  // Runs after the masks are computed, so it overrides them: alpha becomes 255 in both texel and
  // diffuse, and kAdd then adds the full colour.
  if (sourceAtFullStrength) {
    diffuseOr |= 0xFF000000u;
    setup.texelOr |= 0xFF000000u;
    setup.textureOpaque = true;
  }
  return dderr::kOk;
}

HResult Device::DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices,
                              uint32_t count, uint32_t) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kDrawPrimitive); r != dderr::kOk) return r;
  if (fvf != kFvfTransformedLit) return d3derr::kInvalidVertexType;
  // Null vertices are accepted with a count of 0, because none of the loops below then reads a
  // vertex.
  if (vertices == nullptr && count > 0) return d3derr::kInvalidCall;
  if (!inScene_) return d3derr::kSceneNotInScene;
  if (target_->IsLost() != dderr::kOk) return dderr::kSurfaceLost;
  PixelPipeline* pipeline = D3DSystem::Get().Pipeline();
  if (pipeline == nullptr) {
    Warn("3-D device: no pixel pipeline is registered; nothing can be drawn");
    return dderr::kUnsupported;
  }
  RasterJob job;
  job.pipeline = pipeline;
  TargetFormatOf(target_->Format(), job.setup.format);
  if (HResult r = MakeSetup(job.setup, job.diffuseOr); r != dderr::kOk) return r;
  job.cull = renderStates_[Index(RenderState::kCullMode)];
  RasterTarget& t = job.target;
  t.base = target_->Row(0);
  t.pitch = target_->Pitch();
  t.bytesPerPixel = target_->Format().BytesPerPixel();
  t.left = viewport_.x;
  t.top = viewport_.y;
  t.right = std::min(viewport_.x + viewport_.width, target_->Width());
  t.bottom = std::min(viewport_.y + viewport_.height, target_->Height());

  const auto* v = static_cast<const Vertex*>(vertices);
  switch (type) {
    case PrimitiveType::kTriangleList:
      // Written as i + 2 < count because count is unsigned and count - 2 would wrap for 0 or 1.
      // Left-over vertices are ignored: 7 vertices give triangles at 0 and 3.
      for (uint32_t i = 0; i + 2 < count; i += 3) RasterizeTriangle(job, v[i], v[i + 1], v[i + 2]);
      break;
    case PrimitiveType::kTriangleStrip:
      // A strip of four is first offered as a rectangle. If that is declined, the same vertices go
      // through the loop as two triangles.
      if (count == 4 && RasterizeRectangle(job, v[0], v[1], v[2], v[3])) break;
      // Every second triangle of a strip is wound the other way round.
      for (uint32_t i = 0; i + 2 < count; ++i) {
        // Swapping the first two vertices gives the odd triangles the winding of the even ones, so
        // culling treats the whole strip alike. Four vertices give (0, 1, 2) and (2, 1, 3).
        if (i % 2 == 0)
          RasterizeTriangle(job, v[i], v[i + 1], v[i + 2]);
        else
          RasterizeTriangle(job, v[i + 1], v[i], v[i + 2]);
      }
      break;
    case PrimitiveType::kTriangleFan:
      // All triangles share vertex 0: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
      for (uint32_t i = 1; i + 1 < count; ++i) RasterizeTriangle(job, v[0], v[i], v[i + 1]);
      break;
    case PrimitiveType::kLineList:
      // Takes vertices in pairs, and an odd last one is ignored. The strip below instead reuses
      // each end as the next start, so n vertices give n - 1 lines.
      for (uint32_t i = 0; i + 1 < count; i += 2) RasterizeLine(job, v[i], v[i + 1]);
      break;
    case PrimitiveType::kLineStrip:
      for (uint32_t i = 0; i + 1 < count; ++i) RasterizeLine(job, v[i], v[i + 1]);
      break;
    case PrimitiveType::kPointList:
      for (uint32_t i = 0; i < count; ++i) RasterizePoint(job, v[i]);
      break;
    default:
      // Reached only after the states were accepted, so a state the device cannot draw is reported
      // ahead of a bad primitive type.
      return d3derr::kInvalidPrimitiveType;
  }
  return dderr::kOk;
}

}  // namespace platform::d3d
