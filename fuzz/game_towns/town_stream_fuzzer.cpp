// Reads the input as a saved town, then uses what was read: checking the
// quests, the snapshot, an update, every trader's goods; a second write and
// read must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/input_buf.h"
#include "game/economy/quest_log.h"
#include "game/economy/town.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/item_creator.h"
#include "libs/core/exception.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::io::IStream;
using orvan::io::OStream;
using orvan::io::Stream;
using orvan::velmora::QuestElement;
using orvan::velmora::QuestLog;
using orvan::velmora::QuestManager;
using orvan::velmora::SimpleTown;

using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

// No header is written, matching the plain read() calls below. Exceptions are off, so a failed
// write shows in fail() and traps.
std::string written(const SimpleTown& town) {
  std::stringbuf buffer;
  OStream out(&buffer);
  out.exceptions(0);
  town.write(out);
  if (out.fail()) __builtin_trap();
  return buffer.str();
}

// Takes a town in any state, including one whose read broke off, so nothing here may rely on
// complete data.
void use(SimpleTown& town) {
  QuestManager& manager = town.quest_manager();
  manager.check_quests();
  // Asked once before the snapshot is taken and once right after, so the comparison runs against
  // both the earlier state and a fresh one.
  manager.state_changed();
  manager.remember_state();
  manager.state_changed();
  // Each holder reported as active is then looked up by name, both to collect its sub-quests and
  // to ask whether one is open.
  for (const std::string& holder : manager.active_holders()) {
    orvan::velmora::SubQuests offered;
    manager.sub_quests_of(holder, offered);
    manager.has_opened_sub_quest(holder);
  }
  QuestLog log;
  log.remove_done_quest(town.quests(), town.name());
  town.update(0.1f);
  orvan::velmora::ItemCreator creator;
  // The inventory belongs to no game and nothing is put into it, so the traders' sell lists are
  // collected from an empty one.
  orvan::velmora::InventoryManager inventory(nullptr);
  for (const auto& [name, trader] : town.traders()) {
    std::list<orvan::velmora::InventoryItemPtr> items;
    trader.make_buy_items(creator, items);
    orvan::velmora::Trader::SellItems sell;
    trader.collect_sell_items(inventory, sell);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();
  // Every other condition holds, so enabling goes both ways.
  static unsigned calls = 0;
  // The handler is set for the whole class and remains after this function returns. It can do so
  // because the counter is static and needs no capture.
  QuestManager::set_condition_handler(
      [](QuestManager&, const QuestElement&) { return (++calls & 1) != 0; });

  for (Stream::State mask : {Stream::State{0}, Stream::default_exceptions}) {
    InputBuf buffer(data, size);
    IStream in(&buffer);
    in.exceptions(mask);
    // The town is declared outside the try block, so what was read before an exception can still
    // be used.
    SimpleTown town(nullptr);
    bool sound = false;
    try {
      town.read(in);
      sound = !in.fail();
    } catch (const orvan::Exception&) {
    }
    if (!sound) {
      // An unsound town skips the byte comparison but not the use.
      use(town);
      continue;
    }
    // Written before use(), which updates the town. These bytes, not the input, are what the copy
    // has to reproduce, so an input need not be in the form the writer gives.
    const std::string first = written(town);
    std::stringbuf again(first);
    IStream reread(&again);
    reread.exceptions(0);
    SimpleTown copy(nullptr);
    copy.read(reread);
    if (reread.fail() || written(copy) != first) __builtin_trap();
    use(town);
  }
  return 0;
}
