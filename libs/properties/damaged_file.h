#pragma once
// A file that was read only up to a fault must not be lost when what was read
// is saved over it: a copy of it is kept beside it and the fault is logged.

#include <string>

namespace Quib {
class XMLParser;
}

namespace orvan::properties {

// What was kept of a damaged file: where it lies (empty when nothing could
// be kept) and whether the file itself was moved there, leaving no copy at
// its name.
struct KeptFile {
  std::string path;
  bool moved = false;
};

// Keeps a copy of the file on the disk as "<path>.damaged" (".damaged2" ...
// when that name holds other bytes already; nothing when an equal copy is
// there). A file far larger than any the program writes, or one it may not
// read, is moved there instead.
KeptFile keep_damaged_file(const std::string& path);
// The kept file's name alone, empty when nothing could be kept.
std::string keep_damaged_copy(const std::string& path);

// When the parser stopped at a fault or elements were still open at the end,
// logs an error naming the file, the line and the reason, keeps a copy of
// the file (unless `keep_copy` is false: the program's own data is never
// written to while it is read, and nothing is written beside it) and
// answers true. `what` names the kind of file in the message; `kept` (when
// given) learns what was kept.
bool report_if_damaged(const char* what, const std::string& path, const Quib::XMLParser& parser,
                       bool elements_open, bool keep_copy = true, KeptFile* kept = nullptr);

// As report_if_damaged for a file of the program's own data (never copied):
// a damaged one is also told as damaged data, which ends the run between two
// steps. `world_data`: the game's world may be made from the file.
bool report_if_data_damaged(const char* what, const std::string& path,
                            const Quib::XMLParser& parser, bool elements_open, bool world_data);

// Before a save over a file that was read damaged and left as it was (the
// program's data, saved only by its editor), keeps the copy the read did not
// make: what came after the fault is in no tree that is saved.
void keep_damaged_before_saving_over(const std::string& path);

}  // namespace orvan::properties
