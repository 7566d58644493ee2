/*
 * Runs, draws and stores lists of shared controllers. The finished flag ties the steps together:
 * once set, it ends updates and drawing, and the next update pass removes the entry. The stream
 * functions put a version number before the data, and reading replaces what the list held.
 */
#include "game/objects/controller.h"

#include <cstdint>
#include <vector>

#include "libs/io/container_io.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t controller_version = 0;
constexpr std::int32_t controller_list_version = 0;

}  // namespace

void Controller::write(io::OStream& out) const {
  io::write_int32(out, controller_version);
  io::write_bool(out, finished_);
}

void Controller::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  io::read_bool(in, finished_);
}

void update_controllers(ControllerList& controllers, float dt) {
  // A controller's update may run callbacks that change the list: walk a
  // copy, and keep every controller alive while it runs.
  const std::vector<ControllerPtr> pass(controllers.begin(), controllers.end());
  for (const ControllerPtr& controller : pass) {
    if (!controller || controller->is_finished()) {
      // Searches the live list because earlier updates may have changed it, and the entry may
      // already be gone. One match is erased per visit, so a finished controller listed twice
      // loses both entries over two visits.
      for (auto it = controllers.begin(); it != controllers.end(); ++it) {
        if (*it == controller) {
          controllers.erase(it);
          break;
        }
      }
      continue;
    }
    controller->update(dt);
  }
}

void draw_controllers(ControllerList& controllers, Quib::Graphics& graphics) {
  for (const ControllerPtr& controller : controllers)
    if (controller && !controller->is_finished()) controller->draw(graphics);
}

void write_controller_list(io::OStream& out, const ControllerList& controllers) {
  io::write_int32(out, controller_list_version);
  io::write_container(out, controllers);
}

void read_controller_list(io::IStream& in, ControllerList& controllers) {
  controllers.clear();
  std::int32_t version = 0;
  // A failed version read leaves the list empty instead of reading on.
  if (io::read_int32(in, version).fail()) return;
  io::read_sequence(in, controllers);
  // Null entries left by the reading are removed, so callers get a list of real controllers.
  controllers.remove(nullptr);
}

}  // namespace orvan::velmora
