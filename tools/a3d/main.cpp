// Writes the sample animation scene to the file named on the command line;
// with --small, without its two large chunks.
#include <cstdio>
#include <string>

#include "tools/a3d/a3d_writer.h"

int main(int argc, char** argv) {
  const bool small = argc == 3 && std::string(argv[1]) == "--small";
  if (argc != 2 && !small) {
    std::fprintf(stderr, "usage: a3dgen [--small] <output.a3d>\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  if (!orvan::a3d_tool::write_a3d_file(orvan::a3d_tool::sample_scene(!small), path)) {
    std::fprintf(stderr, "a3dgen: cannot write %s\n", path);
    return 1;
  }
  std::printf("a3dgen: wrote %s\n", path);
  return 0;
}
