// fontgen: renders a glyph atlas and its font descriptor from an installed face.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/fontgen/font_generator.h"

// Exits with 0 on success, 1 when generating fails and 2 when the arguments are wrong; only the
// last prints the usage. Messages about failures go to stderr.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fontgen::Options options;
  std::string error;
  if (!fontgen::ParseArguments(args, options, error)) {
    std::fprintf(stderr,
                 "fontgen: %s\nusage: fontgen --out BASE [--face NAME] [--size PIXELS] "
                 "[--point-size N] [--chars TEXT] [--shadow DX DY] [--map FT]... "
                 "[--atlas-width N]\n",
                 error.c_str());
    return 2;
  }
  fontgen::Result result;
  if (!fontgen::Generate(options, result, error)) {
    std::fprintf(stderr, "fontgen: %s\n", error.c_str());
    return 1;
  }
  // The size reported is that of the atlas as packed, which can differ from the --atlas-width
  // given.
  std::printf("%s: %d glyphs from %s, %d kerning pairs, atlas %dx%d\n", options.outBase.c_str(),
              result.glyphs, result.family.c_str(), result.kerningPairs, result.atlasWidth,
              result.atlasHeight);
  return 0;
}
