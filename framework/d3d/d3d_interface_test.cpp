/*
 * Tests the renderer over the software device: start-up, state changes, failing calls, a minimised
 * window, transforms and clips. A test mostly draws through a RendererFixture and then checks the
 * pixels of the draw surface, the device state or the call counts that D3DSystem keeps. D3DSystem
 * and DisplaySystem are shared by the whole process, so they are reset around each use, and a
 * count is compared with one taken earlier in the same test. Failures are produced by injecting a
 * fault into a named call before the renderer makes it.
 */
#include "framework/d3d/d3d_interface.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/d3d/d3d_test_support.h"
#include "framework/d3d/texture_tiling.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dx_result_name.h"

namespace Quib {
namespace {

using d3dtest::PatternImage;
using d3dtest::RendererFixture;
namespace d3d = platform::d3d;

TEST(D3DInterface, InitTakesTheCapsAndClearsTheTargetToOpaqueBlack) {
  d3d::D3DMachine machine;
  machine.caps = {0, 0, 0, 4096, 512, 0};
  RendererFixture f(32, 16, false, machine);
  ASSERT_EQ(f.initResult, DDInterface::RESULT_OK) << f.display->errorText;
  // The reported width of 4096 is cut to 1024, while the height of 512 is kept as it is.
  EXPECT_EQ(gTextureLimits.maxWidth, 1024);
  EXPECT_EQ(gTextureLimits.maxHeight, 512);
  // The limits the caps give as zero are replaced by usable ones: a minimum of 1 and an aspect
  // ratio so large that it hardly restricts anything.
  EXPECT_EQ(gTextureLimits.minWidth, 1);
  EXPECT_EQ(gTextureLimits.maxAspectRatio, 65536);
  // No alpha palette: palettized textures are not used.
  EXPECT_EQ(D3DInterface::supportedFormats,
            kTexFormatA8R8G8B8 | kTexFormatA4R4G4B4 | kTexFormatR5G6B5);
  for (uint32_t p : f.Pixels()) ASSERT_EQ(p, 0xFF000000u);
  EXPECT_EQ(f.renderer->viewport.width, 32);
  EXPECT_EQ(f.renderer->viewport.height, 16);
}

TEST(D3DInterface, FailedInitReportsTheCallAndTheDisplayRefuses3D) {
  struct Case {
    const char* call;
    const char* text;
  };
  for (const Case& c :
       {Case{"QueryDirect3D", "3D init error: QueryInterface IID_IDirect3D7: "},
        Case{"CreateDevice", "3D init error: CreateDevice IID_IDirect3DHALDevice: "},
        Case{"GetCaps", "3D init error: : "}}) {
    // The fault has to be in place before Init makes the call, and the systems are reset first so
    // that a case does not inherit the state of the one before.
    platform::DisplaySystem::Get().Reset();
    d3d::D3DSystem::Get().Reset();
    d3d::D3DSystem::Get().InjectFault(c.call, platform::dderr::kGeneric, 0, -1);
    platform::HeadlessDisplayWindow window(32, 16);
    d3dtest::Settings settings;
    settings.width = 32;
    settings.height = 16;
    DDInterface display(nullptr, &settings);
    display.SetRenderer(std::make_unique<D3DInterface>());
    display.is3DMode = true;
    EXPECT_EQ(display.Init(&window, true), DDInterface::RESULT_3D_FAIL);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the result name after it open.
    EXPECT_EQ(display.errorText.rfind(c.text, 0), 0u) << display.errorText;
  }
  // The last display is local to the loop body and already gone here, so the systems are reset
  // after it, in the order the fixture's destructor uses.
  d3d::D3DSystem::Get().Reset();
  platform::DisplaySystem::Get().Reset();
}

TEST(D3DInterface, ScenesSetTheStateTableOncePerFrame) {
  RendererFixture f(32, 16, false);
  ASSERT_TRUE(f.renderer->BeginScene());
  const d3d::Device* device = f.renderer->device;
  EXPECT_EQ(device->GetRenderState(d3d::RenderState::kAlphaBlendEnable), 1u);
  EXPECT_EQ(device->GetRenderState(d3d::RenderState::kCullMode), d3d::kCullNone);
  EXPECT_EQ(device->GetTextureStageState(d3d::StageState::kAlphaOp), d3d::kOpModulate);
  EXPECT_EQ(device->GetTextureStageState(d3d::StageState::kAddressU), d3d::kAddressClamp);
  // Taken after the first BeginScene, which has set the whole table; a second one in the same
  // frame must add nothing to it.
  const int states = d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kSetRenderState);
  ASSERT_TRUE(f.renderer->BeginScene());  // already begun: nothing set again
  EXPECT_EQ(d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kSetRenderState), states);
  f.renderer->FillRect(Rect(1, 1, 2, 2), Color(1, 2, 3), 1);
  EXPECT_EQ(device->GetRenderState(d3d::RenderState::kDestBlend), d3d::kBlendOne);
  // Follows an additive fill on purpose: if an unknown mode fell back to normal blending, the
  // destination factor would no longer be one.
  f.renderer->FillRect(Rect(1, 1, 2, 2), Color(1, 2, 3), 7);  // unknown mode: blend stays
  EXPECT_EQ(device->GetRenderState(d3d::RenderState::kDestBlend), d3d::kBlendOne);
  ASSERT_TRUE(f.display->Redraw());
  // The renderer's own flag and the device must agree that the scene has ended, or the next
  // BeginScene would skip its set-up.
  EXPECT_FALSE(f.renderer->sceneBegun);
  EXPECT_FALSE(f.renderer->device->InScene());
}

