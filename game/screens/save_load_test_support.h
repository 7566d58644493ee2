#pragma once
// Scenarios of the save, load and new-or-continue screens: a player "Anna"
// is current from the start; a screen the test opens is kept by the test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/profile_screens_test_support.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora::testing {

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ProfileGames& games() { return *GameSession::instance()->saved_slots(); }

// A new adventure held by the session.
inline void hold_new_game() { games().new_game(ProfileGames::adventure); }

// Every file of the driver's per-user folder, by its path there: what a
// restart of the program starts on.
inline std::vector<DataFile> user_files(const GameDriver& game) {
  std::vector<DataFile> files;
  const std::filesystem::path root(game.user_folder());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files.push_back({std::filesystem::relative(entry.path(), root).generic_string(),
                       file_bytes(entry.path().string())});
  return files;
}

// The top screen's text when it is a message.
inline std::wstring message_text() {
  auto* message = top<MessageScreen>();
  return message != nullptr ? message->text().spot().text() : std::wstring();
}

// Pushes the screen modally over the stack.
inline void open(const std::shared_ptr<tandel::BasicScreen>& screen) {
  GameSession::instance()->app()->farm_screen_system().push_modal_screen(*screen);
}

}  // namespace orvan::velmora::testing
