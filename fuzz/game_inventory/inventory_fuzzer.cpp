// Reads the input as an object stream holding a game's inventory followed by
// its skill table and skill events, then uses what was read: counts, sweeps,
// regrouping, the day's end, offers and events, and a second write and read
// that must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/input_buf.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/item_resources.h"
#include "game/objects/skill_events.h"
#include "game/objects/skills.h"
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
using orvan::velmora::SkillEvents;
using orvan::velmora::Skills;

// What one stream holds.
struct Owned {
  // The events are built on the skills beside them, so skills has to stay declared before events:
  // members are constructed in order of declaration and destroyed in reverse.
  explicit Owned(Game& game) : inventory(&game), events(skills) {}
  InventoryManager inventory;
  Skills skills;
  SkillEvents events;
};

// Reads the three parts in the order written() stores them and stops after the first that fails,
// leaving the later parts as constructed. The caller reads the header first.
void read_all(IStream& in, Owned& owned) {
  read_inventory(in, owned.inventory);
  if (in.fail()) return;
  owned.skills.read(in);
  if (in.fail()) return;
  owned.events.read(in);
}

using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

// Writes the header as well, so a reader must call read_header() before read_all(). Exceptions are
// off, and a failed write traps instead.
std::string written(const Owned& owned) {
  std::stringbuf buffer;
  OStream out(&buffer);
  out.exceptions(0);
  out.write_header();
  write_inventory(out, owned.inventory);
  owned.skills.write(out);
  owned.events.write(out);
  if (out.fail()) __builtin_trap();
  return buffer.str();
}

// Runs on sound and on partly read data alike, so its checks must hold for whatever state a broken
// stream leaves behind.
void use(Owned& owned) {
  std::map<std::string, orvan::velmora::SkillOffer> offers;
  owned.skills.collect_offers(offers);
  for (const auto& [name, offer] : offers) {
    if (offer.current_fraction != offer.current_fraction) __builtin_trap();  // NaN
    owned.skills.raise_skill(offer);
  }
  for (const auto& [key, factor] : owned.skills.factors()) {
    const float progress = owned.skills.progress(key);
    // The condition is negated as a whole so that NaN traps too: every comparison with NaN is
    // false, and progress < 0 || progress > 1 would let it through.
    if (!(progress >= 0 && progress <= 1)) __builtin_trap();
    owned.events.count_event(key, key);
  }
  std::map<std::string, float> pending;
  owned.events.take_pending(pending);
  InventoryManager& inventory = owned.inventory;
  for (const auto& [name, group] : inventory.groups()) {
    for (const auto& [item_name, list] : group.items()) {
      for (const auto& item : list) {
        if (inventory.count_of(*item) < 0) __builtin_trap();
        if (item->unique_key()) inventory.contains_key(*item);
        // An item filed under its own group and name must be found again. The stream may file an
        // item under other keys, and for those a failed search is no error.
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
}

// A skills document of two skills, so that read levels meet definitions.
const orvan::tandel::xml::Document& skills_document() {
  // Buying goods gets 0.1 at each of two levels against a limit of 0.15, which lies between one
  // level's value and the sum of both; luck has a limit of 0. These give the limits something to
  // act on.
  static const orvan::tandel::xml::Document document = [] {
    orvan::tandel::xml::Document d;
    d.set_attribute("character/skills/trade/l1/buy_goods", "k", L"0.1");
    d.set_attribute("character/skills/trade/l2/buy_goods", "k", L"0.1");
    d.set_attribute("character/skills/trade/l2/sell_goods", "k", L"0.05");
    d.set_attribute("character/skills/charm/l1/luck", "k", L"0.3");
    d.set_attribute("character/skill_limits", "buy_goods", L"0.15");
    d.set_attribute("character/skill_limits", "luck", L"0");
    return d;
  }();
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::QuietSink sink;
  // The initialiser runs once, on the first input. The sink and the document it hands out are both
  // static, because they are used by address or reference long after it returns.
  static bool installed = [] {
    orvan::set_log_sink(&sink);
    orvan::velmora::ItemResources resources;
    resources.skills_document = []() -> const orvan::tandel::xml::Document& {
      return skills_document();
    };
    orvan::velmora::set_item_resources(std::move(resources));
    return true;
  }();
  (void)installed;

  for (Stream::State mask : {Stream::State{0}, Stream::default_exceptions}) {
    // Declared before owned, so the game outlives the inventory that was given its address.
    Game game;
    InputBuf buffer(data, size);
    IStream in(&buffer);
    in.exceptions(mask);
    Owned owned(game);
    bool sound = false;
    try {
      in.read_header();
      read_all(in, owned);
      // A stream with lossbit set does not count as sound even when fail() is false, so its
      // contents are used but not compared.
      sound = !in.fail() && !(in.rdstate() & Stream::lossbit);
    } catch (const orvan::Exception&) {
    }
    if (!sound) {
      use(owned);
      continue;
    }
    // The comparison is between two writes, not with the input, so an input may store the same
    // state in another form.
    const std::string first = written(owned);
    std::stringbuf again(first);
    IStream reread(&again);
    reread.exceptions(0);
    reread.read_header();
    Owned copy(game);
    read_all(reread, copy);
    if (reread.fail() || written(copy) != first) __builtin_trap();
    // Comes after the comparison because use() changes the contents.
    use(owned);
  }
  return 0;
}