TEST(D3DInterface, FilterIsSetOnlyWhenItChanges) {
  RendererFixture f(32, 16, false);
  auto image = PatternImage(8, 8, 0, &f.host);
  const Rect all(0, 0, 8, 8);
  f.renderer->Blit(image.get(), 0, 0, all, Color::White(), 0, true);
  // The first blit sets up the scene and the filter, so the count is taken only after it.
  const int count = d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kSetTextureStageState);
  f.renderer->Blit(image.get(), 4, 0, all, Color::White(), 0, true);
  EXPECT_EQ(d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kSetTextureStageState), count);
  f.renderer->Blit(image.get(), 4, 0, all, Color::White(), 0, false);
  // A change of filter costs three stage-state calls. Setting more states per change, or setting
  // them again for an unchanged filter, breaks these counts.
  EXPECT_EQ(d3d::D3DSystem::Get().CallCount(d3d::D3DCall::kSetTextureStageState), count + 3);
  EXPECT_EQ(f.renderer->device->GetTextureStageState(d3d::StageState::kMinFilter),
            d3d::kFilterPoint);
}

// A device call that fails is kept, written to the registry value, and makes
// the next present fail; the display is then in 2-D and draws the next frame there.
TEST(D3DInterface, FailedDrawMakesTheNextPresentFailAndTheDisplayGoes2D) {
  RendererFixture f(64, 48, false);
  ASSERT_EQ(f.initResult, DDInterface::RESULT_OK);
  auto image = PatternImage(16, 16, 0, &f.host);
  const Rect all(0, 0, 16, 16);
  // The fault hits a single call: the first blit below fails and the second one draws.
  ASSERT_TRUE(d3d::D3DSystem::Get().InjectFault("DrawPrimitive", platform::dderr::kGeneric));
  f.renderer->Blit(image.get(), 2, 2, all, Color::White(), 0, false);
  const std::string text = "DrawPrimitive (Tri) 1: " + GetDXResultName(platform::dderr::kGeneric);
  EXPECT_EQ(f.renderer->ErrorText(), text);
  // One failure gives one registry entry, written at the time of the draw and not at the present.
  ASSERT_EQ(f.registry.size(), 1u);
  EXPECT_EQ(f.registry[0], "Test3D\\RuntimeError=" + text);
  // Drawing goes on in the frame.
  f.renderer->Blit(image.get(), 20, 2, all, Color::White(), 0, false);
  // The blit went to (20, 2), so this is the top left texel of the opaque picture.
  EXPECT_EQ(f.Pixels()[2 * 64 + 20], image->GetBits()[0] | 0xFF000000u);

  // The failed draw has returned nothing to its caller, so the present is where the display learns
  // of it and leaves 3-D mode.
  EXPECT_FALSE(f.display->Redraw());
  EXPECT_FALSE(f.display->is3DMode);
  // The application starts the display again, now in 2-D, and the frame after is drawn there.
  ASSERT_EQ(f.display->Init(&f.window, true), DDInterface::RESULT_OK);
  // The display still owns the renderer, which is why the pointer can be used here, but the device
  // has been released.
  EXPECT_EQ(f.renderer->device, nullptr);
  // No device call may be added from here to the end of the 2-D frame.
  const int calls = d3d::D3DSystem::Get().TotalCalls();
  DDImage* screen = f.display->GetScreenImage();
  ASSERT_FALSE(screen->Is3DTarget());
  screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), 0);
  screen->Blit(image.get(), 5, 6, all, Color::White(), 0);
  EXPECT_TRUE(f.display->Redraw());
  EXPECT_EQ(d3d::D3DSystem::Get().TotalCalls(), calls);
  EXPECT_EQ(f.Pixels()[6 * 64 + 5], image->GetBits()[0] | 0xFF000000u);
  EXPECT_EQ(f.Pixels()[0] & 0xFFFFFF00u, 0xFF000000u);  // blue, as the 2-D fill converts it
  // Red and green must be exactly zero, while blue may lose its low bits in the conversion, down
  // to 0xF0.
  EXPECT_GE(f.Pixels()[0] & 0xFFu, 0xF0u);
}

