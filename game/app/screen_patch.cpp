#include "game/app/screen_patch.h"

#include <cstring>

#include "framework/ddimage/dd_image.h"
#include "platform/ddraw.h"

namespace orvan::velmora {
namespace {

// The surface locked for the lifetime of the guard; the image's own counted
// lock is not used, as the 3-D target refuses it while its device draws
// straight into the same memory.
class SurfaceLock {
 public:
  explicit SurfaceLock(Quib::DDImage& screen) : surface_(screen.surface) {
    if (surface_ != nullptr && platform::Failed(surface_->Lock(nullptr, &desc_, platform::kLockWait)))
      surface_ = nullptr;
  }
  ~SurfaceLock() {
    if (surface_ != nullptr) (void)surface_->Unlock(nullptr);
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

  // Null when the surface is not locked or its pixels are not whole bytes.
  uint8_t* row(int y, int x) const {
    if (surface_ == nullptr || desc_.pixels == nullptr || desc_.format.bitCount % 8 != 0)
      return nullptr;
    return static_cast<uint8_t*>(desc_.pixels) + static_cast<ptrdiff_t>(y) * desc_.pitch +
           static_cast<ptrdiff_t>(x) * bytes_per_pixel();
  }
  int bytes_per_pixel() const { return static_cast<int>(desc_.format.bitCount / 8); }
  Quib::Rect bounds() const { return Quib::Rect(0, 0, desc_.width, desc_.height); }

 private:
  platform::DirectDrawSurface* surface_;
  platform::SurfaceDesc desc_;
};

}  // namespace

bool ScreenPatch::save(Quib::DDImage& screen, const Quib::Rect& area) {
  bytes_.clear();
  SurfaceLock lock(screen);
  const Quib::Rect cut = area.Intersect(lock.bounds());
  if (cut.width <= 0 || cut.height <= 0 || lock.row(cut.y, cut.x) == nullptr) return false;
  area_ = cut;
  row_bytes_ = cut.width * lock.bytes_per_pixel();
  bytes_.resize(static_cast<size_t>(row_bytes_) * cut.height);
  for (int y = 0; y < cut.height; ++y)
    std::memcpy(bytes_.data() + static_cast<size_t>(y) * row_bytes_, lock.row(cut.y + y, cut.x),
                static_cast<size_t>(row_bytes_));
  return true;
}

bool ScreenPatch::restore(Quib::DDImage& screen) {
  if (bytes_.empty()) return false;
  SurfaceLock lock(screen);
  // The surface was made again (a display reset) with another size or depth.
  const bool same = lock.row(area_.y, area_.x) != nullptr &&
                    area_.Intersect(lock.bounds()) == area_ &&
                    area_.width * lock.bytes_per_pixel() == row_bytes_;
  if (same)
    for (int y = 0; y < area_.height; ++y)
      std::memcpy(lock.row(area_.y + y, area_.x), bytes_.data() + static_cast<size_t>(y) * row_bytes_,
                  static_cast<size_t>(row_bytes_));
  bytes_.clear();
  return same;
}

}  // namespace orvan::velmora
