/*
 * Answers from a keyboard event's key state which modifiers are held, counting the left and right
 * Windows keys alike.
 */
#include "tandel/controls/events.h"

#include "platform/virtual_keys.h"

namespace orvan::tandel {

namespace {
constexpr int shift_key = platform::vk::Shift;
constexpr int control_key = platform::vk::Control;
constexpr int alt_key = platform::vk::Menu;
constexpr int left_windows_key = platform::vk::LWin;
constexpr int right_windows_key = platform::vk::RWin;
}  // namespace

bool KeyboardEvent::any_modifier_down() const {
  return is_down(shift_key) || is_down(control_key) || is_down(alt_key) ||
         is_down(left_windows_key) || is_down(right_windows_key);
}

// One held key of the set is enough: shift and control wanted with only shift down gives true. An
// empty set gives false.
bool KeyboardEvent::modifiers_down(const ModifierSet& set) const {
  return (set.shift && is_down(shift_key)) || (set.control && is_down(control_key)) ||
         (set.alt && is_down(alt_key)) ||
         (set.windows && (is_down(left_windows_key) || is_down(right_windows_key)));
}

}  // namespace orvan::tandel
