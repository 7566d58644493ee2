/*
 * Command line front of the pak writer: Run sorts the arguments, has a PakWriter collect the
 * folder and then write the archive, and turns the outcome into an exit code. Misuse gives 2 with
 * the usage on err; a writer failure gives 1 with the writer's own message.
 */
#include "tools/mkpak/mkpak_cli.h"

#include "framework/util/pak_writer.h"

namespace mkpak {
namespace {

void Usage(std::ostream& out) {
  out << "usage: mkpak <folder> <archive>\n"
         "\n"
         "Packs every file below <folder> into the pak archive <archive>. Names are\n"
         "stored relative to <folder> with '\\' between their parts, in name order;\n"
         "letter case is kept. The archive is written to a temporary file first and\n"
         "renamed into place.\n"
         "\n"
         "options:\n"
         "  -h, --help   print this text\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  for (const std::string& arg : args) {
    // Arguments are handled in order, so help ends the run at once unless an unknown option came
    // before it.
    if (arg == "-h" || arg == "--help") {
      Usage(out);
      return 0;
    }
    // A lone dash is not an option and counts as a path.
    if (arg.size() > 1 && arg[0] == '-') {
      err << "mkpak: unknown option " << arg << "\n";
      Usage(err);
      return 2;
    }
    positional.push_back(arg);
  }
  if (positional.size() != 2) {
    Usage(err);
    return 2;
  }
  Quib::PakWriter writer;
  if (!writer.AddFolder(positional[0])) {
    err << "mkpak: " << writer.Error() << "\n";
    return 1;
  }
  if (!writer.WriteTo(positional[1])) {
    err << "mkpak: " << writer.Error() << "\n";
    return 1;
  }
  out << "mkpak: wrote " << writer.Entries().size() << " files to " << positional[1] << "\n";
  return 0;
}

}  // namespace mkpak
