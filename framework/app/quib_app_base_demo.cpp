// Demo recording and playback of the application base: the event stream, the
// demo file, the demo-synchronised data operations and the playback dialogs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/demo_file_check.h"
#include "framework/app/demo_file_writer.h"
#include "framework/app/mouse_button_code.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/util/pak_interface.h"
#include "framework/util/path_utils.h"
#include "framework/util/random_generator.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/widget_manager.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/modal_dialog.h"
#include "platform/registry_store.h"
#include "platform/start_gate.h"
#include "platform/warning.h"
#include "platform/whole_file.h"
#include "platform/window_messages.h"

namespace Quib {

namespace {

namespace wm = platform::wm;

// Long commands.
enum : int {
  // These numbers are stored in the stream as five bits, so they must stay within 0 to 31, and
  // changing one would make existing demos read wrongly. A number that the switch in PlayDemoInput
  // does not know is passed over without reading a payload.
  kMouseAbsolute = 0,
  kActivate = 1,
  kMinimize = 2,
  kKeyDown = 3,
  kKeyUp = 4,
  kChar = 5,
  kClose = 6,
  kMouseEnter = 7,
  kMouseLeave = 8,
  kLoadingDone = 9,
  kRegistryRead = 11,
  kRegistryWrite = 12,
  kFileRead = 15,
  kTransfer = 17,
  kDataBlock = 18,
  kWheel = 21,
  kDisplayState = 23,
  // Carries no payload and does nothing on playback except move the time on. The crash code writes
  // the same event with the plain number 31.
  kFiller = 31,
};
// Short commands.
enum : int { kMouseRelative = 0, kMouseButton = 1 };

// Reads n recorded bytes; a stream that ends early gives fewer.
std::vector<uint8_t> ReadRecordedBytes(Buffer& buffer, uint32_t count) {
  std::vector<uint8_t> bytes;
  // The count comes from the stream, so nothing is reserved for it in advance: a damaged length of
  // billions stops where the recording ends.
  for (uint32_t i = 0; i < count && !buffer.AtReadEnd(); ++i)
    bytes.push_back(static_cast<uint8_t>(buffer.ReadBits(8, false)));
  return bytes;
}

// The button message of a widgets' click code (see MouseButtonCode).
uint32_t ButtonMessage(int code, bool down) {
  // The code was read as three signed bits, so it lies within -4 to 3. The values without a case
  // of their own, such as 1, count as the left button.
  switch (code) {
    case 2:
      return wm::LButtonDoubleClick;
    case -1:
      return down ? wm::RButtonDown : wm::RButtonUp;
    case -2:
      return wm::RButtonDoubleClick;
    case 3:
      return down ? wm::MButtonDown : wm::MButtonUp;
    default:
      return down ? wm::LButtonDown : wm::LButtonUp;
  }
}

// An absolute coordinate is kept in 12 bits; read back sign-extended, so a
// drag outside the window (negative client coordinates) replays where it was.
int ReadCoordinate(Buffer& buffer) { return buffer.ReadBits(12, true); }

}  // namespace

// Writes just the four-bit time part of an event, so the caller must write the kind and the
// command straight after it. A longer gap is bridged by fillers of 15 updates each: a gap of 40
// becomes two fillers and a stamp of 10.
void QuibAppBase::WriteDemoTimeStamp() {
  int delta = updateCount - lastDemoEventUpdate;
  // The field has no sign, so an event cannot lie before the last one; it is placed at the same
  // update instead.
  if (delta < 0) delta = 0;
  while (delta > 15) {
    demoBuffer.WriteBits(15, 4);
    demoBuffer.WriteBits(0, 1);
    demoBuffer.WriteBits(kFiller, 5);
    ++demoEventCount;
    delta -= 15;
  }
  demoBuffer.WriteBits(delta, 4);
  lastDemoEventUpdate = updateCount;
  ++demoEventCount;
}

// Can be true only between events. Once a header has been read, demoEventDue is false and a short
// rest is simply that event's payload.
bool QuibAppBase::DemoStreamEnded() const {
  // Every event takes at least 10 bits; fewer are the zero bits that pad the
  // last byte, which would otherwise read as a move to (0, 0).
  return demoEventDue && demoBuffer.ReadBitsLeft() < 10;
}

// Reads the next header once and keeps it until demoEventDue is set again, so further calls merely
// compare the updates. Whoever takes the payload must set demoEventDue, or the following header
// would be skipped over as if already read.
bool QuibAppBase::ReadDemoTimeStamp() {
  if (DemoStreamEnded()) {
    demoBuffer.ReadBits(demoBuffer.ReadBitsLeft(), false);
    return false;
  }
  if (demoEventDue) {
    // The stamps are differences and add up. With the last event at update 20 and a stamp of 5
    // this becomes 25, and the header then waits until updateCount reaches 25.
    lastDemoEventUpdate += demoBuffer.ReadBits(4, false);
    demoEventShort = demoBuffer.ReadBits(1, false) != 0;
    demoCommand = demoBuffer.ReadBits(demoEventShort ? 1 : 5, false);
    demoEventDue = false;
    ++demoEventCount;
  }
  return updateCount == lastDemoEventUpdate;
}

namespace {

// Writes an event header: time stamp, kind and command.
void WriteHeader(QuibAppBase& app, bool isShort, int command) {
  // The order must match ReadDemoTimeStamp: four bits of time, one of kind, then one or five of
  // command. A short header takes 6 bits and a long one 10.
  app.WriteDemoTimeStamp();
  app.demoBuffer.WriteBits(isShort ? 1 : 0, 1);
  app.demoBuffer.WriteBits(command, isShort ? 1 : 5);
}

}  // namespace

// Plays the events due at the current update and stops at the first one that belongs later, whose
// header stays pending. Each case reads its whole payload before it calls a widget or OnDemoInput,
// because a data operation started from there would read on from the same position in the stream.
void QuibAppBase::PlayDemoInput() {
  if (!playing) return;
  while (!shutDown && updateCount == lastDemoEventUpdate) {
    // A header already read is played even when it ends the stream.
    if (DemoStreamEnded()) break;
    if (!ReadDemoTimeStamp()) break;
    // The header is used up here, before the payload is read, so a data operation called during
    // delivery reads a header of its own.
    demoEventDue = true;
    // Button and wheel events carry no position, so they use the one left by the last move.
    int x = demoMouseX;
    int y = demoMouseY;
    if (demoEventShort) {
      if (demoCommand == kMouseRelative) {
        x += demoBuffer.ReadBits(6, true);
        y += demoBuffer.ReadBits(6, true);
        demoMouseX = x;
        demoMouseY = y;
        if (widgetManager != nullptr) widgetManager->MouseMove(x, y);
        OnDemoInput(wm::MouseMove, 0, platform::MakeLParam(x, y));
      } else {
        const bool down = demoBuffer.ReadBits(1, false) != 0;
        const ClickCode code = demoBuffer.ReadBits(3, true);
        if (widgetManager != nullptr) {
          if (down)
            widgetManager->MouseDown(x, y, code);
          else
            widgetManager->MouseUp(x, y, code);
        }
        OnDemoInput(ButtonMessage(code, down), 0, platform::MakeLParam(x, y));
      }
      continue;
    }
    switch (demoCommand) {
      case kMouseAbsolute:
        x = ReadCoordinate(demoBuffer);
        y = ReadCoordinate(demoBuffer);
        demoMouseX = x;
        demoMouseY = y;
        if (widgetManager != nullptr) widgetManager->MouseMove(x, y);
        OnDemoInput(wm::MouseMove, 0, platform::MakeLParam(x, y));
        break;
      case kActivate:
        active = demoBuffer.ReadBits(1, false) != 0;
        UpdateFocusState();
        if (active && !windowIsWindowedNow && widgetManager != nullptr)
          widgetManager->MarkAllDirty();
        break;
      case kMinimize: {
        const bool nowMinimized = demoBuffer.ReadBoolean();
        // The recorder writes this event for each size message, including plain resizing, so
        // muting and unmuting must depend on a real change.
        if (!shutDown && nowMinimized != minimized) {
          minimized = nowMinimized;
          if (minimized) {
            Mute(true);
          } else {
            Unmute(true);
            if (widgetManager != nullptr) widgetManager->MarkAllDirty();
          }
        }
        UpdateFocusState();
        break;
      }
      case kKeyDown: {
        const int key = demoBuffer.ReadBits(8, false);
        if (widgetManager != nullptr) DeliverKeyDown(key, {0, wm::KeyDown, static_cast<platform::WParam>(key), 0});
        OnDemoInput(wm::KeyDown, static_cast<platform::WParam>(key), 0);
        break;
      }
      case kKeyUp: {
        const int key = demoBuffer.ReadBits(8, false);
        // The answer of KeyboardInputActs is dropped here: a release reaches the widgets in either
        // case, whereas a character or a wheel turn is held back when the answer is false.
        if (widgetManager != nullptr) {
          (void)KeyboardInputActs(wm::KeyUp, static_cast<uint32_t>(key), 0);
          widgetManager->KeyUp(key);
        }
        OnDemoInput(wm::KeyUp, static_cast<platform::WParam>(key), 0);
        break;
      }
      case kChar: {
        // The recorder in this file writes the 16-bit form; the flag lets the 8-bit form be read
        // as well.
        const bool wide = demoBuffer.ReadBits(1, false) != 0;
        const int ch = demoBuffer.ReadBits(wide ? 16 : 8, false);
        if (widgetManager != nullptr && KeyboardInputActs(wm::Char, static_cast<uint32_t>(ch), 0))
          widgetManager->KeyChar(static_cast<wchar_t>(ch));
        OnDemoInput(wm::Char, static_cast<platform::WParam>(ch), 0);
        break;
      }
      case kClose:
        Shutdown();
        break;
      case kMouseEnter:
        mouseInWindow = true;
        break;
      case kMouseLeave:
        if (widgetManager != nullptr) widgetManager->MouseExit(x, y);
        mouseInWindow = false;
        break;
      case kLoadingDone:
        loadingCompletionRecorded = true;
        break;
      case kWheel: {
        const int notches = demoBuffer.ReadBits(8, true);
        // Rebuilds the high word of a wheel message. The cast to 16 bits keeps a backward turn as
        // its two's complement, without spreading sign bits when it is shifted up.
        const auto delta = static_cast<uint16_t>(notches * platform::WheelDelta);
        if (widgetManager != nullptr &&
            KeyboardInputActs(wm::MouseWheel, static_cast<uint32_t>(delta) << 16, 0))
          widgetManager->MouseWheel(notches);
        OnDemoInput(wm::MouseWheel, static_cast<platform::WParam>(delta) << 16,
                    platform::MakeLParam(x, y));
        break;
      }
      case kDisplayState:
        windowed = demoBuffer.ReadBoolean();
        refreshRate = demoBuffer.ReadByte();
        break;
      // A data event that no operation asked for: its payload is passed over
      // so that the stream stays in step.
      case kRegistryRead:
        // The first bit tells whether a value follows; if it is 0, the event ends there and
        // reading more would put the stream out of step.
        if (demoBuffer.ReadBits(1, false) != 0) {
          demoBuffer.ReadBits(32, false);
          ReadRecordedBytes(demoBuffer, static_cast<uint32_t>(demoBuffer.ReadBits(32, false)));
        }
        break;
      case kRegistryWrite:
        demoBuffer.ReadBits(1, false);
        break;
      case kFileRead:
        if (demoBuffer.ReadBits(1, false) != 0)
          ReadRecordedBytes(demoBuffer, static_cast<uint32_t>(demoBuffer.ReadBits(32, false)));
        break;
      case kTransfer:
        // The same three fields, in the same order, as DemoSyncTransferResult writes.
        demoBuffer.ReadBits(32, false);
        demoBuffer.ReadBits(8, false);
        demoBuffer.ReadString();
        break;
      case kDataBlock:
        ReadRecordedBytes(demoBuffer, static_cast<uint32_t>(demoBuffer.ReadBits(32, false)));
        break;
      default:
        break;
    }
  }
}

// Turns a window message into events that PlayDemoInput can read back, so the field widths of the
// two must be changed together. One button press may give three events: the pointer's entry, the
// move and the button.
void QuibAppBase::RecordDemoMessage(const platform::WindowMessage& m) {
  if (!recording || shutDown) return;
  const uint32_t msg = m.message;
  // Relies on the mouse messages being numbered without a gap between these two.
  if (msg >= wm::MouseMove && msg <= wm::MButtonUp) {
    // The flag must still describe the time before this message, otherwise the entry is not
    // written.
    if (!mouseInWindow) WriteHeader(*this, false, kMouseEnter);
    const int x = platform::SignedLowWord(m.lparam);
    const int y = platform::SignedHighWord(m.lparam);
    const int dx = x - demoMouseX;
    const int dy = y - demoMouseY;
    if (dx != 0 || dy != 0) {
      // Six signed bits hold each difference. From (100, 50) to (110, 45) the differences are 10
      // and -5, 18 bits with the header; going to (200, 50) needs a difference of 100 and so the
      // absolute form, 34 bits.
      if (dx >= -31 && dx <= 31 && dy >= -31 && dy <= 31) {
        WriteHeader(*this, true, kMouseRelative);
        demoBuffer.WriteBits(dx, 6);
        demoBuffer.WriteBits(dy, 6);
      } else {
        WriteHeader(*this, false, kMouseAbsolute);
        demoBuffer.WriteBits(x, 12);
        demoBuffer.WriteBits(y, 12);
      }
    }
    int code = 0;
    bool down = true;
    MouseButtonCode(msg, code, down);
    // Written after the move, because playback presses the button wherever the last move left the
    // pointer.
    if (code != 0) {
      WriteHeader(*this, true, kMouseButton);
      demoBuffer.WriteBits(down ? 1 : 0, 1);
      demoBuffer.WriteBits(code, 3);
    }
    // Recorder and player must hold the same last position, as relative moves are added to it.
    demoMouseX = x;
    demoMouseY = y;
    return;
  }
  switch (msg) {
    case wm::ActivateApp:
      if (m.window != mainWindow) break;
      WriteHeader(*this, false, kActivate);
      demoBuffer.WriteBits(m.wparam != 0 ? 1 : 0, 1);
      break;
    case wm::Size:
      WriteHeader(*this, false, kMinimize);
      demoBuffer.WriteBoolean(m.wparam == platform::sizekind::Minimized);
      break;
    case wm::KeyDown:
    // System keys are recorded as ordinary ones and replay as such.
    case wm::SysKeyDown:
      WriteHeader(*this, false, kKeyDown);
      demoBuffer.WriteBits(static_cast<int>(m.wparam & 0xFF), 8);
      break;
    case wm::KeyUp:
    case wm::SysKeyUp:
      WriteHeader(*this, false, kKeyUp);
      demoBuffer.WriteBits(static_cast<int>(m.wparam & 0xFF), 8);
      break;
    case wm::Char:
      WriteHeader(*this, false, kChar);
      demoBuffer.WriteBits(1, 1);
      demoBuffer.WriteBits(static_cast<int>(m.wparam & 0xFFFF), 16);
      break;
    case wm::Close:
      if (m.window != mainWindow && m.window != invisibleWindow) break;
      WriteHeader(*this, false, kClose);
      break;
    case wm::MouseWheel:
      WriteHeader(*this, false, kWheel);
      // Stored as whole notches with their sign; playback multiplies by the same constant.
      demoBuffer.WriteBits(
          platform::SignedHighWord(static_cast<platform::LParam>(m.wparam)) / platform::WheelDelta,
          8);
      break;
    default:
      break;
  }
}

void QuibAppBase::RecordDemoMouseCrossing(bool entered) {
  if (!recording || shutDown) return;
  WriteHeader(*this, false, entered ? kMouseEnter : kMouseLeave);
}

void QuibAppBase::RecordDemoLoadingDone() {
  if (!recording) return;
  WriteHeader(*this, false, kLoadingDone);
}

void QuibAppBase::SyncRefreshRate() {
  if (ddInterface != nullptr) refreshRate = static_cast<int>(ddInterface->refreshRate);
  if (!recording) return;
  WriteHeader(*this, false, kDisplayState);
  demoBuffer.WriteBoolean(windowed);
  demoBuffer.WriteBits(refreshRate & 0xFF, 8);
}

// Takes the next event to be a display state without looking at its command, so it may be called
// only where SyncRefreshRate was called while recording.
void QuibAppBase::ReadDemoDisplayState() {
  ReadDemoTimeStamp();
  windowed = demoBuffer.ReadBoolean();
  refreshRate = demoBuffer.ReadByte();
  demoEventDue = true;
}

// Recording stores the caller's bytes; playback replaces them with the stored ones. Neither the
// command nor the update of the event is checked, so the program must ask for its data in the
// order in which it was recorded.
void QuibAppBase::DemoSyncBuffer(Buffer& buffer) {
  if (playing) {
    // After such a close the stream is left alone and the caller keeps its own data.
    if (closedByWindowMessage) return;
    ReadDemoTimeStamp();
    demoEventDue = true;
    const uint32_t count = static_cast<uint32_t>(demoBuffer.ReadBits(32, false));
    const std::vector<uint8_t> bytes = ReadRecordedBytes(demoBuffer, count);
    buffer.Clear();
    buffer.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  if (!recording) return;
  WriteHeader(*this, false, kDataBlock);
  demoBuffer.WriteBits(buffer.SizeInBytes(), 32);
  demoBuffer.WriteBytes(buffer.Data(), buffer.SizeInBytes());
}

// Goes through a buffer so that one event kind serves several types. With neither recording nor
// playback the text simply makes the round trip.
void QuibAppBase::DemoSyncString(std::string& text) {
  Buffer buffer;
  buffer.WriteString(text);
  DemoSyncBuffer(buffer);
  buffer.RewindRead();
  text = buffer.ReadString();
}

void QuibAppBase::DemoSyncBool(bool& flag) {
  Buffer buffer;
  buffer.WriteBoolean(flag);
  DemoSyncBuffer(buffer);
  buffer.RewindRead();
  flag = buffer.ReadBoolean();
}

void QuibAppBase::DemoSyncTransferResult(uint32_t& id, int& code, std::string& text) {
  if (playing) {
    if (closedByWindowMessage) return;
    ReadDemoTimeStamp();
    demoEventDue = true;
    id = static_cast<uint32_t>(demoBuffer.ReadBits(32, false));
    // Read back without a sign, so a code survives only if it lies within 0 to 255.
    code = demoBuffer.ReadBits(8, false);
    text = demoBuffer.ReadString();
    return;
  }
  if (!recording) return;
  WriteHeader(*this, false, kTransfer);
  demoBuffer.WriteBits(static_cast<int>(id), 32);
  demoBuffer.WriteBits(code, 8);
  demoBuffer.WriteString(text);
}

// During playback the content comes from the stream and the disk is not touched, so a replay does
// not depend on files that have changed since. With bypassDemo the real file is read and nothing
// is recorded, as the crash upload requires.
bool QuibAppBase::ReadBufferFromFile(const std::string& fileName, Buffer& out, bool bypassDemo) {
  if (playing && !bypassDemo) {
    if (closedByWindowMessage) return false;
    ReadDemoTimeStamp();
    demoEventDue = true;
    if (demoBuffer.ReadBits(1, false) == 0) return false;
    const uint32_t count = static_cast<uint32_t>(demoBuffer.ReadBits(32, false));
    const std::vector<uint8_t> bytes = ReadRecordedBytes(demoBuffer, count);
    out.Clear();
    out.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    return true;
  }
  PakFileHandle* file = PakFileOpen(fileName.c_str(), "rb");
  const bool record = recording && !bypassDemo;
  if (file == nullptr) {
    if (record) {
      WriteHeader(*this, false, kFileRead);
      // A failure is recorded too, so that playback fails at the same place.
      demoBuffer.WriteBits(0, 1);
    }
    return false;
  }
  PakFileSeek(file, 0, SEEK_END);
  const long size = PakFileTell(file);
  PakFileSeek(file, 0, SEEK_SET);
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  const size_t read = bytes.empty() ? 0 : PakFileRead(bytes.data(), 1, bytes.size(), file);
  // A short read keeps just the bytes that arrived, and those are also what gets recorded.
  bytes.resize(read);
  PakFileClose(file);
  out.SetData(bytes.data(), static_cast<int>(bytes.size()));
  if (record) {
    // For a file of 100 bytes the event takes 10 bits of header, 1 of success, 32 of length and
    // 800 of content, 843 in all.
    WriteHeader(*this, false, kFileRead);
    demoBuffer.WriteBits(1, 1);
    demoBuffer.WriteBits(static_cast<int>(bytes.size()), 32);
    demoBuffer.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
  }
  return true;
}

void QuibAppBase::WriteDemoFile() {
  // A start refused before it was accepted records nothing of the player's.
  if (!recording || platform::PlayerWritesHeld()) return;
  struct TextSink final : DemoByteSink {
    void Put(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), size);
    }
    std::string bytes;
  } sink;
  // The crash path calls the same function with a sink that writes straight to a file, so both
  // give one format.
  WriteDemoBytes(*this, sink);
  const std::string& bytes = sink.bytes;
  // The data folder may not exist yet on a fresh account: it is made. A demo
  // that still cannot be written is reported, never lost in silence.
  std::string error;
  if (!platform::WriteFileAtomically(platform::DiskName(demoFileName), bytes.data(), bytes.size(),
                                     &error)) {
    platform::Warn("demo: \"" + demoFileName + "\" was not written: " + error);
    return;
  }
  // The oldest demo goes only once the new one is on disk: a start that is
  // refused, or a demo that cannot be written, leaves every demo kept.
  if (!demoToReplace.empty() && demoToReplace != demoFileName)
    platform::RemoveFile(demoToReplace);
  // Cleared so that a later call does not remove that file name again.
  demoToReplace.clear();
}

