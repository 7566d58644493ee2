#pragma once
#include <string>

namespace Quib {

// A file of the program's data that is there but does not read as its kind
// (a picture whose compressed data or checksums are wrong, a sound cut
// short): the data wants mending. Readers tell it where they find it, from
// any thread, and go on as with a missing file; the first one is kept until
// the program takes it at a moment when it can end the run cleanly. Each is
// told through the platform warning sink as well. `kind` says what the file
// should have been ("picture", "sound").
void TellDamagedDataFile(const std::string& path, const std::string& kind);

// The first file told since the last take; empty when none was.
std::string TakeDamagedDataFile();

}  // namespace Quib
