#pragma once

namespace platform::sdl {

// The virtual-key code of an SDL scancode (a key's place on a US layout);
// 0 for keys without one.
int ScancodeToVirtualKey(int scancode);

// The character a key gives on its own as a character message where SDL
// sends no text (Return, Backspace, Tab, Escape), or with Ctrl held (the
// control codes 1..26 of the letters); 0 for none.
int KeyCharacter(int virtualKey, bool ctrl);

}  // namespace platform::sdl
