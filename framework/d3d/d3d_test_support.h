#pragma once
// The fixture of the renderer tests: a windowed display in 3-D mode over the
// software device, with a 32-bit or 5-6-5 draw surface, and its pixels as ARGB.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "platform/d3d/direct3d.h"
#include "platform/headless/headless_display_window.h"

namespace Quib::d3dtest {

struct Settings : DisplaySettings {
  bool minimized = false;
  bool IsMinimized() override { return minimized; }
};

// The application's part the renderer needs: images tell the display when
// they go, and read their pixels back from their textures.
struct Host : ImageHost {
  DDInterface* display = nullptr;
  void RemoveImageFromDisplay(MemoryImage* image) override {
    if (display != nullptr) display->RemoveImage(image);
  }
  bool Is3DMode() override { return display != nullptr && display->is3DMode; }
  bool ReadTextureBits(MemoryImage* image) override {
    return display != nullptr && display->renderer && display->renderer->ReadTextureBits(image);
  }
};

class RendererFixture {
 public:
  RendererFixture(int width, int height, bool target565,
                  const platform::d3d::D3DMachine& machine = platform::d3d::D3DMachine())
      : window(width, height) {
    platform::DisplayMachine dm;
    dm.desktopFormat = target565 ? platform::kFormat565 : platform::kFormatRgb32;
    platform::DisplaySystem::Get().Reset(dm);
    platform::d3d::D3DSystem::Get().Reset(machine);
    settings.width = width;
    settings.height = height;
    display = std::make_unique<DDInterface>(&host, &settings);
    host.display = display.get();
    auto owned = std::make_unique<D3DInterface>();
    renderer = owned.get();
    renderer->registryWriter = [this](const std::string& name, const std::string& text) {
      registry.push_back(name + "=" + text);
    };
    display->SetRenderer(std::move(owned));
    display->is3DMode = true;
    initResult = display->Init(&window, true);
  }
  ~RendererFixture() {
    display.reset();
    host.display = nullptr;
    platform::d3d::D3DSystem::Get().Reset();
    platform::DisplaySystem::Get().Reset();
  }

  bool Is565() const { return display->drawSurface->Format().bitCount == 16; }
  // The draw surface as opaque ARGB (5-6-5 widened by repeating the top bits).
  std::vector<uint32_t> Pixels() const {
    platform::DirectDrawSurface* s = display->drawSurface;
    std::vector<uint32_t> out;
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x) {
        if (s->Format().bitCount == 32) {
          uint32_t v;
          std::memcpy(&v, s->Row(y) + 4 * x, 4);
          out.push_back(v | 0xFF000000u);
        } else {
          uint16_t v;
          std::memcpy(&v, s->Row(y) + 2 * x, 2);
          const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
          out.push_back(0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
                        ((b << 3) | (b >> 2)));
        }
      }
    return out;
  }
  // Writes ARGB pixels into the draw surface (5-6-5: top bits kept).
  void SetPixels(const std::vector<uint32_t>& pixels) {
    platform::DirectDrawSurface* s = display->drawSurface;
    size_t i = 0;
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x, ++i) {
        const uint32_t c = pixels[i];
        if (s->Format().bitCount == 32) {
          std::memcpy(s->Row(y) + 4 * x, &c, 4);
        } else {
          const auto v =
              static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F));
          std::memcpy(s->Row(y) + 2 * x, &v, 2);
        }
      }
  }
  std::unique_ptr<MemoryImage> Snapshot() const {
    auto image = std::make_unique<MemoryImage>(nullptr);
    const std::vector<uint32_t> p = Pixels();
    image->SetBits(p.data(), display->drawSurface->Width(), display->drawSurface->Height(), true);
    return image;
  }

  platform::HeadlessDisplayWindow window;
  Host host;
  Settings settings;
  std::unique_ptr<DDInterface> display;
  D3DInterface* renderer = nullptr;
  std::vector<std::string> registry;
  int initResult = -1;
};

// A w x h image: colour gradients with the alpha pattern chosen by kind
// (0 opaque, 1 with transparent pixels, 2 with translucent pixels).
inline std::unique_ptr<MemoryImage> PatternImage(int w, int h, int kind,
                                                 ImageHost* host = nullptr) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = 255;
      if (kind == 1 && (x + y) % 5 == 0) a = 0;
      if (kind == 2) a = static_cast<uint32_t>((x * 37 + y * 11) % 256);
      const uint32_t r = static_cast<uint32_t>(x * 255 / std::max(w - 1, 1));
      const uint32_t g = static_cast<uint32_t>(y * 255 / std::max(h - 1, 1));
      const uint32_t b = static_cast<uint32_t>((x ^ y) * 8 & 255);
      p[static_cast<size_t>(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  auto image = std::make_unique<MemoryImage>(host);
  image->SetBits(p.data(), w, h, true);
  return image;
}

// An opaque background with a different colour at every pixel.
inline std::vector<uint32_t> Background(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = 0xFF000000u | ((static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF);
  return p;
}

}  // namespace Quib::d3dtest
