#pragma once
// A file that was read only up to a fault must not be lost when what was read
// is saved over it: a copy of it is kept beside it and the fault is logged.

#include <string>

namespace Quib {
class XMLParser;
}

namespace orvan::properties {

// What was kept of a damaged file: where it lies (empty when nothing could
// be kept), whether the file itself was moved there, leaving no copy at its
// name, and whether it was kept so by an earlier look (told then).
struct KeptFile {
  std::string path;
  bool moved = false;
  bool earlier = false;
};

// Keeps a copy of the file on the disk as "<path>.damaged" (".damaged2" ...
// when that name holds other bytes already; nothing when an equal copy is
// there). A file far larger than any the program writes, or one it may not
// read, is moved there instead. A link of the player's to a file is never
// moved: the file it leads to is kept beside itself, whatever its size
// (platform::KeepAside), and the link still leads to it until the next write.
KeptFile keep_damaged_file(const std::string& path);
// The kept file's name alone, empty when nothing could be kept.
std::string keep_damaged_copy(const std::string& path);
// Keeps the file aside as keep_damaged_file does and clears its name (a copy
// made, the file is removed), so that it reads as missing; a link of the
// player's stays, leading to the file until the next write replaces it.
KeptFile put_damaged_aside(const std::string& path);

// When the parser stopped at a fault or elements were still open at the end,
// logs an error naming the file, the line and the reason, keeps a copy of
// the file (unless `keep_copy` is false: the program's own data is never
// written to while it is read, and nothing is written beside it) and
// answers true. `what` names the kind of file in the message; `kept` (when
// given) learns what was kept. Without `tell` nothing is logged: the file is
// read again later, and told then.
bool report_if_damaged(const char* what, const std::string& path, const Quib::XMLParser& parser,
                       bool elements_open, bool keep_copy = true, KeptFile* kept = nullptr,
                       bool tell = true);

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
