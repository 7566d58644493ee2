/*
 * Turns cursor events into a hovered and a selected flag and calls a state operation at each
 * change, which plays a sound named from a template. Moves drive the hovered flag; a press
 * selects, and a release over the button runs the action. Moves, presses and releases share
 * hit_test, which checks the control's bounds and then the alpha of an optional mask. Flags,
 * callbacks, mask and template live in one record owned by the button.
 */
#include "tandel/widgets/basic_button.h"

#include <cstdint>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

struct BasicButton::Record_ {
  std::function<void()> action;
  std::function<void(bool)> hover_callback;
  bool selected = false;
  bool hovered = false;
  std::shared_ptr<Quib::MemoryImage> input_mask;
  std::string sound_template;
  bool own_cursor = false;
};

// Methods use record_ without a null check, so each constructor has to create it.
BasicButton::BasicButton() : record_(std::make_unique<Record_>()) {}

BasicButton::BasicButton(Control& parent, const std::string& path)
    : Control(parent, path), record_(std::make_unique<Record_>()) {
  if (Skin* skin = Skin::instance()) {
    if (Quib::MemoryImage* mask = skin->find_image(path + "/input_mask")) {
      // The skin hands out a bare pointer; drawing it into a new image gives the record a mask it
      // owns itself.
      auto copy = std::make_shared<Quib::MemoryImage>();
      copy->Create(mask->GetWidth(), mask->GetHeight());
      Quib::Graphics g(copy.get());
      g.DrawImage(mask, 0, 0);
      record_->input_mask = std::move(copy);
    }
    // Without this value the template stays empty, which play_state_sound treats as silence.
    if (skin->value_exist(path + "/sound", "path"))
      record_->sound_template = skin->file_path(path + "/sound");
  }
  set_hand_cursor(true);
}

BasicButton::~BasicButton() = default;

std::shared_ptr<Tooltip> BasicButton::tooltip() const {
  return record_->hovered ? Control::tooltip() : nullptr;
}

// Tests for the base type, so a cursor event that on_event has no branch for, such as a context
// press, is accepted here and answered with false there.
EventInterest BasicButton::accepts_event(const events::Event& event) {
  return dynamic_cast<const events::CursorEvent*>(&event) != nullptr;
}

int BasicButton::pointer_shape(math::Point2<int> point) const {
  // A masked button is a hand only over its mask's opaque pixels.
  if (record_->own_cursor) return hit_test(point) ? pointer_shape_hand : pointer_shape_none;
  return Control::pointer_shape(point);
}

EventTaken BasicButton::on_event(const events::Event& event) {
  Record_& r = *record_;
  const bool taken_before = event.taken_by() != nullptr;
  if (auto* move = dynamic_cast<const PositionEvent*>(&event)) {
    const math::Point2<int> p = move->position();
    bool taken = false;
    // A move that another control has taken counts as outside, so a hovered button is left even
    // with the cursor still over it. Repeated moves inside are taken but announce nothing.
    if (!taken_before && hit_test(p)) {
      if (!r.hovered) {
        r.hovered = true;
        on_activated();
      }
      taken = true;
    } else if (r.hovered) {
      r.hovered = false;
      on_deactivated();
    }
    return taken;
  }
  if (auto* press = dynamic_cast<const SelectPressEvent*>(&event)) {
    if (taken_before || !hit_test(press->position())) return false;
    // A second press without a release (a lost release) takes the button back.
    if (r.selected) {
      r.selected = false;
      on_deselected();
    } else {
      r.selected = true;
      on_selected();
    }
    return true;
  }
  if (auto* release = dynamic_cast<const SelectReleaseEvent*>(&event)) {
    // Whether another control took the release is not asked: a pressed button needs its release in
    // any case, or it would stay selected.
    if (!r.selected) return false;
    on_deselected();
    // The action follows the deselected sound. A cancelled release, or one away from the button,
    // deselects without running it.
    if (!release->cancelled() && hit_test(release->position()) && r.action) r.action();
    r.selected = false;
    return true;
  }
  return false;
}

void BasicButton::on_selected() { play_state_sound("selected"); }
void BasicButton::on_deselected() { play_state_sound("deselected"); }

void BasicButton::on_activated() {
  play_state_sound("activated");
  if (record_->hover_callback) record_->hover_callback(true);
}

void BasicButton::on_deactivated() {
  play_state_sound("deactivated");
  if (record_->hover_callback) record_->hover_callback(false);
}

void BasicButton::set_action(std::function<void()> action) { record_->action = std::move(action); }

void BasicButton::set_hover_callback(std::function<void(bool)> callback) {
  record_->hover_callback = std::move(callback);
}

void BasicButton::set_input_mask(std::shared_ptr<Quib::MemoryImage> mask) {
  record_->input_mask = std::move(mask);
  if (record_->input_mask == nullptr)
    set_hand_cursor(true);
  else
    use_own_cursor();
}

void BasicButton::use_own_cursor() {
  clear_hand_cursor();
  record_->own_cursor = true;
}

void BasicButton::set_sound(const std::string& sound_template) {
  record_->sound_template = sound_template;
}

bool BasicButton::is_selected() const { return record_->selected; }
bool BasicButton::is_hovered() const { return record_->hovered; }

// The order of the tests is the priority: disabled hides selected, and selected hides hovered,
// while the flags underneath stay as they are.
int BasicButton::state() const {
  if (!is_enabled()) return 3;
  if (record_->selected) return 2;
  return record_->hovered ? 1 : 0;
}

void BasicButton::set_selected(bool selected) {
  if (selected == record_->selected) return;
  // The flag changes before the operation is called, so an override that asks state() already sees
  // the new value.
  record_->selected = selected;
  if (!selected) {
    on_deselected();
    return;
  }
  on_selected();
  if (record_->action) record_->action();
}

bool BasicButton::hit_test(math::Point2<int> p) const {
  if (!contains(p)) return false;
  Quib::MemoryImage* mask = record_->input_mask.get();
  if (mask == nullptr) return true;
  const math::Point2<int> origin = absolute_position();
  const int x = p.x() - origin.x();
  const int y = p.y() - origin.y();
  // The mask is laid unscaled at the button's top left corner and may be smaller than the button.
  // What lies beyond it is a miss, and this test also keeps the index below within the pixels.
  if (x < 0 || y < 0 || x >= mask->GetWidth() || y >= mask->GetHeight()) return false;
  const uint32_t* bits = mask->GetBits();
  if (bits == nullptr) return false;
  // Alpha is the top byte, and any value above zero is a hit: 0x01000000 gives 1 and hits,
  // 0x00FFFFFF gives 0 and misses.
  return (bits[static_cast<size_t>(y) * mask->GetWidth() + x] >> 24) != 0;
}

void BasicButton::play_state_sound(const std::string& state_word) {
  if (record_->sound_template.empty()) return;
  std::string name = record_->sound_template;
  static const std::string marker = "%state%";
  // The search resumes behind the inserted word, so that word is never scanned itself. With
  // "%state%_%state%" and "activated", the first marker is replaced at 0, the search goes on from
  // 9 and finds the second at 10.
  for (auto at = name.find(marker); at != std::string::npos;
       at = name.find(marker, at + state_word.size()))
    name.replace(at, marker.size(), state_word);
  play_named_sound(name, false);
}

}  // namespace orvan::tandel
