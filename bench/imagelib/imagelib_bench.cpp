// Decode speed of the image readers on one large picture per format, in
// megapixels per second, next to the same library's own plain path (PNG:
// libpng's simplified reader; JPEG: libjpeg's stdio source) and, for GIF,
// giflib.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/imagelib/image_file.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Quib::ImageLib::Image;

// One synthetic 2048 x 2048 picture is written as PNG, JPEG and GIF into a temporary folder, and
// each file is then decoded over and over. Shared() builds the files on its first call and hands
// the same paths to the benchmarks, so the readers under test and the plain library paths see
// identical input. The readers under test run through the Ours template, while the peers drive
// libpng, libjpeg and giflib directly. Both sides report through Count, which keeps their rates
// comparable.
constexpr int kSize = 2048;

// Packs the colour as 0xAARRGGBB. Red is a slanted ramp that wraps at 256, green flips between 40
// and 200 on 64-pixel tiles, and blue is the XOR of the coordinates. Pixel(64, 0) gives red 192 /
// 16 = 12, green 200 and blue 64 >> 3 = 8, so 0xFF0CC808.
uint32_t Pixel(int x, int y) {
  // Smooth areas and edges, like a painted scene.
  const uint32_t r = static_cast<uint32_t>((x * 3 + y) / 16) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(((x / 64 + y / 64) & 1) ? 200 : 40);
  const uint32_t b = static_cast<uint32_t>((x ^ y) >> 3) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void WriteGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return;
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>((i * 7) & 0xFF),
                 static_cast<GifByteType>(255 - i)};
  // The map needs a power of two as its size. It stays owned here, because giflib keeps its own
  // copy for the screen descriptor, hence the separate free after the file is closed.
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifPutScreenDesc(gif, kSize, kSize, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kSize, kSize, false, nullptr);
  std::vector<GifPixelType> line(kSize);
  for (int y = 0; y < kSize; ++y) {
    // The cast keeps bits 3 to 10 of the packed colour: blue's upper five bits and green's lower
    // three. Both green values, 40 and 200, have those three bits clear, so the index is blue >>
    // 3, from 0 to 31. Pixel(64, 0) has blue 8 and gives index 1.
    for (int x = 0; x < kSize; ++x) line[x] = static_cast<GifPixelType>(Pixel(x, y) >> 3);
    EGifPutLine(gif, line.data(), kSize);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

struct Files {
  // Must stay the first member: root is initialised from it, and members are initialised in the
  // order they are declared.
  platform::test_support::TempFolder folder{"imagelib_bench"};
  std::string root = folder.Path();
  std::string png, jpeg, gif;

  Files() {
    png = root + "/large.png";
    jpeg = root + "/large.jpg";
    gif = root + "/large.gif";
    Image image;
    if (!image.Allocate(kSize, kSize)) return;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) image.bits[y * kSize + x] = Pixel(x, y);
    if (!Quib::ImageLib::WritePNGImage(png, image) ||
        !Quib::ImageLib::WriteJPEGImage(jpeg, image, 90))
      std::cerr << "imagelib_bench: writing the pictures failed\n";
    WriteGif(gif);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

void Count(benchmark::State& state) {
  // The total is computed in double and kIsRate divides it by the elapsed time. One iteration
  // counts for 4.194304 megapixels, so ten in one second show about 41.9.
  state.counters["Mpixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSize * kSize / 1e6, benchmark::Counter::kIsRate);
}

template <Image* (*Load)(const std::string&)>
void Ours(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // The loader hands over ownership, so freeing the picture is part of every timed pass.
    std::unique_ptr<Image> image(Load(path));
    if (!image) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.get());
  }
  Count(state);
}

void BM_Png_Ours(benchmark::State& state) {
  Ours<Quib::ImageLib::LoadPNGImage>(state, Shared().png);
}
void BM_Jpeg_Ours(benchmark::State& state) {
  Ours<Quib::ImageLib::LoadJPEGImage>(state, Shared().jpeg);
}
void BM_Gif_Ours(benchmark::State& state) {
  Ours<Quib::ImageLib::LoadGIFImage>(state, Shared().gif);
}

void BM_Png_LibpngSimplified(benchmark::State& state) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kSize) * kSize);
  for (auto _ : state) {
    png_image image;
    // libpng's simplified reader expects a zeroed structure with the version filled in before the
    // first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, Shared().png.c_str())) state.SkipWithError("png");
    // The format is chosen between the two calls: the first reads the header, the second converts
    // to what is asked for here. A row stride of 0 means tightly packed rows.
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  Count(state);
}

void BM_Jpeg_LibjpegStdio(benchmark::State& state) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kSize) * kSize * 3);
  for (auto _ : state) {
    FILE* file = std::fopen(Shared().jpeg.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the decompressor is created, since creation
    // itself can report errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // output_scanline advances with each row read, so it serves as both loop counter and row
      // index. Row 2 starts at byte 2 * 2048 * 3 = 12288.
      JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * kSize * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(rgb.data());
  }
  Count(state);
}

void BM_Gif_Giflib(benchmark::State& state) {
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Shared().gif.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("gif");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  Count(state);
}

BENCHMARK(BM_Png_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_LibjpegStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif_Giflib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
