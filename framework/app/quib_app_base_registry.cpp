// Registry operations and the framework's settings of the application base.
#include <cstring>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"
#include "platform/registry_store.h"

namespace Quib {

namespace {

// Stores and fetches named values under the application's registry key, and loads and saves its
// settings there. The typed helpers for reading and writing end in RegistryReadRoot or
// RegistryWrite, which share three modes: a normal run uses the user store, recording also adds
// the outcome to demoBuffer, and playing takes the outcome from demoBuffer without touching the
// store. Playback therefore needs the same reads and writes in the same order as the recording.
// ReadSettings and WriteSettings are a pair: the first marks the run as in progress, the second
// clears that mark.
constexpr int kDemoRegistryRead = 11;
constexpr int kDemoRegistryWrite = 12;

// The key path and the value's own name: a name holding "\" reaches into the
// subkey named by its part before the last "\".
struct RegistryTarget {
  std::string key;
  std::string name;
};

// With registryKey "Maker\Game\" and the name "One\Two\Value", this gives the key
// "SOFTWARE\Maker\Game\One\Two" and the name "Value". The trailing slash is stripped first so that
// joining the subkey does not double it.
RegistryTarget SplitTarget(const std::string& registryKey, const std::string& valueName) {
  RegistryTarget target{"SOFTWARE\\" + StripTrailingSlash(registryKey), valueName};
  const size_t slash = valueName.find_last_of('\\');
  if (slash != std::string::npos) {
    target.key += "\\" + valueName.substr(0, slash);
    target.name = valueName.substr(slash + 1);
  }
  return target;
}

}  // namespace

bool QuibAppBase::RegistryWrite(const std::string& valueName, uint32_t type, const void* data,
                                uint32_t size) {
  // Without a key the call fails before the demo is touched, so it uses no demo bits in either
  // mode.
  if (registryKey.empty()) return false;
  if (playing) {
    // After a close by window message the write claims success and takes nothing from the demo.
    if (closedByWindowMessage) return true;
    ReadDemoTimeStamp();
    demoEventDue = true;
    return demoBuffer.ReadBits(1, false) != 0;
  }
  const RegistryTarget target = SplitTarget(registryKey, valueName);
  // A value that could not be stored is reported as a failure.
  const bool ok = platform::UserRegistry().SetValue(target.key, target.name, type, data, size) ==
                  platform::RegistryStatus::Ok;
  // Written after the store has answered, because the recorded bit is that answer; playback
  // returns it in place of a real write.
  if (recording) {
    WriteDemoTimeStamp();
    demoBuffer.WriteBits(0, 1);
    // The code has a field of five bits, so a new one must stay below 32.
    demoBuffer.WriteBits(kDemoRegistryWrite, 5);
    demoBuffer.WriteBits(ok ? 1 : 0, 1);
  }
  return ok;
}

bool QuibAppBase::RegistryWriteString(const std::string& valueName, const std::string& value) {
  // Only the characters are stored, without a terminating zero: "85" takes two bytes.
  return RegistryWrite(valueName, platform::kRegString, value.data(),
                       static_cast<uint32_t>(value.size()));
}

bool QuibAppBase::RegistryWriteInteger(const std::string& valueName, int value) {
  return RegistryWrite(valueName, platform::kRegDword, &value, 4);
}

bool QuibAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
  // The value is widened first because four bytes are read from its address, more than a bool
  // holds.
  const int dword = value ? 1 : 0;
  return RegistryWrite(valueName, platform::kRegDword, &dword, 4);
}

bool QuibAppBase::RegistryRead(const std::string& valueName, uint32_t* type, void* data,
                               uint32_t* size) {
  return RegistryReadRoot(valueName, type, data, size, RegistryRoot::CurrentUser);
}