TEST(D3DInterface, WhileMinimisedNoCallReachesTheDevice) {
  RendererFixture f(64, 48, false);
  // Presenting first closes any open scene, so the BeginScene below has to look at the minimised
  // state and cannot just report a scene already begun.
  ASSERT_TRUE(f.display->Redraw());
  auto image = PatternImage(16, 16, 1, &f.host);
  f.settings.minimized = true;
  const int calls = d3d::D3DSystem::Get().TotalCalls();
  const Rect all(0, 0, 16, 16);
  const Color white = Color::White();
  D3DInterface& r = *f.renderer;
  EXPECT_FALSE(r.BeginScene());
  r.Blit(image.get(), 1, 1, all, white, 0, false);
  r.BlitClipF(image.get(), 1.5f, 1, all, Rect(0, 0, 30, 30), white, 0);
  r.BlitMirror(image.get(), 1, 1, all, white, 1, false);
  r.StretchBlit(image.get(), Rect(0, 0, 30, 30), all, Rect(0, 0, 64, 48), white, 0, false, true);
  r.BlitRotated(image.get(), 5, 5, Rect(0, 0, 64, 48), white, 0, 1.0, 8, 8, all);
  r.BlitTransformed(image.get(), nullptr, white, 2, all, Matrix3x3(), true, 3, 3, true);
  const TexVertex tri[3] = {{0, 0, 0, 0, 0}, {10, 0, 1, 0, 0}, {0, 10, 0, 1, 0}};
  r.DrawTrianglesTex(tri, 1, white, 0, image.get(), 0, 0, false);
  r.DrawTrianglesTex(tri, 1, white, 0, nullptr, 0, 0, false);
  r.FillRect(Rect(0, 0, 5, 5), white, 0);
  r.DrawLine(0, 0, 10, 10, white, 0);
  const Point poly[3] = {{0, 0}, {9, 0}, {0, 9}};
  EXPECT_FALSE(r.FillPoly(poly, 3, nullptr, white, 0, 0, 0));
  EXPECT_EQ(d3d::D3DSystem::Get().TotalCalls(), calls);
  // The textured draws gave up before making a texture for the picture, not merely before drawing
  // it.
  EXPECT_EQ(image->texData, nullptr);
  f.settings.minimized = false;
  // The same polygon is accepted once the window is back, so the refusal above came from the
  // minimised state and not from its points. The state is asked for anew, with no restart needed.
  EXPECT_TRUE(r.FillPoly(poly, 3, nullptr, white, 0, 0, 0));
  EXPECT_GT(d3d::D3DSystem::Get().TotalCalls(), calls);
}

