#pragma once
// Game modes by name: each registered mode has a factory of the starter that
// begins or resumes a game of that mode.

#include <functional>
#include <memory>
#include <string>

namespace orvan::velmora {

class GameSession;

class GameStarter {
 public:
  virtual ~GameStarter() = default;
  virtual void start(GameSession* session, bool is_new) = 0;
};

using GameStarterFactory = std::function<std::unique_ptr<GameStarter>()>;

// Replaces a factory registered under the same name.
void register_game_starter(const std::string& name, GameStarterFactory factory);
// A new starter of the mode, or null for a mode nobody registered.
std::unique_ptr<GameStarter> create_game_starter(const std::string& name);

}  // namespace orvan::velmora
