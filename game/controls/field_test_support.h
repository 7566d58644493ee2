#pragma once
// Field tests: the real program on the project's data with a screen that
// shows a fixture farm of "location_1" through the field control and the
// stats panel, as the game screen does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/imagelib_png/png_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/stats_panel.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"
#include "platform/random.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora::testing {

// The picture archive and the built documents as the data folder.
inline std::vector<DataFile> field_data(bool acceleration) {
  namespace fs = std::filesystem;
  const fs::path program_folder(VELMORA_DATA_DIR);
  const fs::path tree(VELMORA_DATA_TREE);
  std::vector<std::pair<fs::path, std::string>> names = {{program_folder, "main.pak"}};
  for (const auto& entry : fs::recursive_directory_iterator(tree / "xml"))
    if (entry.is_regular_file())
      names.emplace_back(tree, fs::relative(entry.path(), tree).string());
  for (const auto& entry : fs::recursive_directory_iterator(tree / "data" / "fonts"))
    if (entry.is_regular_file())
      names.emplace_back(tree, fs::relative(entry.path(), tree).string());
  std::vector<DataFile> files;
  for (const auto& [folder, name] : names) {
    std::ifstream in(folder / name, std::ios::binary);
    if (!in) continue;
    std::stringstream bytes;
    bytes << in.rdbuf();
    files.push_back({name, bytes.str()});
  }
  files.push_back(
      {"config/config.cfg.xml",
       "<?xml version=\"1.0\"?>\n<root><debug show_load_progress=\"false\"/></root>\n"});
  files.push_back({"config/config_user.cfg.xml",
                   std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
                       (acceleration ? "true" : "false") + "\"/></root>\n"});
  return files;
}

// A screen holding a game on "location_1" with the field and the panel.
class FieldScreen : public tandel::BasicScreen {
 public:
  explicit FieldScreen(App& app)
      : tandel::BasicScreen(app.farm_screen_system(), "root/game_screen") {
    // What the level loading screen loads before a farm day.
    if (tandel::Skin* skin = tandel::Skin::instance()) (void)skin->load_resources("bugs");
    game_ = std::make_unique<Game>("adventure");
    game_->set_location("location_1");
    farm_ = game_->enter_current_farm();
  }
  ~FieldScreen() override {
    stats_.reset();
    field_.reset();
    farm_.reset();
    game_.reset();
  }

  // Builds the controls (after the fixture is set, as the weather is read once).
  void build() {
    control().set_dimensions({800, 600});
    field_ = std::make_unique<FieldControl>(control(), farm_.get());
    stats_ = std::make_unique<ItemStatControl>(control(), *game_);
  }

  Game& game() { return *game_; }
  Farm& farm() { return *farm_; }
  FieldControl& field() { return *field_; }
  ItemStatControl& stats() { return *stats_; }
  bool built() const { return field_ != nullptr; }

 private:
  std::unique_ptr<Game> game_;
  std::shared_ptr<Farm> farm_;
  std::unique_ptr<FieldControl> field_;
  std::unique_ptr<ItemStatControl> stats_;
};

// The last screen made by the entry routine's first-screen hook.
inline std::weak_ptr<FieldScreen>& field_screen_slot() {
  static std::weak_ptr<FieldScreen> slot;
  return slot;
}

// The first screen is a field screen; `prepare` sets its fixture before the
// controls are built.
inline void use_field_screen(std::function<void(FieldScreen&)> prepare) {
  entry_parts() = EntryParts();
  entry_parts().make_first_screen = [prepare](App& app, bool) {
    auto screen = std::make_shared<FieldScreen>(app);
    if (prepare) prepare(*screen);
    screen->build();
    field_screen_slot() = screen;
    return std::static_pointer_cast<tandel::BasicScreen>(screen);
  };
}

inline FieldScreen& field_screen() { return *field_screen_slot().lock(); }

// Days pass until the farm's day is sunny (the draw of the day's weather is
// seeded, so always the same days).
inline void make_sunny(Game& game, Farm& farm) {
  platform::srand(7);
  for (int i = 0; i < 40 && farm.weather() != 1; ++i) {
    game.finish_day();
    farm.start_new_day();
  }
}

// Compares the frame with the stored PNG; VELMORA_UPDATE_GOLDEN=1 stores it
// (as a palette-free PNG of the frame). Answers the number of different
// pixels and the first one.
struct FrameDifference {
  int count = 0;
  int first_x = -1, first_y = -1;
  bool stored = false;
};

inline FrameDifference compare_with_golden(const std::vector<uint32_t>& frame,
                                           const std::string& name) {
  FrameDifference result;
  const std::string golden = std::string(TESTDATA_DIR) + "/" + name + ".png";
  if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update != nullptr && *update) {
    std::vector<uint32_t> opaque = frame;
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    (void)Quib::WritePngFile(golden, opaque.data(), 800, 600);
  }
  std::ifstream in(golden, std::ios::binary);
  if (!in) return result;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> stored;
  int width = 0, height = 0;
  if (!Quib::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), stored, width,
                       height) ||
      width != 800 || height != 600 || stored.size() != frame.size())
    return result;
  result.stored = true;
  for (size_t i = 0; i < frame.size(); ++i) {
    if ((frame[i] & 0xFFFFFFu) == (stored[i] & 0xFFFFFFu)) continue;
    if (result.count++ == 0)
      result.first_x = static_cast<int>(i % 800), result.first_y = static_cast<int>(i / 800);
  }
  return result;
}

// With VELMORA_FRAME_DIR set, the frame is written there to look at.
inline void keep_field_frame(const GameDriver& game, const std::string& name) {
  const char* folder = std::getenv("VELMORA_FRAME_DIR");
  if (folder == nullptr || *folder == '\0') return;
  std::vector<uint32_t> pixels = game.frame();
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  if (!pixels.empty())
    (void)Quib::WritePngFile(std::string(folder) + "/" + name + ".png", pixels.data(),
                             game.frame_width(), game.frame_height());
}

}  // namespace orvan::velmora::testing
