#include "animation/controllers/controlled_obj.h"

#include <cstdint>

#include "libs/io/boost_registry.h"
#include "libs/io/clone.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::g {

void ControlledObjMixin::remove_controller(Controller* controller) {
  for (auto it = controllers.begin(); it != controllers.end(); ++it) {
    if (it->get() == controller) {
      controllers.erase(it);
      return;
    }
  }
}

ControlledObj::ControlledObj(const ControlledObj& other) : io::Object(other), ControlledObjMixin() {
  for (const ControllerHandle& entry : other.controllers) {
    if (!entry) continue;
    add_controller(copy_member(entry));
  }
}

ControlledObj& ControlledObj::operator=(const ControlledObj& other) {
  if (this != &other) controllers = other.controllers;
  return *this;
}

ControlledObj::ControlledObj(ControlledObj&& other) noexcept
    : io::Object(other), ControlledObjMixin() {
  *this = std::move(other);
}

ControlledObj& ControlledObj::operator=(ControlledObj&& other) noexcept {
  if (this == &other) return *this;
  controllers = std::move(other.controllers);
  other.controllers.clear();
  const io::Object* old_self = &other;
  for (const ControllerHandle& entry : controllers) {
    if (entry && entry->target == old_self) entry->target = this;
  }
  return *this;
}

ControllerList::iterator ControlledObj::add_controller(ControllerHandle controller) {
  if (controller) controller->target = this;
  controllers.push_front(std::move(controller));
  return controllers.begin();
}

void ControlledObj::update(float time) {
  for (auto it = controllers.begin(); it != controllers.end();) {
    Controller* controller = it->get();
    if (!controller) {
      ++it;
      continue;
    }
    if (controller->remove_flag) {
      it = controllers.erase(it);
      continue;
    }
    controller->target = this;
    controller->update(time);
    ++it;
  }
}

void ControlledObj::write(io::OStream& out) const {
  io::write_int32(out, static_cast<std::int32_t>(controllers.size()));
  for (const ControllerHandle& entry : controllers) {
    const Controller* controller = entry.get();
    out.write_object(controller, factory_name_of(controller));
    if (out.fail()) break;
  }
}

void ControlledObj::read(io::IStream& in) {
  std::int32_t count = 0;
  if (!io::stream_ok(io::read_int32(in, count)) || count <= 0) return;
  for (std::int32_t i = 0; i < count; ++i) {
    io::Object* object = in.read_object();
    const bool failed = in.fail();
    auto& table = io::stream::boost_registry(in);
    auto* controller = dynamic_cast<Controller*>(object);
    ControllerHandle entry;
    if (object && in.last_object_new() && !table.block_of(object)) {
      if (!controller || failed) {
        // Not a controller, or cut short: no one will own it.
        io::refs_detail::drop_fresh(in, object);
        if (failed) break;
      } else {
        entry.reset(controller);
        // Noted with the stream, so that a later reference to the same
        // controller shares this count block instead of making a second.
        table.note_block(RefsIoFactory<Controller>::counters_of(entry.block()), entry.block(),
                         object);
      }
    } else if (failed) {
      break;
    } else if (controller) {
      // Met before: shared when someone owns it; one still being read (a
      // reference to itself from inside) is left out.
      if (PtrRefs* block = table.block_of(object)) entry.assign(controller, block);
    }
    // The record names a target of its own for each controller; the
    // object they are read into is the one they drive.
    if (entry) entry->target = this;
    controllers.push_back(std::move(entry));
  }
}

}  // namespace orvan::g
