// Reads the input as one of the game's small records (chosen by its first
// byte), then uses what was read the way the game does.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "game/world/aura.h"
#include "game/world/balance_tables.h"
#include "game/world/damage_notice.h"
#include "game/world/hint_queue.h"
#include "game/world/location_visit.h"
#include "game/world/marks_obstacle_object.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/ridge.h"
#include "game/world/record_file.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "game/world/way_map.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::velmora::HintQueue;
using orvan::velmora::record_bytes;
using orvan::velmora::read_record_bytes;
using orvan::velmora::SavedSlots;
using orvan::velmora::User;
using orvan::velmora::UserRegistry;
using orvan::velmora::WayMap;

// The entry point drops the first byte and gives the rest to the read of the type that byte picks.
// Nothing looks at what read_record_bytes returns, so the calls after a read run on whatever state
// it left behind, refused input included. No result is compared with an expected one: a run shows
// trouble only by crashing or hanging. This helper does the using part for a way map, searching it
// both bare and with obstacles on it, then taking those off again before writing it.
void use_grid(WayMap& grid) {
  WayMap::Path path;
  // A grid with no columns or no rows gives a target coordinate of -1, so the search is also asked
  // about a cell outside the grid.
  WayMap::find_path(path, grid, {0, 0}, {grid.columns() - 1, grid.rows() - 1});
  const int id = grid.add_object(orvan::math::Point2<int>(40, 40), 30);
  grid.mark_rect(orvan::math::Point2<int>(10, 10), orvan::math::Dimensions2<int>(60, 30));
  // This search runs while the object and the rectangle are still on the grid, so it has to come
  // before the unmarking. Halves round down: 5 columns give 2.
  WayMap::find_path(path, grid, {1, 1}, {grid.columns() / 2, grid.rows() / 2});
  grid.unmark_rect(orvan::math::Point2<int>(10, 10), orvan::math::Dimensions2<int>(60, 30));
  grid.remove_object(id);
  // Id 0 is passed whatever add_object returned, so removal is also tried with an id that was not
  // taken from this call.
  grid.remove_object(0);
  WayMap::Cell cell;
  grid.find_free_cell_near({2, 2}, 3, cell);
  grid.is_area_free(2, 2, 60);
  // The bytes are dropped; the call is there to run write over the cells that read and the changes
  // above left.
  record_bytes([&](orvan::io::OStream& out) { grid.write(out); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();
  if (size == 0) return 0;
  // The check above keeps size - 1 from wrapping round. A single byte is enough to pick a case and
  // gives it an empty record.
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A first byte of 27 picks case 1. A new case needs a larger modulus, which gives old inputs
  // another meaning: 13 picks case 0 now, but would pick case 13 under a modulus of 14.
  switch (data[0] % 13) {
    case 0: {
      User user("fuzz", "0");
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { user.read(in); });
      record_bytes([&](orvan::io::OStream& out) { user.write(out); });
      break;
    }
    case 1: {
      UserRegistry registry;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { registry.read(in); });
      // Added after the read, so the new name meets the entries the input brought.
      registry.add("new");
      for (const auto& entry : registry.entries()) registry.find(entry.name);
      break;
    }
    case 2: {
      HintQueue queue;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { queue.read(in); });
      User user("fuzz", "0");
      // Plain auto makes this a copy, so the loop does not depend on what show_pending does to the
      // queue's own container.
      const auto keys = queue.queues();
      for (const auto& [key, hints] : keys) {
        queue.show_pending(user, key, [](const std::string&, const orvan::math::Point2<int>*) {
          return std::make_shared<int>(0);
        });
      }
      record_bytes([&](orvan::io::OStream& out) { queue.write(out); });
      break;
    }
    case 3: {
      WayMap grid;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { grid.read(in); });
      use_grid(grid);
      break;
    }
    case 4: {
      SavedSlots slots;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { slots.read(in); });
      slots.has_saved_slot();
      record_bytes([&](orvan::io::OStream& out) { slots.write(out); });
      break;
    }
    case 5: {
      orvan::velmora::Obstacle obstacle;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { obstacle.read(in); });
      obstacle.draw_priority();
      break;
    }
    case 6: {
      orvan::velmora::Aura aura;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { aura.read(in); });
      // The same bytes serve again as text. The cap also keeps the end iterator inside the string:
      // 200 bytes give a name of 64, 10 bytes give all 10.
      std::string name(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
      aura.parse(name);
      break;
    }
    case 7: {
      orvan::velmora::LocationVisit visit;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { visit.read(in); });
      break;
    }
    case 8: {
      orvan::velmora::AutoBouquetLevel levels(nullptr, "fuzz");
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { levels.read(in); });
      levels.add_flowers(3);
      levels.progress();
      levels.remaining();
      break;
    }
    case 9:
    case 10: {
      WayMap grid;
      grid.resize(800, 600, 25, 15);
      orvan::velmora::StorageField field;
      field.item_count = [] { return 7; };
      std::unique_ptr<orvan::velmora::LevelStorage> storage;
      // Both cases share this body, and the switch's modulus is repeated to tell them apart: 9
      // makes a ProductStorage, 10 a WaterStorage. Change the two together.
      if (data[0] % 13 == 9) {
        storage = std::make_unique<orvan::velmora::ProductStorage>(field);
      } else {
        storage = std::make_unique<orvan::velmora::WaterStorage>(field);
      }
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { storage->read(in); });
      storage->update_fill();
      storage->capacity();
      break;
    }
    case 11: {
      orvan::velmora::Ridge ridge;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { ridge.read(in); });
      WayMap grid;
      grid.resize(800, 600, 25, 15);
      // The object is given the grid's address, so the grid is declared first and is destroyed
      // after it. Both reads in this case start from the same first byte of the record.
      orvan::velmora::MarksObstacleObject marks({&grid, nullptr, nullptr}, "marks_obstacle");
      read_record_bytes(bytes, [&](orvan::io::IStream& in) { marks.read(in); });
      marks.update_from_marks(0.033f);
      break;
    }
    case 12: {
      std::vector<orvan::velmora::DamageNotice> notices;
      read_record_bytes(bytes, [&](orvan::io::IStream& in) {
        orvan::velmora::read_damage_notices(in, notices);
      });
      for (const auto& notice : notices) orvan::velmora::damaged_game_notice(notice.file);
      record_bytes([&](orvan::io::OStream& out) {
        orvan::velmora::write_damage_notices(out, notices);
      });
      break;
    }
  }
  return 0;
}
