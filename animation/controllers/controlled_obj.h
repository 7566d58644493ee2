#pragma once
#include <list>

#include "animation/controllers/controller.h"
#include "libs/core/ref_handle.h"
#include "libs/io/object.h"

namespace orvan::g {

using ControllerHandle = RefHandle<Controller>;
using ControllerList = std::list<ControllerHandle>;

// The list of controllers of an object, in update order; an entry may hold
// null.
class ControlledObjMixin {
 public:
  ControlledObjMixin() = default;
  ControlledObjMixin(const ControlledObjMixin&) = default;
  ControlledObjMixin& operator=(const ControlledObjMixin&) = default;
  ControlledObjMixin(ControlledObjMixin&&) noexcept = default;
  ControlledObjMixin& operator=(ControlledObjMixin&&) noexcept = default;
  virtual ~ControlledObjMixin() = default;

  // Erases the first entry that holds the controller; nothing when none does.
  virtual void remove_controller(Controller* controller);

  ControllerList controllers;
};

// An object whose controllers run when its time is set.
class ControlledObj : public io::Object, public ControlledObjMixin {
 public:
  static constexpr const char* factory_name = "class orvan::g::ControlledObj";

  ControlledObj() = default;
  // Clones each controller through the copy context and adds the clone, so
  // the copy holds the clones in the reverse order of the source.
  ControlledObj(const ControlledObj& other);
  // Shares the other object's controllers (nothing is cloned).
  ControlledObj& operator=(const ControlledObj& other);
  // Takes the other object's controllers; those that drove it drive this one.
  ControlledObj(ControlledObj&& other) noexcept;
  ControlledObj& operator=(ControlledObj&& other) noexcept;

  // Makes this object the controller's target and puts it first.
  virtual ControllerList::iterator add_controller(ControllerHandle controller);
  // Runs the controllers from the front; a controller whose removal flag is
  // set is erased without running.
  virtual void update(float time);

  void write(io::OStream& out) const override;
  // Appends the stored controllers behind the existing ones and makes this
  // object their target; stops at the first failed read.
  void read(io::IStream& in) override;
};

}  // namespace orvan::g
