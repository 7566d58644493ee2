/*
 * Passes the arguments and standard streams to mkpak::Run, whose answer is the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/mkpak/mkpak_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return mkpak::Run(args, std::cout, std::cerr);
}
