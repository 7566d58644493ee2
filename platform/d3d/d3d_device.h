#pragma once
#include <atomic>
#include <cstdint>

#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/pixel_pipeline.h"
#include "platform/ddraw_surface.h"

namespace platform::d3d {

class Direct3D;

// The software device: render and texture-stage states, a viewport, scenes,
// and primitives of pre-transformed vertices drawn into its render target
// (32-bit RGB, 5-6-5 or 5-5-5) through the registered pixel pipeline.
class Device {
 public:
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  int AddRef();
  int Release();

  HResult GetCaps(DeviceDesc* out);
  using EnumFormatsCallback = HResult (*)(const TextureFormat* format, void* context);
  HResult EnumTextureFormats(EnumFormatsCallback callback, void* context);
  HResult SetViewport(const Viewport* viewport);
  HResult GetViewport(Viewport* out) const;
  // Fills the rectangles (all of the viewport when count is 0) with the colour.
  HResult Clear(int count, const SurfaceRect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil);
  HResult SetRenderTarget(DirectDrawSurface* target, uint32_t flags);
  HResult BeginScene();
  HResult EndScene();
  HResult SetRenderState(RenderState state, uint32_t value);
  uint32_t GetRenderState(RenderState state) const;
  HResult SetTextureStageState(int stage, StageState state, uint32_t value);
  uint32_t GetTextureStageState(StageState state) const;
  HResult SetTexture(int stage, Texture* texture);
  HResult DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count,
                        uint32_t flags);

  bool InScene() const { return inScene_; }
  DirectDrawSurface* RenderTarget() const { return target_; }
  static bool CanTarget(const PixelFormat& format);

 private:
  friend class Direct3D;
  explicit Device(DirectDrawSurface* target);
  ~Device();
  // The pipeline set-up of the current states; a failure result when the
  // device cannot draw them.
  HResult MakeSetup(SpanSetup& setup, uint32_t& diffuseOr);

  std::atomic<int> refs_{1};
  DirectDrawSurface* target_;   // one reference owned
  Texture* texture_ = nullptr;  // one reference owned
  Viewport viewport_;
  bool inScene_ = false;
  uint32_t renderStates_[256] = {};
  uint32_t stageStates_[32] = {};
  bool warnedUnsupported_ = false;
};

}  // namespace platform::d3d
