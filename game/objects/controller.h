#pragma once
// Small time-driven animations (an item flying to the ground, a popup
// growing out of a click) kept by their owners in lists of shared pointers,
// updated once per tick and drawn once per redraw. The farm's list is saved
// with the farm, so controllers travel through object streams.
#include <list>
#include <memory>

#include "libs/io/object.h"

namespace Quib {
class Graphics;
}

namespace orvan::velmora {

class Controller : public io::Object {
 public:
  Controller() = default;

  // Version 0 and the finished flag.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  virtual void update(float dt) = 0;
  virtual void draw(Quib::Graphics& graphics) { (void)graphics; }

  void finish() { finished_ = true; }
  bool is_finished() const { return finished_; }

 private:
  bool finished_ = false;
};

using ControllerPtr = std::shared_ptr<Controller>;
using ControllerList = std::list<ControllerPtr>;

// Drops the controllers that finished before this call (and empty entries)
// and updates the others, in list order. Controllers added to the list by
// an update wait for the next call.
void update_controllers(ControllerList& controllers, float dt);
// Draws the controllers that have not finished.
void draw_controllers(ControllerList& controllers, Quib::Graphics& graphics);

// Version 0, then the list with each controller as a shared reference: one
// controller met twice in a stream (or shared with what else the stream
// holds) reads back as one object. Controllers of unknown kinds are left out.
void write_controller_list(io::OStream& out, const ControllerList& controllers);
void read_controller_list(io::IStream& in, ControllerList& controllers);

}  // namespace orvan::velmora
