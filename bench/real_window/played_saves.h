#pragma once
// The player's files of a casual game played by the scripted player through
// the game driver on the project's data, kept when the world map comes up on
// given days (the game autosaved there), so that the real program can be
// started into the game at that day: its profile chosen, "Continue" on the
// new-or-continue screen leading to the map.
//
//   PlayedSaves saves({1, 3, 4});
//   if (!saves.played()) std::puts(saves.failure().c_str());
//   saves.write(4, user_folder);  // the files of the map on day 4

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/testing/scripted_player.h"

namespace orvan::velmora {
class Game;
}

class PlayedSaves {
 public:
  // Plays until the last day (at most a few minutes), by a player with the
  // given goals; `before_keeping` may change the game (and its player's
  // profile) on a kept day before its files are saved and kept, and
  // `after_keeping` may play on from there (what it changes is not kept).
  explicit PlayedSaves(
      const std::vector<int>& days,
      orvan::velmora::testing::PlayerGoals goals =
          orvan::velmora::testing::PlayerGoals::fast_campaign(),
      const std::function<void(orvan::velmora::Game&)>& before_keeping = {},
      const std::function<void(orvan::velmora::testing::ScriptedPlayer&)>& after_keeping = {});

  bool played() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

  // Writes the files kept on that day below the per-user product folder
  // (the game's settings left out: the caller writes its own); false when
  // none were kept or a write failed.
  bool write(int day, const std::filesystem::path& user_folder) const;

 private:
  // Per day: the files' paths below the product folder and their bytes.
  std::map<int, std::vector<std::pair<std::string, std::string>>> files_;
  std::string failure_;
};
