// Word wrapping of 1,000 and 5,000 characters of prose at 266 pixels with an
// image font: the line grown one advance per character, against measuring
// the whole line prefix again for every character (what any font that is
// not a plain image font gets).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/image_font.h"
#include "framework/imagelib_png/png_image.h"
#include "tandel/spots/word_wrap.h"

namespace {

// 95 printable characters, 5 to 9 pixels wide, with two kerning pairs.
std::string WriteFont() {
  const auto folder = std::filesystem::temp_directory_path() / "spots_bench";
  std::filesystem::create_directories(folder);
  std::vector<uint32_t> pixels(95 * 9 * 12, 0xFFFFFFFFu);
  Quib::WritePngFile((folder / "atlas.png").string(), pixels.data(), 95 * 9, 12);
  std::string chars, rects, widths;
  for (int c = 32; c < 127; ++c) {
    const char ch = static_cast<char>(c);
    const int w = 5 + c % 5;
    chars += ch == '"' ? "'\"' " : ch == '\\' ? "\"\\\\\" " : std::string("\"") + ch + "\" ";
    rects += "(" + std::to_string((c - 32) * 9) + " 0 " + std::to_string(w) + " 12) ";
    widths += std::to_string(w) + " ";
  }
  const std::string d =
      "CreateLayer Main;\nLayerSetImage Main atlas.png;\nLayerSetAscent Main 10;\n"
      "LayerSetImageMap Main (" +
      chars + ") (" + rects +
      ");\n"
      "LayerSetCharWidths Main (" +
      chars + ") (" + widths +
      ");\n"
      "LayerSetKerningPairs Main ('AV' 'To') (-1 -1);\n";
  const auto path = folder / "font.txt";
  std::ofstream(path) << d;
  return path.string();
}

// Words of 1 to 11 letters, one space apart, a line feed now and then.
std::wstring Prose(int length) {
  std::wstring text;
  unsigned seed = 12345;
  while (static_cast<int>(text.size()) < length) {
    seed = seed * 1103515245u + 12345u;
    const int word = 1 + static_cast<int>((seed >> 16) % 11);
    for (int i = 0; i < word; ++i)
      text.push_back(static_cast<wchar_t>(L'a' + (seed >> (i % 8)) % 26));
    text.push_back((seed >> 8) % 40 == 0 ? L'\n' : L' ');
  }
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The same font behind another type: the wrapping measures it whole.
class ForwardingFont : public Quib::Font {
 public:
  explicit ForwardingFont(Quib::Font* inner) : inner_(inner) {
    height = inner->GetHeight();
    ascent = inner->GetAscent();
  }
  int StringWidth(const std::wstring& text) override { return inner_->StringWidth(text); }
  int CharWidthAfter(wchar_t ch, wchar_t previous) override {
    return inner_->CharWidthAfter(ch, previous);
  }
  Font* Clone() override { return new ForwardingFont(inner_); }

 private:
  Quib::Font* inner_;
};

struct Fixture {
  Fixture() {
    Quib::InstallPngImageReader();
    font = std::make_unique<Quib::ImageFont>(&app, WriteFont());
  }
  Quib::QuibAppBase app;
  std::unique_ptr<Quib::ImageFont> font;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Wrap(benchmark::State& state, Quib::Font* font) {
  const std::wstring text = Prose(static_cast<int>(state.range(0)));
  std::size_t lines = 0;
  for (auto _ : state) {
    auto wrapped = orvan::tandel::wrap_text(font, text, 266, {0, 0}, true);
    lines = wrapped.lines.size();
    benchmark::DoNotOptimize(wrapped);
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_WrapImageFont(benchmark::State& state) { Wrap(state, Shared().font.get()); }

void BM_WrapWholePrefix(benchmark::State& state) {
  ForwardingFont font(Shared().font.get());
  Wrap(state, &font);
}

}  // namespace

BENCHMARK(BM_WrapImageFont)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapWholePrefix)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
