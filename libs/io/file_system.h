#pragma once
#include <string>

#include "libs/io/file.h"
#include "libs/io/path_buffer.h"

namespace orvan {

// File-system helpers. Paths may use '\' or '/'; results report failure and
// nothing throws.
bool delete_file(const char* path);
// Files and folders alike.
bool path_exists(const char* path);
// Fails when the destination exists; creates the destination's folders first.
bool move_file_making_dirs(const char* source, const char* destination);
bool copy_file_making_dirs(const char* source, const char* destination, bool overwrite);
// Creates every missing folder of the path's folder part (not the name).
bool create_directories_for(const char* path);
// Deletes the folder, its files (read-only ones too) and sub-folders. A
// symbolic link is removed as a link; what it points to is left alone.
bool remove_directory_tree(const char* folder);

// Opens `file` at the first usable place for `path`: its own folder when it
// names one (and nowhere else: the caller knows where else it may go); for
// a bare name the program's folder, the per-user data folder (in a
// sub-folder named after the file), the temporary folder, the current
// folder. Reading looks only in the first of these that applies. Writing
// keeps an existing file as "name.prev.ext" and, when the name cannot be
// created, tries "name_1.ext" ... "name_2t.ext". A link of the player's to a
// file, at either name, stays: the file it leads to is replaced whole, never
// emptied nor removed through it.
bool open_in_standard_places(AbstractFile& file, const char* path, int mode);
// Where writing `path` keeps the file it replaces: "name.prev.ext" beside it.
std::string previous_file_path(const char* path);

struct SplitPath {
  CharRange folder;     // before the last separator; empty when there is none
  CharRange name;       // after it, up to the extension
  CharRange extension;  // from the name's last '.', dot included
};
SplitPath split_path(CharRange path);
SplitPath split_path(const char* path);

// Folder identifiers of special_folder_path.
inline constexpr int csidl_appdata = 26;
inline constexpr int csidl_local_appdata = 28;

// The program's full path; answers its length (0 when unknown).
int module_path(PathBuffer& buffer);
// The per-user data folder for the application-data identifiers; empty for
// other identifiers or when there is none.
PathBuffer special_folder_path(int csidl);
PathBuffer app_data_folder();
// The temporary folder (with a trailing separator); answers its length.
int temp_folder(PathBuffer& buffer);

}  // namespace orvan
