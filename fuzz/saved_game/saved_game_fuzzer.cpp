// Reads the input as a saved game (an object stream: the game's record with
// its farms, towns, inventory, weapon, skills, hints and quest log). A game
// that loads is written again; the copy must load and write the same bytes.
//
// With VELMORA_SAVED_GAME_SEEDS naming a folder, the start-up writes valid
// saved games there (how the seed corpus was made).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "game/economy/town.h"
#include "game/objects/helper.h"
#include "game/objects/item_test_support.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_record.h"
#include "game/world/record_file.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "platform/message_box.h"

namespace {

using namespace orvan::velmora;

// The test data of the game's items and locations; fields made by the game.
struct World {
  World() {
    fuzzing::quiet_log();
    documents["location_1"].load(SAVED_GAME_DATA "/world/testdata/location_1.xml");
    documents["location_2"].load(SAVED_GAME_DATA "/world/testdata/location_2.xml");
    Farm::set_location_documents([this](const std::string& name) -> const orvan::tandel::xml::Document* {
      auto found = documents.find(name);
      return found == documents.end() ? nullptr : &found->second;
    });
    Game::set_farm_maker(nullptr);
    ::platform::SetMessageBoxResponder(
        [](const auto&) { return static_cast<int>(::platform::IdOk); });
  }
  test::ItemWorld items{SAVED_GAME_DATA "/objects/testdata"};
  std::map<std::string, orvan::tandel::xml::Document> documents;
};

World& world() {
  static World instance;
  return instance;
}

std::string saved(const Game& game) {
  return record_bytes([&](orvan::io::OStream& out) { write_game(out, game); });
}

bool load(const std::string& bytes, Game& game) {
  return read_record_bytes(bytes, [&](orvan::io::IStream& in) { read_game(in, game); });
}

void write_seeds(const char* folder) {
  auto put = [&](const char* name, const std::string& bytes) {
    // A seed that does not load would only test the reader's refusals.
    Game check;
    if (!load(bytes, check)) std::abort();
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
  };
  Game fresh("adventure");
  put("new_game", saved(fresh));

  Game played("adventure");
  played.set_difficulty(Difficult::hardcore);
  played.enable_farm("location_2");
  played.enable_bug_item("bone", 3);
  played.queue_medal("first");
  played.add_experience(40);
  played.set_location("location_1");
  played.enter_current_farm();
  played.current_farm()->update(3.0f);
  played.farm("location_2");
  played.finish_day();
  played.hint_queue().enqueue("farm_location_1", "water");
  played.set_helper(std::make_shared<Helper>());
  Game::set_town_maker([](Game& game, const std::string& location) {
    auto town = std::make_shared<SimpleTown>(&game, location);
    return TownEntry{town, town};
  });
  played.town("location_1");
  Game::set_town_maker(nullptr);
  put("played_game", saved(played));
}

// The game's crash handler may catch the abort before the fuzzer writes its
// artifact, so a failing input is kept here first.
[[noreturn]] void fail(const std::string& input) {
  std::ofstream("saved_game_roundtrip_failure", std::ios::binary) << input;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  world();
  static const bool seeded = [] {
    if (const char* folder = std::getenv("VELMORA_SAVED_GAME_SEEDS")) write_seeds(folder);
    return true;
  }();
  (void)seeded;

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string again;
  {
    Game game;
    if (!load(bytes, game)) return 0;
    again = saved(game);
  }
  if (again.empty()) fail(bytes);
  Game copy;
  if (!load(again, copy)) fail(bytes);
  if (saved(copy) != again) fail(bytes);
  return 0;
}
