#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/d3d/d3d_device.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/direct3d.h"
#include "platform/ddraw.h"

namespace platform {
class DisplayWindow;
}

namespace Quib {

class QuibAppBase;

// The sum of the squared differences of the red, green and blue bytes.
int ColorDistance(uint32_t a, uint32_t b);

// A block of 32-bit ARGB pixels, rows following each other directly: what the
// capability test draws from and reads the render target back into.
class D3DTestImage {
 public:
  D3DTestImage() = default;
  virtual ~D3DTestImage() = default;

  // Both sides positive: width x height pixels; otherwise empty.
  void Create(int newWidth, int newHeight);
  void Free();
  // The caller keeps the rectangle inside the image.
  void FillRect(int x, int y, int rectWidth, int rectHeight, uint32_t color);
  // Even columns opaque black, odd columns opaque white.
  void FillStripes();
  // Draws the image in 64 x 64 pieces through the texture at (x, y); a
  // failing call throws D3DTester::TestException.
  void Draw(platform::d3d::Device* device, platform::d3d::Texture* texture, int x, int y,
            uint32_t color);
  void DrawPiece(platform::d3d::Device* device, platform::d3d::Texture* texture, int screenX,
                 int screenY, int pieceX, int pieceY, int pieceWidth, int pieceHeight,
                 uint32_t color);
  // Fills the image from a locked surface of 32 or 16 bits a pixel.
  void ReadSurface32(const platform::SurfaceDesc& desc);
  void ReadSurface16(const platform::SurfaceDesc& desc);
  // Counts the pixels of the block at the top left farther than the tolerance
  // from `expected` into `wrongPixels`; true when every pixel of the block
  // equals its first.
  bool CheckUniform(uint32_t expected, int blockWidth, int blockHeight, int& wrongPixels) const;
  // Pixels of the block farther than the tolerance from black in even and
  // from white in odd columns (counted from the block's left edge).
  int CountStripeErrors(int blockWidth, int blockHeight, int x, int y) const;

  uint32_t& At(int x, int y) { return bits[static_cast<size_t>(y) * width + x]; }
  uint32_t At(int x, int y) const { return bits[static_cast<size_t>(y) * width + x]; }

  std::vector<uint32_t> bits;
  int width = 0;
  int height = 0;
};

// Whether the machine's 3-D device draws what the framework needs: four blend
// tests and a clipping test on a 100 x 100 target read back and compared, the
// video memory, and the adapter checked against the driver lists. The outcome
// (a failure reason, a warning, whether it is new) is cached under the
// application's "Test3D" registry subkey and kept in step with demos.
class D3DTester {
 public:
  class TestException : public std::exception {
   public:
    explicit TestException(std::string text) : message(std::move(text)) {}
    std::string message;
  };

  // The application gives the registry key and the demo state; may be null.
  explicit D3DTester(QuibAppBase* app);
  virtual ~D3DTester();
  D3DTester(const D3DTester&) = delete;
  D3DTester& operator=(const D3DTester&) = delete;

  void SetVidMemory(uint32_t minimumMB, uint32_t recommendedMB);
  // The whole test; afterwards failureReason, warning and newResult are the outcome.
  void Run(platform::DisplayWindow* window, platform::DirectDraw* directDraw);
  // Neither a failure reason nor a warning.
  bool ResultsClean() const { return failureReason.empty() && warning.empty(); }

  // Internal steps.
  // True: the tests are to run (no accepted cached outcome, no failure).
  bool Init(platform::DisplayWindow* window, platform::DirectDraw* givenDirectDraw);
  bool RunTests();
  bool TestAlphaBlend();
  bool TestAdditiveBlend();
  bool TestAlphaAddBlend();
  bool TestAlphaModulatedBlend();
  bool TestClipping();
  // Reads the render target back; throws TestException for depths it cannot read.
  void CopyPrimary();
  bool ReadCachedResults();
  void WriteCachedResults();
  bool IsSupportedDriver(const std::string& description);
  static bool FileMatchesDriver(FILE* file, const std::string& description);
  void Cleanup();
  // Stores the failure reason; false.
  bool Fail(const std::string& text);
  // Stores the warning; true.
  bool Warn(const std::string& text);

  struct BlendTest;
  bool RunBlendTest(const BlendTest& test);

  QuibAppBase* app;
  platform::DirectDraw* directDraw = nullptr;
  platform::DirectDrawSurface* renderTarget = nullptr;
  platform::d3d::Texture* texture1 = nullptr;
  platform::d3d::Texture* texture2 = nullptr;
  platform::d3d::Direct3D* direct3D = nullptr;
  platform::d3d::Device* device = nullptr;
  // The "Test3D" key's path; empty when it could not be opened.
  std::string cacheKey;
  std::array<uint8_t, 16> deviceGuid{};
  std::string driverName;
  std::string driverDescription;
  D3DTestImage image;
  std::string failureReason;
  std::string warning;
  uint32_t minVidMemory = 6;
  uint32_t recVidMemory = 14;
  bool useRegistryCache = true;
  bool resultsMustBeStored = false;
  bool newResult = false;
  int driverYear = 0;
};

// Whether the test textures are 32-bit A8R8G8B8 (else 16-bit A4R4G4B4).
extern bool gD3DTestTextures32;

// Throws D3DTester::TestException "DXError - operation: name" for a failure code.
void CheckDXResult(platform::HResult result, const std::string& operation);

// The identity query of the later 3-D service version; that service does not
// exist here, so it always answers false and the surface service's own
// identifier is used.
bool GetD3D8AdapterIdentifier(std::array<uint8_t, 16>& guid, std::string& driver,
                              std::string& description);

}  // namespace Quib
