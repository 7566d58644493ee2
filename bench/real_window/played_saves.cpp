/*
 * Plays one game through the driver, copies the user folder into memory on the requested days, and
 * can later write a day's copy into another folder. The constructor does all the playing: the
 * predicate given to play_until decides when to save, copy and stop, and write only reads the
 * result.
 */
#include "bench/real_window/played_saves.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "game/screens/front_end_test_support.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/world/game.h"
#include "game/world/game_session.h"

namespace fs = std::filesystem;
using namespace orvan::velmora;
using namespace orvan::velmora::testing;

namespace {

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

PlayedSaves::PlayedSaves(const std::vector<int>& days, PlayerGoals goals,
                         const std::function<void(Game&)>& before_keeping,
                         const std::function<void(ScriptedPlayer&)>& after_keeping) {
  // Set before the driver is built, and reset only after the inner block has destroyed driver and
  // player.
  entry_parts() = program_entry_parts();
  {
    DriverOptions options;
    options.data = project_data_menu_first();
    // Each step waits for the loading work: the same days on a loaded machine.
    options.wait_for_loading = true;
    GameDriver driver(options);
    ScriptedPlayer player(driver, goals);
    const int last = days.empty() ? 0 : *std::max_element(days.begin(), days.end());
    const auto between_days = [&] {
      const std::shared_ptr<Game> game = GameSession::instance()->game();
      // Between two farm days the player is on the map, in a town or in the
      // farm's shop; a continued game starts on the map.
      const std::string top = player.top_type();
      if (game == nullptr ||
          (top != "GlobalMapScreen" && top != "TownScreen" && top != "ShopScreenFarm"))
        return false;
      const int day = game->day();
      const bool kept_day = std::find(days.begin(), days.end(), day) != days.end();
      // Runs ahead of autosave so that its changes reach the copied files; if autosave returns
      // false, a later call on that day runs it again.
      if (kept_day && files_.count(day) == 0 && before_keeping) before_keeping(*game);
      if (kept_day && files_.count(day) == 0 && GameSession::instance()->autosave()) {
        const fs::path root(driver.user_folder());
        // Creating the entry marks the day as kept, so later calls that day skip saving and both
        // callbacks.
        auto& kept = files_[day];
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
          if (entry.is_regular_file()) {
            const std::string path = fs::relative(entry.path(), root).generic_string();
            if (path.find("config_user.cfg.xml") == std::string::npos)
              kept.emplace_back(path, read_bytes(entry.path()));
          }
        if (after_keeping) after_keeping(player);
      }
      // For days 3 and 4, keeping day 4 ends play, and so does reaching day 5 without it.
      return files_.count(last) != 0 || day > last;
    };
    // The days must be distinct: {3, 3} gives one map entry for two requested days and counts as a
    // failure.
    if (!player.play_until(between_days, 100000) || files_.size() != days.size())
      failure_ = "the played game did not reach day " + std::to_string(last) + " (" +
                 player.top_type() + " after " + player.last_action() + ")";
  }
  entry_parts() = EntryParts();
}

bool PlayedSaves::write(int day, const fs::path& user_folder) const {
  const auto kept = files_.find(day);
  if (kept == files_.end()) return false;
  for (const auto& [path, bytes] : kept->second) {
    const fs::path file = user_folder / path;
    std::error_code error;
    // The error is not read: without the folder the open below fails and write returns false,
    // leaving files already written.
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) return false;
  }
  return true;
}
