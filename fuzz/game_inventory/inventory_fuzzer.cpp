// Reads the input as an object stream holding a game's inventory, then uses
// what was read: counts, sweeps, regrouping and the day's end, and a second
// write and read that must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/input_buf.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/water.h"
#include "game/world/game.h"
#include "libs/core/exception.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::io::IStream;
using orvan::io::OStream;
using orvan::io::Stream;
using orvan::velmora::Game;
using orvan::velmora::InventoryManager;

using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

std::string written(const InventoryManager& inventory) {
  std::stringbuf buffer;
  OStream out(&buffer);
  out.exceptions(0);
  out.write_header();
  write_inventory(out, inventory);
  if (out.fail()) __builtin_trap();
  return buffer.str();
}

void use(Game& game, InventoryManager& inventory) {
  for (const auto& [name, group] : inventory.groups()) {
    for (const auto& [item_name, list] : group.items()) {
      for (const auto& item : list) {
        if (inventory.count_of(*item) < 0) __builtin_trap();
        if (item->unique_key()) inventory.contains_key(*item);
        if (inventory.find_group(item->group()) && !inventory.find_same(*item) &&
            item->group() == name && item->name() == item_name)
          __builtin_trap();
      }
    }
  }
  inventory.day_end();
  for (const auto& [name, group] : inventory.groups()) {
    if (auto* found = inventory.find_group(name)) found->regroup();
  }
  inventory.take(orvan::velmora::Water(), 2);
  inventory.sweep();
  (void)game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietSink sink;
  static bool installed = (orvan::set_log_sink(&sink), true);
  (void)installed;

  for (Stream::State mask : {Stream::State{0}, Stream::default_exceptions}) {
    Game game;
    InputBuf buffer(data, size);
    IStream in(&buffer);
    in.exceptions(mask);
    InventoryManager inventory(&game);
    bool sound = false;
    try {
      in.read_header();
      read_inventory(in, inventory);
      sound = !in.fail() && !(in.rdstate() & Stream::lossbit);
    } catch (const orvan::Exception&) {
    }
    if (!sound) {
      use(game, inventory);
      continue;
    }
    const std::string first = written(inventory);
    std::stringbuf again(first);
    IStream reread(&again);
    reread.exceptions(0);
    reread.read_header();
    InventoryManager copy(&game);
    read_inventory(reread, copy);
    if (reread.fail() || written(copy) != first) __builtin_trap();
    use(game, inventory);
  }
  return 0;
}
