// Image font drawing: glyphs per second for a 100-character line with one
// and three layers, heap allocations per call (none expected), and the
// rebuild of the active layers after a point-size change.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/testing/allocation_counter.h"

namespace {

// 95 printable characters, 8 x 12 glyph boxes side by side, with 1 to 3 layers.
std::string WriteFont(int layers) {
  // The atlas is the same for all layer counts and is overwritten on each call, while the
  // description file has the count in its name.
  const auto folder = std::filesystem::temp_directory_path() / "fonts_bench";
  std::filesystem::create_directories(folder);
  std::vector<uint32_t> pixels(95 * 8 * 12);
  // Every third pixel has alpha 0x80 and the rest are opaque, so drawing meets both blended and
  // solid pixels.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 3) ? 0xFFFFFFFFu : 0x80FFFFFFu;
  Quib::WritePngFile((folder / "atlas.png").string(), pixels.data(), 95 * 8, 12);
  std::string chars;
  std::string widths;
  for (int c = 32; c < 127; ++c) {
    const char ch = static_cast<char>(c);
    // Characters are normally put in double quotes. The double quote itself goes in single quotes,
    // and the backslash is doubled, so that neither breaks the list.
    chars += ch == '"' ? "'\"' " : ch == '\\' ? "\"\\\\\" " : std::string("\"") + ch + "\" ";
    widths += "8 ";
  }
  // Chars, the rectangles and the widths are matched by position, so the loop above must add one
  // width for each character.
  std::string d = "Define Chars (" + chars + ");\nCreateHorzSpanRectList Rects (0 0 8 12) (" +
                  widths +
                  ");\nCreateLayer Main;\nLayerSetImage Main atlas.png;\n"
                  "LayerSetPointSize Main 16;\nSetDefaultPointSize 16;\nLayerSetAscent Main 10;\n"
                  "LayerSetImageMap Main Chars Rects;\nLayerSetCharWidths Main Chars (" +
                  widths + ");\nLayerSetKerningPairs Main ('AV' 'To') (-1 -1);\n";
  // Each further layer is a copy of Main, shifted and ordered by its index: L2 gets offset (2 2)
  // and base order -2.
  for (int i = 1; i < layers; ++i)
    d += "CreateLayerFrom L" + std::to_string(i) + " Main;\nLayerSetOffset L" + std::to_string(i) +
         " (" + std::to_string(i) + " " + std::to_string(i) + ");\nLayerSetBaseOrder L" +
         std::to_string(i) + " -" + std::to_string(i) + ";\n";
  const auto path = folder / ("font" + std::to_string(layers) + ".txt");
  std::ofstream(path) << d;
  return path.string();
}

// Runs through A to Z and starts again, ending on V, since 99 % 26 = 21. Neither kerning pair of
// the font, AV or To, occurs in it.
std::wstring Line() {
  std::wstring text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<wchar_t>(L'A' + i % 26));
  return text;
}

void BM_DrawLine(benchmark::State& state) {
  Quib::QuibAppBase app;
  Quib::InstallPngImageReader();
  Quib::ImageFont font(&app, WriteFont(static_cast<int>(state.range(0))));
  // Without a loaded font the loop would time calls that draw nothing useful, so the run is
  // skipped.
  if (!font.IsInitialized()) {
    state.SkipWithError("font did not load");
    return;
  }
  Quib::MemoryImage target(&app);
  target.Create(1000, 40);
  Quib::Graphics g(&target);
  const std::wstring text = Line();
  font.DrawString(&g, 0, 20, text, Quib::Color(255, 200, 100), g.GetClipRect());  // warm up
  // Taken after the warm-up call, so allocations made on the first draw don't count against the
  // later ones.
  const long long before = Quib::testing::AllocationCount();
  for (auto _ : state) {
    font.DrawString(&g, 0, 20, text, Quib::Color(255, 200, 100), g.GetClipRect());
    // Makes the compiler treat the drawn pixels as observed, so the writes can't be dropped.
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(Quib::testing::AllocationCount() - before) /
      static_cast<double>(state.iterations());
  // A character is counted once for each layer: with three layers one call counts as 300 glyphs.
  state.counters["glyphs/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 100 * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawLine)->Arg(1)->Arg(3);

void BM_MeasureLine(benchmark::State& state) {
  Quib::QuibAppBase app;
  Quib::InstallPngImageReader();
  Quib::ImageFont font(&app, WriteFont(3));
  const std::wstring text = Line();
  // The width is otherwise unused, so it is handed to DoNotOptimize to keep the call from being
  // removed.
  for (auto _ : state) benchmark::DoNotOptimize(font.StringWidth(text));
  state.counters["chars/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureLine);

void BM_RebuildAfterPointSize(benchmark::State& state) {
  Quib::QuibAppBase app;
  Quib::InstallPngImageReader();
  Quib::ImageFont font(&app, WriteFont(static_cast<int>(state.range(0))));
  int size = 12;
  for (auto _ : state) {
    font.SetPointSize(size);
    font.PrepareLayers();
    // Switches between 12 and 13, so no pass sets the size the font already has and each one gives
    // PrepareLayers() a changed size to work on.
    size = size == 12 ? 13 : 12;
  }
}
BENCHMARK(BM_RebuildAfterPointSize)->Arg(1)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