// On entry *size is the room in data, on return the size of the value. A value that does not fit
// fails but still reports its size: with room for 4 bytes and 12 stored, the live read returns
// false and sets *size to 12.
bool QuibAppBase::RegistryReadRoot(const std::string& valueName, uint32_t* type, void* data,
                                   uint32_t* size, RegistryRoot root) {
  if (registryKey.empty()) return false;
  // Kept apart because playback overwrites *size before the room is compared with the recorded
  // size.
  const uint32_t room = size != nullptr ? *size : 0;
  if (playing) {
    if (closedByWindowMessage) return false;
    ReadDemoTimeStamp();
    demoEventDue = true;
    if (demoBuffer.ReadBits(1, false) == 0) return false;
    // Type, size and bytes must be read in the order and widths in which the recording branch
    // below writes them.
    const uint32_t recordedType = static_cast<uint32_t>(demoBuffer.ReadBits(32, false));
    const uint32_t recordedSize = static_cast<uint32_t>(demoBuffer.ReadBits(32, false));
    if (type != nullptr) *type = recordedType;
    if (size != nullptr) *size = recordedSize;
    // If the value does not fit, nothing is copied, not even the part that would.
    uint8_t* out = data != nullptr && room >= recordedSize ? static_cast<uint8_t*>(data) : nullptr;
    // The recorded bytes are consumed either way, so the demo stays in step;
    // a stream that ends early stops the copy at its end.
    for (uint32_t i = 0; i < recordedSize && !demoBuffer.AtReadEnd(); ++i) {
      const uint8_t byte = static_cast<uint8_t>(demoBuffer.ReadBits(8, false));
      if (out != nullptr) out[i] = byte;
    }
    return room >= recordedSize;
  }

  const RegistryTarget target = SplitTarget(registryKey, valueName);
  uint32_t foundType = 0;
  // The store works on local copies, so the caller's type stays as it was when the read fails.
  uint32_t foundSize = room;
  bool ok = false;
  std::vector<uint8_t> bytes;
  if (root == RegistryRoot::CurrentUser) {
    platform::RegistryStore& store = platform::UserRegistry();
    ok = store.QueryValue(target.key, target.name, &foundType, data, &foundSize) ==
         platform::RegistryStatus::Ok;
    if (ok && recording) {
      // A size query has no buffer; the recorded bytes come from the store.
      if (data != nullptr) {
        bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + foundSize);
      } else {
        // Playback expects as many bytes as the recorded size says, so a size query reads the
        // value a second time to get them. Should that read fail, zeros of the same length keep
        // the stream aligned.
        bytes.resize(foundSize);
        uint32_t again = foundSize;
        if (store.QueryValue(target.key, target.name, nullptr, bytes.data(), &again) !=
            platform::RegistryStatus::Ok)
          bytes.assign(foundSize, 0);
      }
    }
  }
  // Other roots hold nothing here: every read under them fails.
  if (recording) {
    WriteDemoTimeStamp();
    demoBuffer.WriteBits(0, 1);
    demoBuffer.WriteBits(kDemoRegistryRead, 5);
    demoBuffer.WriteBits(ok ? 1 : 0, 1);
    // A failed read records only its zero bit; playback returns at that bit and looks for no type,
    // size or bytes.
    if (ok) {
      demoBuffer.WriteBits(static_cast<int>(foundType), 32);
      demoBuffer.WriteBits(static_cast<int>(foundSize), 32);
      demoBuffer.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    }
  }
  if (ok) {
    if (type != nullptr) *type = foundType;
  }
  if (size != nullptr && (ok || foundSize > room)) *size = foundSize;
  return ok;
}

bool QuibAppBase::RegistryReadInteger(const std::string& valueName, int& value) {
  uint32_t type = 0;
  int32_t dword = 0;
  uint32_t size = 4;
  // The size alone does not tell a number from a short string: "85" fits into the four bytes, and
  // only the type check rejects it. The caller's value is assigned last, so a failure leaves its
  // default in place.
  if (!RegistryRead(valueName, &type, &dword, &size) || type != platform::kRegDword) return false;
  value = dword;
  return true;
}

bool QuibAppBase::RegistryReadBoolean(const std::string& valueName, bool& value) {
  int dword = 0;
  if (!RegistryReadInteger(valueName, dword)) return false;
  value = dword != 0;
  return true;
}

