/*
 * Checks the two key lookups by value: scancodes against the virtual-key codes they must yield,
 * and virtual keys, with Ctrl up or held, against the character they give.
 */
#include "platform/sdl/sdl_key_table.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"

namespace platform::sdl {
namespace {

TEST(SdlKeyTable, ScancodesBecomeVirtualKeys) {
  // Two scancodes may share one virtual key, as both Enter keys do, and 0 is the expected answer
  // for a key without a code.
  const std::pair<int, int> cases[] = {
      {SDL_SCANCODE_A, 'A'},
      {SDL_SCANCODE_Z, 'Z'},
      {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_9, '9'},
      {SDL_SCANCODE_F1, vk::F1},
      {SDL_SCANCODE_F10, vk::F10},
      {SDL_SCANCODE_F24, 0x87},
      {SDL_SCANCODE_RETURN, vk::Return},
      {SDL_SCANCODE_KP_ENTER, vk::Return},
      {SDL_SCANCODE_LALT, vk::LMenu},
      {SDL_SCANCODE_RCTRL, vk::RControl},
      {SDL_SCANCODE_KP_7, vk::Numpad0 + 7},
      {SDL_SCANCODE_KP_0, vk::Numpad0},
      {SDL_SCANCODE_GRAVE, vk::Oem3},
      {SDL_SCANCODE_PAGEUP, vk::Prior},
      {SDL_SCANCODE_LEFT, vk::Left},
      {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_MUTE, 0},
  };
  // The scancode is streamed out because every failing row reports the same source line.
  for (const auto& [scancode, key] : cases)
    EXPECT_EQ(ScancodeToVirtualKey(scancode), key) << scancode;
}

TEST(SdlKeyTable, KeysThatGiveCharactersWithoutText) {
  EXPECT_EQ(KeyCharacter(vk::Return, false), '\r');
  EXPECT_EQ(KeyCharacter(vk::Back, false), 8);
  EXPECT_EQ(KeyCharacter(vk::Escape, true), 27);
  EXPECT_EQ(KeyCharacter('A', false), 0);  // SDL sends the text
  EXPECT_EQ(KeyCharacter('C', true), 3);
  EXPECT_EQ(KeyCharacter(vk::F1, true), 0);
}

}  // namespace
}  // namespace platform::sdl
