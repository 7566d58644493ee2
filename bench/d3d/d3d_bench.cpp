// The 3-D renderer over the software device on an 800x600 32-bit draw
// surface: a full-screen textured blit, 1000 blended sprites, rotated and
// stretched bilinear blits, a 1000-triangle batch and a texture re-upload,
// each next to pixman compositing the same pixels (sources premultiplied, as
// pixman wants them). The counter is Mpixels/s of destination (of source for
// the upload); the 3x overdraw frame reports its time per frame.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/bench_pixels.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "platform/d3d/direct3d.h"
#include "platform/headless/headless_display_window.h"

namespace {

using Quib::Color;
using Quib::MemoryImage;
using Quib::Rect;

// Times drawing calls of the renderer and pairs most of them with a pixman run over the same
// target size. Each benchmark builds its own Renderer or Pixman fixture, makes its images before
// the timed loop and draws inside it. After the loop it hands the pixels of one round to SetRate,
// which turns them into a rate. Both fixtures take their pixels from MakePixels, and both triangle
// runs take their vertices from Grid, so a change there moves both sides of a pair.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;
constexpr int kSprites = 1000;
constexpr int kSprite = 32;
// Must stay twice kGridColumns * kGridRows (2 * 25 * 20). Both triangle benchmarks walk Grid's
// vertices by this count, and a larger one would run past their end.
constexpr int kTriangles = 1000;
constexpr double kAngle = 0.3;

// Takes the pixels of one round, multiplies them by the rounds run and lets kIsRate divide by the
// elapsed time. Call it after the loop, when the round count is final. For example, 480000 pixels
// over 1000 rounds give 480 Mpixels, which is 960 Mpix/s if they took half a second.
void SetRate(benchmark::State& state, double pixels) {
  state.counters["Mpix/s"] = benchmark::Counter(
      pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

using Kind = bench::PixelKind;
using bench::kMixed;
using bench::kOpaque;
using bench::kTranslucent;
using bench::Premultiplied;

std::vector<uint32_t> MakePixels(int w, int h, Kind kind) {
  return bench::MakePixels(w, h, kind, 8);
}

// Passes an image's removal on to the display. The pointer is null until the display exists and
// again after it is destroyed, and a removal at those times does nothing.
struct Host : Quib::ImageHost {
  Quib::DDInterface* display = nullptr;
  void RemoveImageFromDisplay(MemoryImage* image) override {
    if (display != nullptr) display->RemoveImage(image);
  }
};

// A windowed 800x600 display in 3-D mode.
struct Renderer {
  // Declared before the display, which is given its address in Init, so the window is destroyed
  // after it.
  platform::HeadlessDisplayWindow window{kWidth, kHeight};
  Host host;
  Quib::DisplaySettings settings;
  std::unique_ptr<Quib::DDInterface> display;
  // Not owned: the display holds the renderer, so this pointer is good only as long as the display
  // is.
  Quib::D3DInterface* d3d = nullptr;
  Renderer() {
    // Both systems are shared by the whole process, so they are reset before each fixture builds
    // its display, which keeps one benchmark's state out of the next.
    platform::DisplaySystem::Get().Reset();
    platform::d3d::D3DSystem::Get().Reset();
    settings.width = kWidth;
    settings.height = kHeight;
    display = std::make_unique<Quib::DDInterface>(&host, &settings);
    // The display needs the host to be constructed, so the host can learn of the display only
    // afterwards.
    host.display = display.get();
    auto owned = std::make_unique<Quib::D3DInterface>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    d3d = owned.get();
    display->SetRenderer(std::move(owned));
    display->is3DMode = true;
    // A failure here ends the whole program, not just the one benchmark, so the benchmarks need no
    // check of their own.
    if (display->Init(&window, true) != Quib::DDInterface::RESULT_OK) std::abort();
  }
  ~Renderer() {
    display.reset();
    host.display = nullptr;
  }
  // The image keeps a pointer to this fixture's host, so it must be destroyed before the Renderer.
  // The benchmarks get this by declaring the Renderer first.
  std::unique_ptr<MemoryImage> Image(int w, int h, Kind kind) {
    auto image = std::make_unique<MemoryImage>(&host);
    const std::vector<uint32_t> p = MakePixels(w, h, kind);
    image->SetBits(p.data(), w, h, true);
    return image;
  }
};

// Pixman does not copy the pixels it is given: both images point into the two vectors, which must
// not be resized or freed while the images are in use.
struct Pixman {
  std::vector<uint32_t> srcPixels, destPixels;
  pixman_image_t* source = nullptr;
  pixman_image_t* dest = nullptr;
  Pixman(int sw, int sh, Kind kind) {
    srcPixels = Premultiplied(MakePixels(sw, sh, kind));
    destPixels = MakePixels(kWidth, kHeight, kOpaque);
    // An opaque source gets the format without alpha, so pixman may treat OVER as a plain copy.
    // The stride is in bytes, four to a pixel.
    source = pixman_image_create_bits(kind == kOpaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, sw, sh,
                                      srcPixels.data(), sw * 4);
    dest =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, destPixels.data(), kWidth * 4);
  }
  ~Pixman() {
    // Unref releases only the image objects. The pixel vectors go after this body, as members, so
    // they outlive the images.
    pixman_image_unref(source);
    pixman_image_unref(dest);
  }
};

// --- Full-screen textured blit --------------------------------------------

void BM_D3DBlit(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const bool tinted = state.range(1) != 0;
  Renderer r;
  auto image = r.Image(kWidth, kHeight, kind);
  const Color color = tinted ? Color(255, 160, 60, 200) : Color::White();
  for (auto _ : state) {
    r.d3d->Blit(image.get(), 0, 0, Rect(0, 0, kWidth, kHeight), color, 0, false);
    // Makes the compiler treat the written pixels as read, so that the drawing can't be dropped or
    // moved out of the loop.
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_D3DBlit)
    ->Args({kOpaque, 0})
    ->Args({kTranslucent, 0})
    ->Args({kMixed, 0})
    ->Args({kMixed, 1})
    ->ArgNames({"kind(0 opaque,1 transl,2 mixed)", "tinted"});

void BM_PixmanBlit(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const bool tinted = state.range(1) != 0;
  Pixman p(kWidth, kHeight, kind);
  pixman_image_t* mask = nullptr;
  if (tinted) {
    // The tint of BM_D3DBlit, premultiplied and widened to 16 bits in the order red, green, blue,
    // alpha. With alpha 200, red is 255 * 200 / 255 = 200 (0xC8), green 160 * 200 / 255 = 125
    // (0x7D) and blue 60 * 200 / 255 = 47 (0x2F). Each byte is then repeated, as in 0xC8C8.
    const pixman_color_t c = {0xC8C8, 0x7D7D, 0x2F2F, 0xC8C8};
    mask = pixman_image_create_solid_fill(&c);
    // Lets each channel of the mask scale its own channel of the source. Without it only the
    // mask's alpha would count and the colour of the tint would be lost.
    pixman_image_set_component_alpha(mask, 1);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, p.source, mask, p.dest, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  if (mask != nullptr) pixman_image_unref(mask);
  SetRate(state, kPixels);
}
BENCHMARK(BM_PixmanBlit)
    ->Args({kOpaque, 0})
    ->Args({kTranslucent, 0})
    ->Args({kMixed, 0})
    ->Args({kMixed, 1})
    ->ArgNames({"kind(0 opaque,1 transl,2 mixed)", "tinted"});

// --- 1000 small blended sprites -------------------------------------------

int SpriteX(int i) { return (i * 97) % (kWidth - kSprite); }
// Like the x above, scattered by a multiplier and wrapped so that the whole sprite stays on the
// target. Sprite 10 gets y = 610 % 568 = 42 and x = 970 % 768 = 202.
int SpriteY(int i) { return (i * 61) % (kHeight - kSprite); }

void BM_D3DSprites(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Renderer r;
  auto sheet = r.Image(kSprite, kSprite, kMixed);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i)
      r.d3d->Blit(sheet.get(), static_cast<float>(SpriteX(i)), static_cast<float>(SpriteY(i)),
                  Rect(0, 0, kSprite, kSprite), Color::White(), mode, false);
    benchmark::ClobberMemory();
  }
  // Counts all that is drawn, 1000 * 32 * 32 = 1024000 pixels a round, with overlapped pixels
  // counted once for each sprite.
  SetRate(state, static_cast<double>(kSprites) * kSprite * kSprite);
}
BENCHMARK(BM_D3DSprites)->Arg(0)->Arg(1)->ArgNames({"additive"});

void BM_PixmanSprites(benchmark::State& state) {
  const bool add = state.range(0) != 0;
  Pixman p(kSprite, kSprite, kMixed);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i)
      pixman_image_composite32(add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, p.source, nullptr, p.dest, 0,
                               0, 0, 0, SpriteX(i), SpriteY(i), kSprite, kSprite);
    benchmark::ClobberMemory();
  }
  SetRate(state, static_cast<double>(kSprites) * kSprite * kSprite);
}
BENCHMARK(BM_PixmanSprites)->Arg(0)->Arg(1)->ArgNames({"additive"});

