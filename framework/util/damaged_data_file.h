#pragma once
#include <string>

namespace Quib {

// A file of the program's data that is there but does not read as its kind
// (a picture whose compressed data or checksums are wrong, a sound cut
// short, an XML file that breaks off): the data wants mending. Readers tell
// it where they find it, from any thread, and go on as with a missing file;
// the first one is kept until the program takes it at a moment when it can
// end the run cleanly. Each is told through the platform warning sink as
// well. `kind` says what the file should have been ("picture", "sound").
// `world_data`: the game's world is made from the file (its XML), so what
// was made from it since may lack what came after the damage.
void TellDamagedDataFile(const std::string& path, const std::string& kind,
                         bool world_data = false);

struct DamagedData {
  // The first file told since the last take; empty when none was.
  std::string path;
  // Whether any file told since then was world data.
  bool world_data = false;
};

DamagedData TakeDamagedData();
// The path of TakeDamagedData.
std::string TakeDamagedDataFile();
// Whether a file was told and not yet taken; takes nothing.
bool DamagedDataFileTold();

}  // namespace Quib
