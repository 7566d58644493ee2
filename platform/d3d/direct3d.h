#pragma once
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/pixel_pipeline.h"
#include "platform/ddraw.h"

namespace platform::d3d {

class Device;

// The calls a test can count and make fail.
enum class D3DCall {
  kQueryDirect3D,
  kCreateDevice,
  kGetCaps,
  kEnumTextureFormats,
  kSetViewport,
  kClear,
  kSetRenderTarget,
  kBeginScene,
  kEndScene,
  kSetRenderState,
  kSetTextureStageState,
  kSetTexture,
  kDrawPrimitive,
  kCreateTexture,
  kCreatePalette,
  kTextureLock,
  kTextureUnlock,
  kSetPalette,
  kGetEntries,
  kCount
};

// The name a call is injected and counted by ("DrawPrimitive", "TextureLock", ...).
const char* CallName(D3DCall call);

// The graphics card the device pretends to be: whether it has a hardware
// device at all, its texture capabilities and the texture formats it offers.
struct D3DMachine {
  bool hasDevice = true;
  DeviceDesc caps{kTextureCapsAlphaPalette, 1, 1, 2048, 2048, 0};
  std::vector<TextureFormat> formats{kTexA8R8G8B8, kTexA4R4G4B4, kTexR5G6B5, kTexP8};
};

// Process-wide state of the device service: the machine, the pixel pipeline
// the layer above registered, the injected faults and the call counts.
class D3DSystem {
 public:
  static D3DSystem& Get();

  // Back to the default machine, no faults, counts zero; the pipeline stays.
  void Reset(const D3DMachine& machine = D3DMachine());
  const D3DMachine& Machine() const { return machine_; }

  void SetPixelPipeline(PixelPipeline* pipeline) { pipeline_ = pipeline; }
  PixelPipeline* Pipeline() const { return pipeline_; }

  // The call after `skip` successful ones fails with result, then `count`
  // calls in a row (count < 0: every call). False for an unknown name.
  bool InjectFault(const std::string& call, HResult result, int skip = 0, int count = 1);
  void ClearFaults();
  // Counts the call; the injected result for it, or kOk.
  HResult Call(D3DCall call);
  int CallCount(D3DCall call) const { return counts_[static_cast<size_t>(call)]; }
  int TotalCalls() const;

 private:
  D3DSystem() = default;
  struct Fault {
    HResult result;
    int skip;
    int count;
  };
  D3DMachine machine_;
  PixelPipeline* pipeline_ = nullptr;
  std::mutex mutex_;
  std::atomic<bool> armed_{false};
  std::array<std::vector<Fault>, static_cast<size_t>(D3DCall::kCount)> faults_;
  std::array<std::atomic<int>, static_cast<size_t>(D3DCall::kCount)> counts_{};
};

// The 3-D service of a surface service object: makes the device, textures and
// palettes. Counted: Release frees it at zero.
class Direct3D {
 public:
  Direct3D(const Direct3D&) = delete;
  Direct3D& operator=(const Direct3D&) = delete;

  int AddRef();
  int Release();
  // The hardware device drawing into the target (a surface made for 3-D).
  HResult CreateDevice(DirectDrawSurface* target, Device** out);
  // A texture of the size and one of the offered formats, within the caps.
  HResult CreateTexture(int width, int height, const TextureFormat& format, Texture** out);
  // 256 entries; with kPaletteCapsAlpha the flags bytes are alphas.
  HResult CreatePalette(uint32_t caps, const PaletteEntry* entries, Palette** out);

 private:
  friend HResult QueryDirect3D(DirectDraw* directDraw, Direct3D** out);
  Direct3D() = default;
  ~Direct3D() = default;
  std::atomic<int> refs_{1};
};

// The service object's 3-D interface.
HResult QueryDirect3D(DirectDraw* directDraw, Direct3D** out);

}  // namespace platform::d3d