bool QuibAppBase::ReadDemoFile(std::string& error) {
  // A recorded game day is a few kilobytes: a file far larger, a pipe or a
  // device given as the demo is refused before it is read.
  constexpr uint64_t largestDemo = uint64_t{64} << 20;
  std::string bytes;
  switch (platform::ReadWholeFile(platform::DiskName(demoFileName), bytes, largestDemo)) {
    case platform::WholeFileRead::Ok:
      break;
    case platform::WholeFileRead::Missing:
    case platform::WholeFileRead::Unreadable:
      error = "Demo file not found: " + demoFileName;
      return false;
    case platform::WholeFileRead::NotAFile:
      error = "The demo file " + demoFileName + " is not a file.";
      return false;
    case platform::WholeFileRead::TooLarge:
      error = "The demo file " + demoFileName + " is far larger than the game writes; it was not read.";
      return false;
  }
  return ReadDemoBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

// Takes the parts in file order: signature, version, seed, product version, markers from version
// 2, length, events, and a trailer from version 3. A refusal may come after the seed and the
// markers have changed, but demoBuffer and demoLength are set only once all checks have passed.
bool QuibAppBase::ReadDemoBytes(const uint8_t* data, size_t size, std::string& error) {
  size_t at = 0;
  // Every read checks what is left; a short file is an invalid one.
  auto read32 = [&](uint32_t& v) {
    // The position moves only after such a check, so it stays within the size and this unsigned
    // difference cannot wrap.
    if (size - at < 4) return false;
    v = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
        static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
    return true;
  };
  // Each refusal names the file: the player may have several demos.
  const std::string invalid = "Invalid demo file: " + demoFileName + ".";
  uint32_t signature = 0;
  if (!read32(signature) || signature != kDemoSignature) {
    error = invalid;
    return false;
  }
  uint32_t version = 0;
  uint32_t seed = 0;
  if (!read32(version) || version > static_cast<uint32_t>(kDemoVersion) || !read32(seed) ||
      size - at < 2) {
    error = invalid;
    return false;
  }
  const std::string damaged = "The demo file " + demoFileName + " is damaged: ";
  // A file of a version that writes a check sum is taken only with a
  // matching one; its events end before it.
  if (version >= 3) {
    // The 2 keeps room for the length field read below once the trailer is cut off. The sum is
    // compared before the size shrinks, since it needs the trailer.
    if (size - at < kDemoTrailerSize + 2 || !DemoTrailerMatches(data, size)) {
      error = damaged + "its check sum does not match its content.";
      return false;
    }
    size -= kDemoTrailerSize;
  }
  randomSeed = seed;
  SeedGlobalRandom(randomSeed);
  size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
  at += 2;
  if (length > 255) length = 255;
  if (size - at < length) {
    error = invalid;
    return false;
  }
  const std::string recordedVersion(reinterpret_cast<const char*>(data + at), length);
  at += length;
  // Playback feeds recorded input to the running program, so a version that behaves differently
  // would drift away from the recording.
  if (recordedVersion != productVersion) {
    error = "The demo file " + demoFileName + " appears to be for '" + recordedVersion + "'";
    return false;
  }
  demoMarkers.clear();
  if (version > 1) {
    uint32_t markerBytes = 0;
    // Equality is refused as well, because the demo's length and its events must still follow the
    // block.
    if (!read32(markerBytes) || markerBytes >= size - at) {
      error = invalid;
      return false;
    }
    // A buffer of its own keeps a damaged marker from reading on into the events.
    Buffer block;
    block.WriteBytes(data + at, static_cast<int>(markerBytes));
    at += markerBytes;
    const uint32_t count = static_cast<uint32_t>(block.ReadLong());
    uint32_t readCount = 0;
    while (!block.AtReadEnd() && readCount < count) {
      DemoMarker marker;
      marker.name = block.ReadString();
      marker.update = block.ReadLong();
      demoMarkers.push_back(marker);
      ++readCount;
    }
    if (readCount < count) {
      error = invalid;
      return false;
    }
  }
  uint32_t length32 = 0;
  if (!read32(length32) || size - at < 1) {
    error = invalid;
    return false;
  }
  // Older files carry no sum: their events at least end where the file does.
  const std::string fault = DemoEventsFault(data + at, size - at, length32);
  if (!fault.empty()) {
    error = damaged + fault + ".";
    return false;
  }
  demoLength = static_cast<int>(length32);
  demoBuffer.Clear();
  demoBuffer.WriteBytes(data + at, static_cast<int>(size - at));
  demoBuffer.RewindRead();
  demoEventDue = true;
  // Stamps are counted from update 0, matching the start of a recording.
  lastDemoEventUpdate = 0;
  return true;
}

void QuibAppBase::AddDemoMarker(const std::string& name) {
  if (recording) demoMarkers.push_back({name, updateCount});
}

int QuibAppBase::DemoSecondsLeft(int update) const {
  if (updatePeriod <= 0) return 0;
  // Widened to 64 bits before multiplying. With a length of 6000, update 1000 and a period of 10
  // ms, 5000 updates remain, which is 50 seconds.
  return static_cast<int>((static_cast<int64_t>(demoLength) - update) * updatePeriod / 1000);
}

// Music and effects switch independently, so if one is already at zero, a call restores that one
// while it silences the other.
void QuibAppBase::ToggleDemoSound() {
  if (musicVolume != 0) {
    savedMusicVolume = musicVolume;
    SetMusicVolume(0);
  } else {
    SetMusicVolume(savedMusicVolume);
  }
  if (sfxVolume != 0) {
    savedSfxVolume = sfxVolume;
    SetSfxVolume(0);
  } else {
    SetSfxVolume(savedSfxVolume);
  }
}

int QuibAppBase::ShowDemoMarkerList() {
  platform::ModalDialogRequest request;
  request.kind = platform::ModalDialogKind::List;
  request.caption = "Marker List";
  request.owner = reinterpret_cast<void*>(mainWindow);
  std::vector<int> updates;
  for (const DemoMarker& marker : demoMarkers) {
    if (marker.update <= updateCount) continue;
    const int s = DemoSecondsLeft(marker.update);
    request.lines.push_back(
        Format("%s (%02d:%02d:%02d)", marker.name.c_str(), s / 3600, s / 60 % 60, s % 60));
    updates.push_back(marker.update);
  }
  const platform::ModalDialogAnswer answer = platform::RunModalDialog(request);
  // The update is compared again in case the program has moved past the marker while the dialog
  // was open.
  if (answer.accepted && answer.line >= 0 && answer.line < static_cast<int>(updates.size()) &&
      updates[static_cast<size_t>(answer.line)] > updateCount)
    fastForwardTarget = updates[static_cast<size_t>(answer.line)];
  return 0;
}

int QuibAppBase::ShowJumpToTimeDialog() {
  // Kept outside the demo: neither recorded nor replayed.
  const std::string key = "SOFTWARE\\" + StripTrailingSlash(registryKey);
  platform::RegistryStore& store = platform::UserRegistry();
  platform::ModalDialogRequest request;
  request.kind = platform::ModalDialogKind::TextEntry;
  request.caption = "Jump To Time";
  request.owner = reinterpret_cast<void*>(mainWindow);
  char stored[1000] = {};
  uint32_t size = sizeof(stored);
  uint32_t type = 0;
  if (!registryKey.empty() &&
      store.QueryValue(key, "DemoJumpTime", &type, stored, &size) == platform::RegistryStatus::Ok &&
      type == platform::kRegString)
    request.text = std::string(stored, strnlen(stored, size));
  const platform::ModalDialogAnswer answer = platform::RunModalDialog(request);
  if (!answer.accepted) return 0;
  // At 500 characters and a terminator, the stored text fits the buffer that reads it back next
  // time.
  const std::string text = answer.text.substr(0, 500);
  if (!registryKey.empty())
    (void)store.SetValue(key, "DemoJumpTime", platform::kRegString, text.c_str(),
                         static_cast<uint32_t>(text.size() + 1));
  // "h:m:s", "m:s" or "s"; each part's leading digits, kept within a day's worth of parts.
  long long t = 0;
  // For "1:02:03" the total goes from 1 to 62 to 3723 seconds. A part without leading digits
  // counts as 0, and the limits keep long digit runs from overflowing.
  size_t from = 0;
  for (;;) {
    const size_t colon = text.find(':', from);
    long long part = 0;
    for (size_t i = from; i < text.size() && i != colon && text[i] >= '0' && text[i] <= '9'; ++i)
      part = std::min<long long>(part * 10 + (text[i] - '0'), 1000000000LL);
    t = std::min<long long>(t * 60 + part, 1000000000LL);
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // The time entered is time left, counted back from the end. With a length of 60000, a period of
  // 10 ms and an entry of 60, the target is 53900, where DemoSecondsLeft gives 61; one update
  // later it gives 60.
  if (updatePeriod > 0)
    fastForwardTarget = static_cast<int>(demoLength - (t + 1) * 1000 / updatePeriod);
  return 0;
}

}  // namespace Quib
