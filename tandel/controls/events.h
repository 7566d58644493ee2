#pragma once
// The event objects that controls receive, one per user action. Controls tell
// them apart by dynamic type; there is no kind number. Cursor and keyboard
// events read the translator's live input state.

#include <cstdint>

#include "libs/core/point2.h"
#include "tandel/controls/input.h"

namespace orvan::tandel {

class Control;

// One-byte answers of a control: does it want the event, did it take it.
class EventInterest {
 public:
  EventInterest() = default;
  EventInterest(bool value) : value_(value) {}  // NOLINT: converts like a bool
  EventInterest& operator=(bool value) {
    value_ = value;
    return *this;
  }
  operator bool() const { return value_; }

 private:
  bool value_ = false;
};

class EventTaken {
 public:
  EventTaken() = default;
  EventTaken(bool value) : value_(value) {}  // NOLINT: converts like a bool
  EventTaken& operator=(bool value) {
    value_ = value;
    return *this;
  }
  operator bool() const { return value_; }

 private:
  bool value_ = false;
};

static_assert(sizeof(EventInterest) == 1 && sizeof(EventTaken) == 1);

namespace events {

// The abstract vocabulary.
class Event {
 public:
  Event() = default;
  Event(const Event& other) = default;
  Event& operator=(const Event&) = delete;
  virtual ~Event() = default;

  // The control that took the event first during its dispatch, or null.
  Control* taken_by() const { return taken_by_; }
  void set_taken_by(Control* control) { taken_by_ = control; }

 private:
  Control* taken_by_ = nullptr;
};

class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

class ActivatedEvent : public Event {
 public:
  explicit ActivatedEvent(int id) : id_(id) {}
  int id() const { return id_; }

 private:
  int id_;
};

class CursorActivatedEvent : public ActivatedEvent {
 public:
  using ActivatedEvent::ActivatedEvent;
};
class KeyboardActivatedEvent : public ActivatedEvent {
 public:
  using ActivatedEvent::ActivatedEvent;
};

}  // namespace events

// What the concrete events share: the translator's input state.
class BasicEvent {
 public:
  explicit BasicEvent(const Input& input) : input_(&input) {}
  const Input& input() const { return *input_; }

 private:
  const Input* input_;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
  math::Point2<int> position() const { return input().position(); }
  bool is_down(int key) const { return input().is_key_down(key); }
};

class PositionEvent : public CursorEvent {
 public:
  PositionEvent(const Input& input, math::Point2<int> delta) : CursorEvent(input), delta_(delta) {}
  // The new position minus the previous one.
  math::Point2<int> delta() const { return delta_; }

 private:
  math::Point2<int> delta_;
};

// Left button down / up / double click (after its press).
class SelectPressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
// A release whose press began before the screens last changed, or was
// swallowed by a fade, is cancelled: it ends what its press held (a button
// pressed down) but acts on nothing.
class SelectReleaseEvent : public CursorEvent {
 public:
  explicit SelectReleaseEvent(const Input& input, bool cancelled = false)
      : CursorEvent(input), cancelled_(cancelled) {}
  bool cancelled() const { return cancelled_; }

 private:
  bool cancelled_;
};
class OpenEvent_ : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
// Right button.
class ContextPressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class ContextOpenEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
// Middle button.
class MiddlePressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};

class WheelEvent : public CursorEvent {
 public:
  WheelEvent(const Input& input, int delta) : CursorEvent(input), delta_(delta) {}
  // 120 per notch, positive away from the user.
  int delta() const { return delta_; }

 private:
  int delta_;
};

// Modifier groups for KeyboardEvent::modifiers_down.
struct ModifierSet {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool windows = false;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
  bool is_down(int key) const { return input().is_key_down(key); }
  // Shift, Control, Alt or either Windows key.
  bool any_modifier_down() const;
  // True when a key of some group set in `set` is held.
  bool modifiers_down(const ModifierSet& set) const;
};

class KeyEvent : public KeyboardEvent {
 public:
  KeyEvent(const Input& input, int key, bool repeat)
      : KeyboardEvent(input), key_(key), repeat_(repeat) {}
  int key() const { return key_; }
  bool is_repeat() const { return repeat_; }

 private:
  int key_;
  bool repeat_;
};

class KeyPressEvent : public KeyEvent {
 public:
  using KeyEvent::KeyEvent;
};
class KeyReleaseEvent : public KeyEvent {
 public:
  KeyReleaseEvent(const Input& input, int key) : KeyEvent(input, key, false) {}
};

// A typed character, given as the UTF-16 code unit of the message.
class CharEvent : public KeyboardEvent {
 public:
  CharEvent(const Input& input, uint32_t code_unit, bool repeat)
      : KeyboardEvent(input),
        unit_(code_unit <= 0xFFFF ? static_cast<wchar_t>(code_unit) : L'?'),
        repeat_(repeat) {}
  // The character in the one-byte code page: "?" above U+00FF.
  uint8_t character() const { return unit_ <= 0xFF ? static_cast<uint8_t>(unit_) : '?'; }
  // The whole code unit, for receivers that take wide text.
  wchar_t wide_character() const { return unit_; }
  bool is_repeat() const { return repeat_; }

 private:
  wchar_t unit_;
  bool repeat_;
};

}  // namespace orvan::tandel
