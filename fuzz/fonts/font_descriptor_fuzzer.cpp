// Loads arbitrary bytes as a font descriptor beside a small glyph image (the
// descriptor's name there links to the input held in memory), then
// measures and draws with the font at its own size, another point size and a
// scale, and through a copy.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "fuzz/support/memory_file.h"
#include "platform/user_folders.h"

namespace {

class QuietApp : public Quib::QuibAppBase {
 public:
  void FatalErrorA(const std::string&) override {}
};

void Exercise(Quib::ImageFont& font, Quib::Graphics& g) {
  const std::wstring text = L"Ag, W\x0101o^";
  font.StringWidth(text);
  font.StringWidth(std::string("xy\xFF"));
  std::vector<Quib::Rect> drawn;
  int width = 0;
  font.DrawStringWithColours(&g, 3, 20, text, Quib::Color(200, 100, 50), g.GetClipRect(), &drawn,
                             &width);
  font.DrawString(&g, -5, 8, std::string("ab"), Quib::Color(255, 255, 255), g.GetClipRect());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::MemoryFile input("font_fuzz");
  static const std::string path = [] {
    const std::string f = platform::TempFolder() + "font_fuzz_" + std::to_string(getpid()) + "/";
    ::mkdir(f.c_str(), 0700);
    std::vector<uint32_t> pixels(32 * 16);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 5) ? 0xFFFFFFFFu : 0x40FFFFFFu;
    Quib::WritePngFile(f + "glyphs.png", pixels.data(), 32, 16);
    Quib::InstallPngImageReader();
    ::unlink((f + "font.txt").c_str());
    if (::symlink(input.path().c_str(), (f + "font.txt").c_str()) != 0) std::abort();
    return f + "font.txt";
  }();
  input.Hold(data, size);

  // Made once: the application's start-up reads the program's own file.
  static QuietApp app;
  Quib::ImageFont font(&app, path);
  Quib::MemoryImage target(&app);
  target.Create(64, 32);
  Quib::Graphics g(&target);
  Exercise(font, g);
  font.SetPointSize(font.GetPointSize() + 3);
  font.AddTag("bold");
  Exercise(font, g);
  font.SetScale(1.5);
  Exercise(font, g);
  Quib::ImageFont copy(font);
  Exercise(copy, g);
  return 0;
}