bool QuibAppBase::RegistryReadString(const std::string& valueName, std::string& value) {
  // This is the longest value that can be read as a string; a larger one makes the read fail
  // rather than come back cut.
  std::vector<char> text(4096);
  uint32_t type = 0;
  uint32_t size = static_cast<uint32_t>(text.size());
  if (!RegistryRead(valueName, &type, text.data(), &size)) return false;
  if (type != platform::kRegString && type != platform::kRegExpandString) return false;
  std::string result(text.data(), std::min<size_t>(size, text.size()));
  // Stored with or without its terminating zero.
  while (!result.empty() && result.back() == '\0') result.pop_back();
  value = result;
  return true;
}

// Splits the name as RegistryWrite does, so a name with a subkey path removes the value that was
// written under it. The result is dropped, so a failed delete goes unreported.
void QuibAppBase::RegistryEraseValue(const std::wstring& valueName) {
  if (registryKey.empty()) return;
  const RegistryTarget target = SplitTarget(registryKey, NarrowString(valueName));
  (void)platform::UserRegistry().DeleteValue(target.key, target.name);
}

void QuibAppBase::ReadSettings() {
  // Set before the key is checked, so it also holds for an application without a key.
  settingsRead = true;
  // An entry in the string table replaces the key; the present key is only the fallback.
  registryKey = NarrowString(GetString("RegistryKey", WidenString(registryKey)));
  if (registryKey.empty()) return;
  int value = 0;
  // Volumes are stored as whole percents, so 85 becomes 0.85. Each setting whose read fails keeps
  // the value the member already had.
  if (RegistryReadInteger("MusicVolume", value)) musicVolume = value / 100.0;
  if (RegistryReadInteger("SfxVolume", value)) sfxVolume = value / 100.0;
  if (RegistryReadInteger("Muted", value)) muteCount = value;
  if (RegistryReadInteger("ScreenMode", value)) windowed = value == 0;
  if (RegistryReadInteger("PreferredX", value)) preferredX = value;
  if (RegistryReadInteger("PreferredY", value)) preferredY = value;
  if (RegistryReadInteger("CustomCursors", value)) customCursorsEnabled = value != 0;
  bool vsync = false;
  if (RegistryReadBoolean("WaitForVSync", vsync)) waitForVSync = vsync;
  // The old mark must be read before the next line sets it to 1, or each run would seem to follow
  // an unfinished one. A 1 found here means that the earlier run never reached WriteSettings.
  if (RegistryReadInteger("InProgress", value)) previousRunEnded = value == 0;
  if (!screenSaverMode) (void)RegistryWriteInteger("InProgress", 1);
}

// Volumes are cut to whole percents, not rounded: 0.29 * 100 is slightly below 29 in double
// precision and is stored as 28. InProgress goes back to 0 here, which tells the next ReadSettings
// that this run ended in order.
void QuibAppBase::WriteSettings() {
  // One write of the file for them all, none when they are as stored.
  platform::RegistryStore::Batch batch(platform::UserRegistry());
  (void)RegistryWriteInteger("MusicVolume", static_cast<int>(musicVolume * 100));
  (void)RegistryWriteInteger("SfxVolume", static_cast<int>(sfxVolume * 100));
  // A mute that came only from automatic mutes (focus loss) is not kept.
  (void)RegistryWriteInteger("Muted", muteCount > autoMuteCount ? 1 : 0);
  (void)RegistryWriteInteger("ScreenMode", windowed ? 0 : 1);
  (void)RegistryWriteInteger("PreferredX", preferredX);
  (void)RegistryWriteInteger("PreferredY", preferredY);
  (void)RegistryWriteInteger("CustomCursors", customCursorsEnabled ? 1 : 0);
  (void)RegistryWriteInteger("InProgress", 0);
  (void)RegistryWriteBoolean("WaitForVSync", waitForVSync);
}

}  // namespace Quib