// --- Rotated and stretched, bilinear --------------------------------------

void BM_D3DRotated(benchmark::State& state) {
  Renderer r;
  auto image = r.Image(kWidth, kHeight, kOpaque);
  const Rect all(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    // Turned about the centre of the target, so corners of the picture fall outside it and corners
    // of the target stay uncovered. The rate still counts the full target.
    r.d3d->BlitRotated(image.get(), 0, 0, all, Color::White(), 0, kAngle, kWidth / 2.0f,
                       kHeight / 2.0f, all);
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);  // per 800x600 target, as pixman's
}
BENCHMARK(BM_D3DRotated);

void BM_PixmanRotated(benchmark::State& state) {
  Pixman p(kWidth, kHeight, kOpaque);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  const double c = std::cos(kAngle), s = std::sin(kAngle);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  // Pixman's matrix maps a destination point to the source point it samples. The third column
  // makes the turn go about (cx, cy): putting x = cx and y = cy into the first row gives c * cx -
  // s * cy + cx - c * cx + s * cy = cx. The target's corner (0, 0) samples about (106.5, -104.8),
  // which lies above the source. The last row stays as the identity left it.
  t.matrix[0][0] = pixman_double_to_fixed(c);
  t.matrix[0][1] = pixman_double_to_fixed(-s);
  t.matrix[0][2] = pixman_double_to_fixed(cx - c * cx + s * cy);
  t.matrix[1][0] = pixman_double_to_fixed(s);
  t.matrix[1][1] = pixman_double_to_fixed(c);
  t.matrix[1][2] = pixman_double_to_fixed(cy - s * cx - c * cy);
  pixman_image_set_transform(p.source, &t);
  pixman_image_set_filter(p.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, p.source, nullptr, p.dest, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_PixmanRotated);

void BM_D3DStretched(benchmark::State& state) {
  Renderer r;
  auto image = r.Image(kWidth / 2, kHeight / 2, kOpaque);
  const Rect all(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    r.d3d->StretchBlit(image.get(), all, Rect(0, 0, kWidth / 2, kHeight / 2), all, Color::White(),
                       0, false, false);
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_D3DStretched);

void BM_PixmanStretched(benchmark::State& state) {
  Pixman p(kWidth / 2, kHeight / 2, kOpaque);
  pixman_transform_t t;
  // The scale goes from destination to source, so 0.5 enlarges twice: column 800 of the target
  // reads column 400 of the source.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(p.source, &t);
  pixman_image_set_filter(p.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, p.source, nullptr, p.dest, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_PixmanStretched);

// --- A batch of 1000 textured triangles covering the screen ---------------

constexpr int kGridColumns = 25, kGridRows = 20;  // 500 cells, two triangles each

// Returns a plain list with three vertices to a triangle and none shared, 3000 in all. A cell is
// 32x30 pixels and is cut from its top right to its bottom left corner. Cell (1, 0) spans x 32 to
// 64 and u 0.04 to 0.08.
std::vector<Quib::TexVertex> Grid() {
  std::vector<Quib::TexVertex> v;
  const float cw = static_cast<float>(kWidth) / kGridColumns;
  const float ch = static_cast<float>(kHeight) / kGridRows;
  for (int y = 0; y < kGridRows; ++y)
    for (int x = 0; x < kGridColumns; ++x) {
      const float l = x * cw, t = y * ch, r = l + cw, b = t + ch;
      // Both edges are divided out from whole column numbers, so a cell's u1 is exactly the next
      // cell's u0 and no seam opens between them.
      const float u0 = static_cast<float>(x) / kGridColumns,
                  u1 = static_cast<float>(x + 1) / kGridColumns;
      const float v0 = static_cast<float>(y) / kGridRows,
                  v1 = static_cast<float>(y + 1) / kGridRows;
      v.push_back({l, t, u0, v0, 0});
      v.push_back({r, t, u1, v0, 0});
      v.push_back({l, b, u0, v1, 0});
      v.push_back({r, t, u1, v0, 0});
      v.push_back({r, b, u1, v1, 0});
      v.push_back({l, b, u0, v1, 0});
    }
  return v;
}

void BM_D3DTriangles(benchmark::State& state) {
  Renderer r;
  // One piece: a 512x512 texture stretched over the screen.
  auto image = r.Image(512, 512, kMixed);
  const std::vector<Quib::TexVertex> grid = Grid();
  for (auto _ : state) {
    r.d3d->DrawTrianglesTex(grid.data(), kTriangles, Color::White(), 0, image.get(), 0, 0, false);
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_D3DTriangles);

void BM_PixmanTriangles(benchmark::State& state) {
  // The source has the size of the target and is laid on it one to one, unlike the stretched
  // 512x512 texture of BM_D3DTriangles. Only the positions of the grid are used, not its texture
  // coordinates.
  Pixman p(kWidth, kHeight, kMixed);
  std::vector<pixman_triangle_t> tris;
  const std::vector<Quib::TexVertex> grid = Grid();
  // Steps one triangle, three vertices, at a time, and stops by the number collected.
  for (const Quib::TexVertex* v = grid.data(); tris.size() < kTriangles; v += 3) {
    pixman_triangle_t t;
    t.p1 = {pixman_double_to_fixed(v[0].x), pixman_double_to_fixed(v[0].y)};
    t.p2 = {pixman_double_to_fixed(v[1].x), pixman_double_to_fixed(v[1].y)};
    t.p3 = {pixman_double_to_fixed(v[2].x), pixman_double_to_fixed(v[2].y)};
    tris.push_back(t);
  }
  for (auto _ : state) {
    pixman_composite_triangles(PIXMAN_OP_OVER, p.source, p.dest, PIXMAN_a8, 0, 0, 0, 0,
                               static_cast<int>(tris.size()), tris.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_PixmanTriangles);

// --- Texture re-upload after the image's pixels changed -------------------

void BM_D3DTextureUpload(benchmark::State& state) {
  Renderer r;
  auto image = r.Image(kWidth, kHeight, kMixed);
  image->texFlags = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Marked in every round, because the upload that follows a change is what is timed.
    image->MarkBitsChanged();
    r.d3d->EnsureTexture(image.get());
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_D3DTextureUpload)->Arg(8)->Arg(12)->ArgNames({"flags(8 argb,12 4444)"});

// --- A texture made for an image drawn for the first time ----------------

void BM_D3DTextureCreate(benchmark::State& state) {
  Renderer r;
  auto image = r.Image(kWidth, kHeight, kMixed);
  image->texFlags = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Freed in every round so that the next call has to make the texture anew. The cost of freeing
    // is part of the result.
    r.d3d->FreeImageTexture(image.get());
    r.d3d->EnsureTexture(image.get());
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_D3DTextureCreate)->Arg(8)->Arg(12)->ArgNames({"flags(8 argb,12 4444)"});

// Uses SRC, which copies without blending, as a yardstick for the two texture benchmarks above.
void BM_PixmanCopy(benchmark::State& state) {
  Pixman p(kWidth, kHeight, kMixed);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, p.source, nullptr, p.dest, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state, kPixels);
}
BENCHMARK(BM_PixmanCopy);

// --- A whole frame: three full-screen blended layers, then the present -----

void BM_D3DFrame3xOverdraw(benchmark::State& state) {
  Renderer r;
  auto back = r.Image(kWidth, kHeight, kOpaque);
  auto middle = r.Image(kWidth, kHeight, kMixed);
  auto front = r.Image(kWidth, kHeight, kTranslucent);
  const Rect all(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    // Drawn from back to front. The opaque layer comes first and covers the last round's frame, so
    // nothing builds up from round to round.
    r.d3d->Blit(back.get(), 0, 0, all, Color::White(), 0, false);
    r.d3d->Blit(middle.get(), 0, 0, all, Color::White(), 0, false);
    r.d3d->Blit(front.get(), 0, 0, all, Color::White(), 0, false);
    r.d3d->EndScene();
    benchmark::ClobberMemory();
  }
  SetRate(state, 3 * kPixels);
}
BENCHMARK(BM_D3DFrame3xOverdraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