TEST(D3DInterface, RenderTargetFailureDrawsNothingAndIsFlagged) {
  RendererFixture f(32, 16, false);
  // One lost surface: the first BeginScene meets the fault, the second goes through.
  ASSERT_TRUE(d3d::D3DSystem::Get().InjectFault("SetRenderTarget", platform::dderr::kSurfaceLost));
  EXPECT_FALSE(f.renderer->BeginScene());
  EXPECT_TRUE(D3DInterface::renderTargetFailed);
  // A failed render target is flagged but not kept as an error, so it does not take the display
  // out of 3-D as a failed draw does.
  EXPECT_TRUE(f.renderer->ErrorText().empty());
  EXPECT_TRUE(f.renderer->BeginScene());
  // The flag is static and outlives this renderer; a successful BeginScene clears it.
  EXPECT_FALSE(D3DInterface::renderTargetFailed);
}

TEST(D3DInterface, LinesAndPolygonsSendTheVerticesTheRendererPromises) {
  RendererFixture f(32, 24, false);
  f.renderer->DrawLine(10, 10, 20, 10, Color(255, 0, 0), 0);
  const std::vector<uint32_t> p = f.Pixels();
  // Both ends of the line are drawn: x from 10 to 20 is 11 pixels of row 10, and the rest of the
  // row stays black.
  for (int x = 0; x < 32; ++x)
    EXPECT_EQ(p[10 * 32 + x], x >= 10 && x <= 20 ? 0xFFFF0000u : 0xFF000000u) << x;
  // Two points enclose no area, and FillPoly refuses them.
  const Point two[2] = {{0, 0}, {5, 5}};
  EXPECT_FALSE(f.renderer->FillPoly(two, 2, nullptr, Color(255, 0, 0), 0, 0, 0));
}

TEST(D3DInterface, TransformStackDrawsTexturedOperationsThroughItsTop) {
  RendererFixture f(48, 48, false);
  // White does not occur in the pattern at the places checked, so a pixel the picture missed
  // stands out.
  f.SetPixels(std::vector<uint32_t>(48 * 48, 0xFFFFFFFFu));
  auto image = PatternImage(8, 8, 0, &f.host);
  EXPECT_TRUE(f.renderer->TransformStackEmpty());
  Matrix3x3 shift;
  shift.Translate(20, 10);
  f.renderer->PushTransform(shift);
  Matrix3x3 more;
  more.Translate(3, 4);
  // The second push is combined with the first instead of replacing it. Both are shifts, so this
  // test does not depend on the order in which they are multiplied.
  f.renderer->PushTransform(more);
  EXPECT_FALSE(f.renderer->TransformStackEmpty());
  f.renderer->Blit(image.get(), 1, 2, Rect(0, 0, 8, 8), Color::White(), 0, false);
  f.renderer->PopTransform();
  f.renderer->PopTransform();
  EXPECT_TRUE(f.renderer->TransformStackEmpty());
  // Drawn at (1 + 3 + 20, 2 + 4 + 10), filtered: the middle texel lands unchanged.
  const std::vector<uint32_t> p = f.Pixels();
  EXPECT_EQ(p[(16 + 4) * 48 + 24 + 4], image->GetBits()[4 * 8 + 4] | 0xFF000000u);
  // The pixels just above and just left of the corner stay white: filtering must not spread the
  // edge over its neighbours.
  EXPECT_EQ(p[15 * 48 + 24], 0xFFFFFFFFu);
  EXPECT_EQ(p[16 * 48 + 23], 0xFFFFFFFFu);
  EXPECT_EQ(p[16 * 48 + 24], image->GetBits()[0] | 0xFF000000u);
  // The last texel, (7, 7), lands at (24 + 7, 16 + 7), and the row below it is background again.
  EXPECT_EQ(p[23 * 48 + 31], image->GetBits()[63] | 0xFF000000u);
  EXPECT_EQ(p[24 * 48 + 31], 0xFFFFFFFFu);
}

