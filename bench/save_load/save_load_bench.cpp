// Saving and loading a late game: five visited fields with their ridges,
// obstacles and storages, 300 products and waters in the fields'
// inventories, 60 days, a long list of marks and hints. Reports the
// record's size beside the time.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_record.h"
#include "game/world/record_file.h"
#include "libs/config/xml_document.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using namespace orvan::velmora;

// Times writing one large game to a record and reading it back. A fixture built on first use plays
// the game up once and keeps both the live game and its record bytes. The save benchmark writes
// that game again on every pass, while the load benchmark reads the stored bytes into a new Game.
// The fixture also sets process-wide hooks that point into itself and clears them when it dies.
class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

struct LateGame {
  LateGame() {
    orvan::set_log_sink(&sink);
    document.load(SAVED_GAME_DATA "/world/testdata/location_1.xml");
    // The lookup ignores the name it is given, so all five locations share the one layout loaded
    // above.
    Farm::set_location_documents(
        [this](const std::string&) -> const orvan::tandel::xml::Document* { return &document; });
    Game::set_farm_maker(nullptr);
    game = std::make_unique<Game>("adventure");
    game->set_difficulty(Difficult::hardcore);
    const char* products[] = {"apple", "pear", "plum", "rose", "tulip", "lily"};
    for (int location = 1; location <= 5; ++location) {
      game->enable_farm("location_" + std::to_string(location));
      game->set_location("location_" + std::to_string(location));
      game->enter_current_farm();
      // Each location gets 60 products, ten of each of the six names, and 60 waters; five
      // locations make 300 of each.
      for (int i = 0; i < 60; ++i) {
        auto product = std::make_shared<Product>();
        product->set_name(products[i % 6]);
        game->add_item(product);
        game->add_item(std::make_shared<Water>());
      }
      game->current_farm()->update(2.0f);
    }
    for (int day = 0; day < 60; ++day) game->finish_day();
    for (int i = 0; i < 150; ++i) game->set_mark("story_mark_" + std::to_string(i));
    for (int i = 0; i < 40; ++i) game->hint_queue().enqueue("farm_location_1", "hint_" + std::to_string(i));
    game->add_experience(900);
    // Taken last, so the bytes the load benchmark reads hold everything added above.
    bytes = record_bytes([&](orvan::io::OStream& out) { write_game(out, *game); });
  }
  // The body runs before the members are destroyed, so the hooks let go of the document and the
  // sink while both still exist.
  ~LateGame() {
    Game::set_farm_maker(nullptr);
    Farm::set_location_documents(nullptr);
    orvan::set_log_sink(nullptr);
  }

  QuietSink sink;
  test::ItemWorld items{SAVED_GAME_DATA "/objects/testdata"};
  orvan::tandel::xml::Document document;
  // Declared after the document and the items, so the game is destroyed before them.
  std::unique_ptr<Game> game;
  std::string bytes;
};

LateGame& late_game() {
  static LateGame instance;
  return instance;
}

void BM_SaveLateGame(benchmark::State& state) {
  // Fetched ahead of the loop, which keeps building the fixture out of the timing.
  LateGame& late = late_game();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = record_bytes([&](orvan::io::OStream& out) { write_game(out, *late.game); });
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SaveLateGame)->Unit(benchmark::kMillisecond);

void BM_LoadLateGame(benchmark::State& state) {
  LateGame& late = late_game();
  for (auto _ : state) {
    // Building and destroying the Game falls inside the timed pass, along with the reading.
    Game loaded;
    const bool read =
        read_record_bytes(late.bytes, [&](orvan::io::IStream& in) { read_game(in, loaded); });
    if (!read) state.SkipWithError("the late game did not load");
    benchmark::DoNotOptimize(loaded.day());
  }
  state.counters["bytes"] = static_cast<double>(late.bytes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(late.bytes.size()));
}
BENCHMARK(BM_LoadLateGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
