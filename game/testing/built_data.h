#pragma once
// The game's own built data as the loose files of a scenario's data folder.
// The includer defines VELMORA_DATA_DIR (the program's folder with the
// archives) and VELMORA_DATA_TREE (the built data tree).

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "game/testing/game_driver.h"

namespace orvan::velmora::testing {

// The picture archive and every file below the named folders of the data
// tree, so that a scenario can change a document before it starts.
inline std::vector<DataFile> built_data_files(std::initializer_list<const char*> tree_folders = {"xml"}) {
  namespace fs = std::filesystem;
  const fs::path tree(VELMORA_DATA_TREE);
  std::vector<std::pair<fs::path, std::string>> names = {{fs::path(VELMORA_DATA_DIR), "main.pak"}};
  std::error_code ec;
  for (const char* sub : tree_folders)
    for (fs::recursive_directory_iterator it(tree / sub, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) names.emplace_back(tree, fs::relative(it->path(), tree).string());
  std::vector<DataFile> files;
  for (const auto& [folder, name] : names) {
    std::ifstream in(folder / name, std::ios::binary);
    if (!in) continue;
    std::stringstream bytes;
    bytes << in.rdbuf();
    files.push_back({name, bytes.str()});
  }
  return files;
}

// A settings file that hides the loading progress text of the debug build.
inline DataFile quiet_loading_config() {
  return {"config/config.cfg.xml",
          "<?xml version=\"1.0\"?>\n<root><debug show_load_progress=\"false\"/></root>\n"};
}

// A player's settings file choosing 3-D drawing or not, with the game's cursor.
inline DataFile acceleration_config(bool acceleration) {
  return {"config/config_user.cfg.xml",
          std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
              (acceleration ? "true" : "false") + "\" custom_cursor=\"true\"/></root>\n"};
}

}  // namespace orvan::velmora::testing