// A dirty area's edge that cuts a picture only cuts it: inside the clip the
// pixels are those of the picture drawn without a clip, outside none change.
TEST(D3DInterface, AClipCutsAPictureWithoutChangingItsPixels) {
  constexpr int kW = 64, kH = 48;
  using Draw = std::function<void(D3DInterface&, Image*, const Rect&)>;
  const Rect all(0, 0, 6, 5);
  const Color tint(230, 255, 200, 220);
  const struct {
    const char* what;
    Draw draw;
  } draws[] = {
      {"a blit at a fraction of a pixel",
       [&](D3DInterface& r, Image* image, const Rect& clip) {
         // Both coordinates have a fraction, so a clip that rounded the picture's corner or
         // restarted its texture position at the cut would change the pixels inside.
         r.BlitClipF(image, 20.37f, 17.81f, all, clip, tint, 0);
       }},
      {"a small picture stretched, filtered",
       [&](D3DInterface& r, Image* image, const Rect& clip) {
         r.StretchBlit(image, Rect(13, 9, 29, 23), all, clip, tint, 0, false, false);
       }},
      {"a picture scaled and turned",
       [&](D3DInterface& r, Image* image, const Rect& clip) {
         Matrix3x3 m;
         m.Scale(3.3f, 2.7f);
         m.Rotate(0.2f);
         r.BlitTransformed(image, &clip, tint, 0, all, m, true, 31.6f, 22.3f, true);
       }},
  };
  // A cut from the left, one from the right and below, a small window and a strip of three rows.
  // The blit covers roughly x 20 to 26 and y 18 to 22, so even this smallest picture is cut by
  // each of them.
  const Rect clips[] = {{25, 0, kW - 25, kH}, {0, 0, 27, 19}, {22, 15, 9, 8}, {0, 21, kW, 3}};
  const std::vector<uint32_t> background = d3dtest::Background(kW, kH);
  for (bool target565 : {false, true})
    for (const auto& d : draws) {
      RendererFixture f(kW, kH, target565);
      ASSERT_EQ(f.initResult, DDInterface::RESULT_OK) << f.display->errorText;
      auto image = PatternImage(6, 5, 2, &f.host);
      f.SetPixels(background);
      // The reference is drawn with the whole target as its clip, which cuts nothing off.
      d.draw(*f.renderer, image.get(), Rect(0, 0, kW, kH));
      const std::vector<uint32_t> whole = f.Pixels();
      f.SetPixels(background);
      // Read back instead of using the background itself, because a 5-6-5 surface keeps only the
      // top bits of each channel.
      const std::vector<uint32_t> untouched = f.Pixels();
      for (const Rect& clip : clips) {
        f.SetPixels(background);
        d.draw(*f.renderer, image.get(), clip);
        const std::vector<uint32_t> cut = f.Pixels();
        int differing = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y) * kW + x;
            // The right and bottom edges are outside: a clip at x 22 of width 9 covers 22 to 30.
            const bool inside =
                x >= clip.x && y >= clip.y && x < clip.x + clip.width && y < clip.y + clip.height;
            // The counter goes up for each wrong pixel, but only the first is described, so a
            // shifted picture does not flood the log.
            if (cut[i] != (inside ? whole[i] : untouched[i]) && differing++ == 0)
              ADD_FAILURE() << d.what << (target565 ? " (5-6-5)" : "") << " under the clip ("
                            << clip.x << ", " << clip.y << ") " << clip.width << "x" << clip.height
                            << ": (" << x << ", " << y << ") " << (inside ? "inside" : "outside")
                            << " is " << std::hex << cut[i] << " not "
                            << (inside ? whole[i] : untouched[i]);
          }
        EXPECT_EQ(differing, 0) << d.what;
      }
      EXPECT_TRUE(f.renderer->ErrorText().empty()) << f.renderer->ErrorText();
    }
}

}  // namespace
}  // namespace Quib
