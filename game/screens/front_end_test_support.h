#pragma once
// The game's own built data as a scenario's data folder.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/testing/built_data.h"
#include "game/testing/game_driver.h"
#include "game/testing/stored_frame.h"

namespace orvan::velmora::testing {

// The picture archive and the built XML documents as loose files, so that a
// test can change a document.
inline std::vector<DataFile> project_data() { return built_data_files({"xml"}); }

// The project's data with the main menu as the first screen: "Common" is
// loaded during start-up, no logos and no loading screen.
inline std::vector<DataFile> project_data_menu_first();

// The data file of that path, which must be there.
inline DataFile& data_file(std::vector<DataFile>& files, const std::string& path) {
  for (DataFile& file : files)
    if (file.path == path) return file;
  throw std::runtime_error("no data file " + path);
}

// Replaces the first occurrence of `from` in the file's text.
inline void replace_in(DataFile& file, const std::string& from, const std::string& to) {
  const size_t at = file.content.find(from);
  if (at == std::string::npos) throw std::runtime_error("not in " + file.path + ": " + from);
  file.content.replace(at, from.size(), to);
}

}  // namespace orvan::velmora::testing

#include <cstdlib>

#include "framework/imagelib_png/png_image.h"

namespace orvan::velmora::testing {

// The user options file with 3-D acceleration on or off.
inline DataFile acceleration_option(bool on) {
  return {"config/config_user.cfg.xml",
          std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
              (on ? "true" : "false") + "\"/></root>\n"};
}

// With VELMORA_FRAME_DIR set, the last frame is written there as a PNG to
// look at.
inline void keep_frame(const GameDriver& game, const std::string& name) {
  const char* folder = std::getenv("VELMORA_FRAME_DIR");
  if (folder == nullptr || *folder == '\0') return;
  std::vector<uint32_t> pixels = game.frame();
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  if (!pixels.empty())
    (void)Quib::WritePngFile(std::string(folder) + "/" + name + ".png", pixels.data(),
                             game.frame_width(), game.frame_height());
}

}  // namespace orvan::velmora::testing

namespace orvan::velmora::testing {

inline std::vector<DataFile> project_data_menu_first() {
  std::vector<DataFile> files = project_data();
  files.push_back(quiet_loading_config());
  return files;
}

}  // namespace orvan::velmora::testing
