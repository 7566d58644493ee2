/*
 * Runs the entry points that create devices, textures and palettes, and the shared system behind
 * them. D3DSystem describes the machine, counts calls and can make a named call fail. An entry
 * point passes through D3DSystem::Call and gives up if that returns an error, then checks its
 * arguments against the machine and creates the object. Output pointers are set to null first, so
 * a failed call leaves no stale object behind.
 */
#include "platform/d3d/direct3d.h"

#include <cstring>

#include "platform/d3d/d3d_device.h"
#include "platform/warning.h"

namespace platform::d3d {

namespace {

// The order must follow D3DCall, because the enum value is the index; the assert below only checks
// the number of names.
constexpr const char* kCallNames[] = {"QueryDirect3D",      "CreateDevice",         "GetCaps",
                                      "EnumTextureFormats", "SetViewport",          "Clear",
                                      "SetRenderTarget",    "BeginScene",           "EndScene",
                                      "SetRenderState",     "SetTextureStageState", "SetTexture",
                                      "DrawPrimitive",      "CreateTexture",        "CreatePalette",
                                      "TextureLock",        "TextureUnlock",        "SetPalette",
                                      "GetEntries"};
static_assert(std::size(kCallNames) == static_cast<size_t>(D3DCall::kCount));

// A power of two shares no bit with the number below it: 64 & 63 is 0, but 100 & 99 is 96.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

const char* CallName(D3DCall call) { return kCallNames[static_cast<size_t>(call)]; }

D3DSystem& D3DSystem::Get() {
  static D3DSystem system;
  return system;
}

// The pixel pipeline is not touched, so it has to be set or removed separately.
void D3DSystem::Reset(const D3DMachine& machine) {
  machine_ = machine;
  ClearFaults();
  for (auto& c : counts_) c = 0;
}

bool D3DSystem::InjectFault(const std::string& call, HResult result, int skip, int count) {
  for (size_t i = 0; i < faults_.size(); ++i) {
    if (call == kCallNames[i]) {
      std::lock_guard lock(mutex_);
      faults_[i].push_back({result, skip, count});
      // Stays set after the faults are used up; only ClearFaults turns it off.
      armed_ = true;
      return true;
    }
  }
  return false;
}

void D3DSystem::ClearFaults() {
  std::lock_guard lock(mutex_);
  for (auto& f : faults_) f.clear();
  armed_ = false;
}

HResult D3DSystem::Call(D3DCall call) {
  const size_t i = static_cast<size_t>(call);
  // Counted before any fault is looked up, so failed calls are included.
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  // With no faults armed, calls return here without taking the mutex.
  if (!armed_.load(std::memory_order_relaxed)) return dderr::kOk;
  std::lock_guard lock(mutex_);
  // Faults are tried in the order they were added. One that is still skipping does not hide a
  // later one, which can fire on the same call. A negative count is never lowered, so such a fault
  // fires on every call after its skips.
  for (Fault& fault : faults_[i]) {
    if (fault.count == 0) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    if (fault.count > 0) --fault.count;
    return fault.result;
  }
  return dderr::kOk;
}

int D3DSystem::TotalCalls() const {
  int total = 0;
  for (const auto& c : counts_) total += c;
  return total;
}

HResult QueryDirect3D(DirectDraw* directDraw, Direct3D** out) {
  if (out == nullptr) return d3derr::kInvalidCall;
  *out = nullptr;
  // Checked before Call, so a null object is neither counted nor uses up a fault.
  if (directDraw == nullptr) return dderr::kInvalidObject;
  if (HResult r = D3DSystem::Get().Call(D3DCall::kQueryDirect3D); r != dderr::kOk) return r;
  if (!D3DSystem::Get().Machine().hasDevice) return d3derr::kNo3D;
  *out = new Direct3D();
  return dderr::kOk;
}

int Direct3D::AddRef() { return ++refs_; }

int Direct3D::Release() {
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

HResult Direct3D::CreateDevice(DirectDrawSurface* target, Device** out) {
  if (out == nullptr) return d3derr::kInvalidCall;
  *out = nullptr;
  if (HResult r = D3DSystem::Get().Call(D3DCall::kCreateDevice); r != dderr::kOk) return r;
  // Checked after Call, so a bad target still counts as a CreateDevice call.
  if (target == nullptr) return d3derr::kInvalidCall;
  if ((target->Caps() & kCaps3DDevice) == 0) return d3derr::kInvalidDevice;
  if (!Device::CanTarget(target->Format())) {
    Warn("3-D device: the draw surface's pixel format is not one the device draws into");
    return dderr::kInvalidPixelFormat;
  }
  *out = new Device(target);
  return dderr::kOk;
}

HResult Direct3D::CreateTexture(int width, int height, const TextureFormat& format, Texture** out) {
  if (out == nullptr) return d3derr::kInvalidCall;
  *out = nullptr;
  if (HResult r = D3DSystem::Get().Call(D3DCall::kCreateTexture); r != dderr::kOk) return r;
  const D3DMachine& machine = D3DSystem::Get().Machine();
  bool offered = false;
  // Formats must match in flags, bit count and all masks; an empty list refuses every texture.
  for (const TextureFormat& f : machine.formats) offered |= f == format;
  if (!offered) return dderr::kUnsupportedFormat;
  const DeviceDesc& caps = machine.caps;
  // A negative side becomes a huge unsigned number here, but IsPowerOfTwo tests the signed value
  // and rejects it.
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // Sides are powers of two within the limits and the aspect ratio.
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || w < caps.minTextureWidth ||
      h < caps.minTextureHeight || (caps.maxTextureWidth != 0 && w > caps.maxTextureWidth) ||
      (caps.maxTextureHeight != 0 && h > caps.maxTextureHeight))
    return d3derr::kTextureBadSize;
  // Multiplying avoids the rounding of a division. With a limit of 8, 64 by 8 passes because 64 is
  // not above 64, while 128 by 8 fails. A limit of 0 means none.
  if (caps.maxTextureAspectRatio != 0 &&
      (w > h * caps.maxTextureAspectRatio || h > w * caps.maxTextureAspectRatio))
    return d3derr::kTextureBadSize;
  *out = Texture::Make(width, height, format);
  return dderr::kOk;
}

HResult Direct3D::CreatePalette(uint32_t caps, const PaletteEntry* entries, Palette** out) {
  if (out == nullptr) return d3derr::kInvalidCall;
  *out = nullptr;
  if (HResult r = D3DSystem::Get().Call(D3DCall::kCreatePalette); r != dderr::kOk) return r;
  // Only the 8-bit flag is required. Null entries are accepted and give a palette of zeros.
  if ((caps & kPaletteCaps8Bit) == 0) return d3derr::kInvalidCall;
  *out = Palette::Make(caps, entries);
  return dderr::kOk;
}

}  // namespace platform::d3d
