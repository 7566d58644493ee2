#pragma once
#include <cstdint>

namespace platform {

// A window of the window service; 0 is none.
using WindowHandle = std::uintptr_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// One window message as the framework's window procedure receives it.
struct WindowMessage {
  WindowHandle window = 0;
  uint32_t message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
};

// Message numbers, as the framework's window procedure expects them.
namespace wm {
constexpr uint32_t Create = 0x0001;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Move = 0x0003;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t Enable = 0x000A;
constexpr uint32_t Paint = 0x000F;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t QueryOpen = 0x0013;
constexpr uint32_t EraseBackground = 0x0014;
constexpr uint32_t SysColorChange = 0x0015;
constexpr uint32_t EndSession = 0x0016;
constexpr uint32_t ActivateApp = 0x001C;
constexpr uint32_t SetCursor = 0x0020;
constexpr uint32_t DisplayChange = 0x007E;
constexpr uint32_t NcLButtonDown = 0x00A1;
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;
constexpr uint32_t SysKeyDown = 0x0104;
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t SysChar = 0x0106;
constexpr uint32_t SysCommand = 0x0112;
constexpr uint32_t Timer = 0x0113;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t LButtonDoubleClick = 0x0203;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t RButtonDoubleClick = 0x0206;
constexpr uint32_t MButtonDown = 0x0207;
constexpr uint32_t MButtonUp = 0x0208;
constexpr uint32_t MButtonDoubleClick = 0x0209;
constexpr uint32_t MouseWheel = 0x020A;
constexpr uint32_t User = 0x0400;
// Messages registered by name are numbered from here.
constexpr uint32_t FirstRegistered = 0xC000;
}  // namespace wm

// wparam of a size message.
namespace sizekind {
constexpr WParam Restored = 0;
constexpr WParam Minimized = 1;
constexpr WParam Maximized = 2;
}  // namespace sizekind

// wparam bits of a mouse message: the buttons and modifier keys held.
namespace mousekeys {
constexpr WParam Left = 0x01;
constexpr WParam Right = 0x02;
constexpr WParam Shift = 0x04;
constexpr WParam Control = 0x08;
constexpr WParam Middle = 0x10;
}  // namespace mousekeys

// One notch of the wheel.
constexpr int WheelDelta = 120;

// Two signed 16-bit values packed low word first, as coordinates travel in lparam.
constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<int32_t>((static_cast<uint32_t>(high) & 0xFFFF) << 16 |
                                                  (static_cast<uint32_t>(low) & 0xFFFF)));
}
constexpr WParam MakeWParam(int low, int high) {
  return static_cast<WParam>((static_cast<uint32_t>(high) & 0xFFFF) << 16 |
                             (static_cast<uint32_t>(low) & 0xFFFF));
}
// The signed low and high words (x and y of a mouse message).
constexpr int SignedLowWord(std::intptr_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF));
}
constexpr int SignedHighWord(std::intptr_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF));
}

// Key-message lparam: repeat count 1, bit 29 with Alt held, bit 30 when the key
// was down before (a repeat), bit 31 on release.
constexpr LParam KeyLParam(bool release, bool wasDown, bool alt) {
  uint32_t bits = 1;
  if (alt) bits |= 1u << 29;
  if (wasDown) bits |= 1u << 30;
  if (release) bits |= 1u << 31;
  return static_cast<LParam>(static_cast<int32_t>(bits));
}

}  // namespace platform
