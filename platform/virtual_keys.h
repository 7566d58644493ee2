/*
 * Gives names to the key codes that travel in the wparam of key messages. The window service also
 * uses them as indexes into its table of held keys, after masking with 0xFF, so a code has to fit
 * in one byte.
 */
#pragma once

namespace platform {

// Virtual-key codes as the framework reads them from key messages. Letters and
// digits are their upper-case characters ('A', '0').
namespace vk {
constexpr int LButton = 0x01;
constexpr int RButton = 0x02;
constexpr int Cancel = 0x03;
constexpr int MButton = 0x04;
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Clear = 0x0C;
constexpr int Return = 0x0D;
// The plain modifier codes are the ones key messages carry; InputKey folds LShift and RShift into
// Shift, and Control and Menu likewise.
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Pause = 0x13;
constexpr int Capital = 0x14;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;  // Page Up
constexpr int Next = 0x22;   // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Snapshot = 0x2C;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int LWin = 0x5B;
constexpr int RWin = 0x5C;
constexpr int Apps = 0x5D;
// A digit's key is Numpad0 plus the digit: 5 is 0x65.
constexpr int Numpad0 = 0x60;  // to Numpad9 = 0x69
constexpr int Multiply = 0x6A;
constexpr int Add = 0x6B;
constexpr int Separator = 0x6C;
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int Divide = 0x6F;
constexpr int F1 = 0x70;  // to F24 = 0x87
constexpr int F2 = 0x71;
constexpr int F3 = 0x72;
// Pressed with Alt held, this makes DefaultWindowProc post a Close message.
constexpr int F4 = 0x73;
constexpr int F8 = 0x77;
constexpr int F9 = 0x78;
// InputKey sends this one as a system key even without Alt.
constexpr int F10 = 0x79;
constexpr int F11 = 0x7A;
constexpr int F12 = 0x7B;
constexpr int NumLock = 0x90;
constexpr int Scroll = 0x91;
// Sided codes reach IsKeyDown but not the messages.
constexpr int LShift = 0xA0;
constexpr int RShift = 0xA1;
constexpr int LControl = 0xA2;
constexpr int RControl = 0xA3;
constexpr int LMenu = 0xA4;
constexpr int RMenu = 0xA5;
constexpr int Oem1 = 0xBA;  // ;:
constexpr int OemPlus = 0xBB;
constexpr int OemComma = 0xBC;
constexpr int OemMinus = 0xBD;
constexpr int OemPeriod = 0xBE;
constexpr int Oem2 = 0xBF;  // /?
constexpr int Oem3 = 0xC0;  // `~
constexpr int Oem4 = 0xDB;  // [{
constexpr int Oem5 = 0xDC;  // backslash |
constexpr int Oem6 = 0xDD;  // ]}
constexpr int Oem7 = 0xDE;  // '"
constexpr int Oem102 = 0xE2;
}  // namespace vk

}  // namespace platform
