#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/d3d/texture_data.h"
#include "framework/ddimage/display_host.h"
#include "framework/ddimage/polygon_clipper.h"
#include "framework/graphics/matrix3x3.h"
#include "platform/d3d/d3d_device.h"
#include "platform/d3d/direct3d.h"
#include "platform/ddraw.h"

namespace Quib {

class DDInterface;
class MemoryImage;

// The display's 3-D back end: a device whose render target is the display's
// draw surface, the textures of every image it has drawn, and each 2-D
// operation turned into a few primitives. A failed device call is kept as the
// error text (and written to the registry value "Test3D\RuntimeError"); the
// next present then fails and the display goes back to 2-D.
class D3DInterface : public DisplayRenderer {
 public:
  // Writes a registry value (name, text) under the application's key.
  using RegistryWriter = std::function<void(const std::string&, const std::string&)>;

  D3DInterface();
  ~D3DInterface() override;
  D3DInterface(const D3DInterface&) = delete;
  D3DInterface& operator=(const D3DInterface&) = delete;

  bool Init(DDInterface* display) override;
  void Cleanup() override;
  std::string ErrorText() override { return errorText; }
  bool BeginScene();
  void EndScene() override;

  bool EnsureTexture(MemoryImage* image);
  void FreeImageTexture(MemoryImage* image) override;
  bool ReadTextureBits(MemoryImage* image) override;

  void Blit(Image* src, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
            bool linearFilter) override;
  void BlitClipF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                 const Color& color, int drawMode) override;
  void BlitMirror(Image* src, float x, float y, const Rect& srcRect, const Color& color,
                  int drawMode, bool linearFilter) override;
  void StretchBlit(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                   const Color& color, int drawMode, bool fast, bool mirror) override;
  void BlitRotated(Image* src, float x, float y, const Rect& clip, const Color& color, int drawMode,
                   double angle, float centerX, float centerY, const Rect& srcRect) override;
  void BlitTransformed(Image* src, const Rect* clip, const Color& color, int drawMode,
                       const Rect& srcRect, const Matrix3x3& matrix, bool linearFilter, float x,
                       float y, bool centered) override;
  void DrawTrianglesTex(const TexVertex* triangles, int count, const Color& color, int drawMode,
                        Image* texture, float x, float y, bool linearFilter) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                int drawMode) override;
  bool FillPoly(const Point* points, int count, const Rect* clip, const Color& color, int drawMode,
                int offsetX, int offsetY) override;

  // The transform stack: a pushed matrix is applied before the earlier top.
  void PushTransform(const Matrix3x3& matrix);
  void PopTransform();
  bool TransformStackEmpty() override { return transformStack.empty(); }

  // False for a success code; else records "operation: name" and returns true.
  bool CheckD3DResult(platform::HResult result, const char* operation);
  void SetupDrawMode(int drawMode, const Color& color, Image* image);
  void SetLinearFilter(bool linear);
  // Draws the primitive cut to the rectangle: the device's viewport is
  // narrowed to it for the call, the vertices stay as they are, so every
  // pixel inside is sampled and filtered as without the clip.
  void DrawUnderClip(const Rect& clip, platform::d3d::PrimitiveType type, const void* vertices,
                     uint32_t count, const char* operation);

  // Process-wide: the last attempt to set the render target at the start of a
  // scene failed. The application reads and clears it.
  static bool renderTargetFailed;
  // Supported texture formats (bits); renewed at every device creation.
  static int supportedFormats;

  RegistryWriter registryWriter;
  DDInterface* display = nullptr;
  platform::DisplayWindow* window = nullptr;
  platform::DirectDraw* directDraw7 = nullptr;          // the display's, not owned
  platform::DirectDrawSurface* renderTarget = nullptr;  // owned reference
  platform::d3d::Direct3D* direct3D = nullptr;
  platform::d3d::Device* device = nullptr;
  platform::d3d::Viewport viewport;
  bool sceneBegun = false;
  bool currentFilter = false;  // linear
  std::string errorText;
  std::set<MemoryImage*> texturedImages;
  std::vector<Matrix3x3> transformStack;

 private:
  bool InitDevice();
  bool SetViewport();
  // Begins the scene and readies a textured draw; the image's textures or null.
  TextureData* Prepare(Image* image, int drawMode, const Color& color);
};

}  // namespace Quib
