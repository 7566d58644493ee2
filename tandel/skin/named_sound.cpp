/*
 * Plays sound effects by file name through the sound manager and keeps the instances it gets in
 * one table, keyed by handle. play_named_sound first sweeps ended sounds out of that table, then
 * loads, starts and files the new one; play_sound_variant picks a numbered name and hands it on to
 * play_named_sound. The other handle calls look the instance up afresh, so a handle already swept
 * or stopped simply finds nothing. Table, counter and manager override share one static state
 * without a lock, so calls from several threads must not overlap.
 */
#include "tandel/skin/named_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/app_instance.h"
#include "libs/io/file_system.h"
#include "platform/file_names.h"
#include "platform/random.h"
#include "tandel/skin/resource_manager.h"

namespace orvan::tandel {

namespace {

struct Sounds {
  std::map<uint32_t, Quib::SoundInstance*> table;
  uint32_t counter = 1;
  Quib::SoundManager* manager = nullptr;
};

Sounds& sounds() {
  static Sounds state;
  return state;
}

Quib::SoundManager* manager() {
  // Asked for again at each play, so an application created after the first call is picked up.
  if (sounds().manager != nullptr) return sounds().manager;
  return Quib::gQuibAppBase != nullptr ? Quib::gQuibAppBase->soundManager : nullptr;
}

Quib::SoundInstance* find(int handle) {
  auto& table = sounds().table;
  // A handle past the int range reaches callers as a negative number; the cast restores the
  // unsigned key it was filed under.
  auto it = table.find(static_cast<uint32_t>(handle));
  return it == table.end() ? nullptr : it->second;
}

// Variants packed into an archive count as those on the disk.
bool exists(const std::string& path) { return data_file_exists(path); }

void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_u16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

// The table is left as it is and its instances came from the former manager, so call
// reset_named_sounds before changing managers.
void set_named_sound_manager(Quib::SoundManager* m) { sounds().manager = m; }

void write_placeholder_wave(const std::string& path) {
  (void)create_directories_for(path.c_str());
  const std::string disk = platform::ResolveFileName(path);
  // Never over an existing file.
  std::FILE* file = platform::OpenFile(disk, "wbx");
  if (file == nullptr) return;
  unsigned char header[20], format[18], data[12];
  std::copy_n("RIFF", 4, header);
  // The RIFF size leaves out its own 8 leading bytes: 50 - 8 = 42, made up of 4 for WAVE, 8 + 18
  // for the format chunk and 8 + 4 for the data chunk.
  put_u32(header + 4, 42);
  std::copy_n("WAVE", 4, header + 8);
  std::copy_n("fmt ", 4, header + 12);
  put_u32(header + 16, 18);
  put_u16(format, 1);
  put_u16(format + 2, 1);
  put_u32(format + 4, 22050);
  // Bytes per second: 22050 samples of one 16-bit channel at 2 bytes each.
  put_u32(format + 8, 44100);
  put_u16(format + 12, 2);
  put_u16(format + 14, 16);
  put_u16(format + 16, 18);
  std::copy_n("data", 4, data);
  put_u32(data + 4, 4);
  put_u32(data + 8, 0);
  std::fwrite(header, 1, sizeof(header), file);
  std::fwrite(format, 1, sizeof(format), file);
  std::fwrite(data, 1, sizeof(data), file);
  std::fclose(file);
}

int play_named_sound(const std::string& file_name, bool loop) {
  std::string name = file_name;
  std::replace(name.begin(), name.end(), '/', '\\');
  auto& table = sounds().table;
  // An ended sound keeps its entry until this sweep or a stop or reset. erase returns the next
  // iterator, so the loop never steps from a removed entry.
  for (auto it = table.begin(); it != table.end();) {
    if (!it->second->IsPlaying()) {
      it->second->Release();
      it = table.erase(it);
    } else {
      ++it;
    }
  }
  Quib::SoundManager* m = manager();
  if (m == nullptr) return 0;
  const SplitPath parts = split_path(name.c_str());
  // A bare name stays beside the program rather than at the file system's root.
  const std::string folder(parts.folder.view());
  // The extension is dropped, so data/sounds/click.ogg is asked for as data\sounds\click.
  const std::string base =
      (folder.empty() ? std::string() : folder + "\\") + std::string(parts.name.view());
  const int id = m->LoadSoundByName(base);
  if (id == -1) {
    write_placeholder_wave(base + ".wav");
    return 0;
  }
  Quib::SoundInstance* instance = m->GetSoundInstance(static_cast<unsigned int>(id));
  if (instance == nullptr) return 0;
  Sounds& state = sounds();
  // Taken only once there is an instance, so a failed play uses up no number. On wrapping the
  // counter skips 0, which stands for nothing playing.
  const uint32_t handle = state.counter;
  if (++state.counter == 0) state.counter = 1;
  instance->Play(loop, false);
  table[handle] = instance;
  return static_cast<int>(handle);
}

int play_sound_variant(const std::string& file_name, bool loop) {
  const SplitPath parts = split_path(file_name.c_str());
  const std::string folder(parts.folder.view());
  const std::string base =
      (folder.empty() ? std::string() : folder + "\\") + std::string(parts.name.view());
  const std::string extension(parts.extension.view());
  std::vector<std::string> variants;
  // Counting ends at the first number without a file: with _0, _1 and _3 present the list holds _0
  // and _1.
  for (int n = 0;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    bool counts = false;
    if (!extension.empty()) {
      candidate += extension;
      counts = exists(candidate);
    } else {
      // One hit is enough, and the candidate stays bare because play_named_sound drops the
      // extension anyway.
      for (const char* ext : {".wav", ".ogg", ".mp3", ".au"})
        if (exists(candidate + ext)) {
          counts = true;
          break;
        }
    }
    if (!counts) break;
    variants.push_back(candidate);
  }
  if (variants.empty()) return play_named_sound(file_name, loop);
  const double r = platform::rand();
  // Adding 0.5 before the cut rounds to the nearest index. With three variants r = 0 gives 0, r =
  // 16383 gives 1 (1.49997 cut) and r = 32767 gives 2 (2.5 cut), so the first and last each cover
  // half the span of the middle one. The min keeps the index inside the list.
  const auto index = static_cast<std::size_t>(
      std::trunc(static_cast<double>(variants.size() - 1) * r / 32767.0 + 0.5));
  return play_named_sound(variants[std::min(index, variants.size() - 1)], loop);
}

bool stop_named_sound(int handle) {
  Quib::SoundInstance* instance = find(handle);
  if (instance == nullptr) return false;
  instance->Stop();
  instance->Release();
  sounds().table.erase(static_cast<uint32_t>(handle));
  return true;
}

bool is_named_sound_playing(int handle) {
  Quib::SoundInstance* instance = find(handle);
  return instance != nullptr && instance->IsPlaying();
}

bool set_named_sound_volume(int handle, int percent) {
  // The division yields a double, which selects the other overload instead of calling this one
  // again; 40 becomes 0.4.
  return set_named_sound_volume(handle, percent / 100.0);
}

bool set_named_sound_volume(int handle, double volume) {
  Quib::SoundInstance* instance = find(handle);
  if (instance == nullptr) return false;
  instance->SetVolume(volume);
  return true;
}

int named_sound_volume(int handle) {
  Quib::SoundInstance* instance = find(handle);
  // The fraction is cut, not rounded: 0.456 reads as 45. An unknown handle reads as 0, just like a
  // silent sound.
  return instance == nullptr ? 0 : static_cast<int>(std::trunc(instance->GetVolume() * 100));
}

void set_sfx_volume_percent(int percent) {
  if (Quib::gQuibAppBase != nullptr) Quib::gQuibAppBase->SetSfxVolume(percent / 100.0);
}
int sfx_volume_percent() {
  return Quib::gQuibAppBase == nullptr
             ? 0
             : static_cast<int>(std::trunc(Quib::gQuibAppBase->GetSfxVolume() * 100));
}
void set_music_volume_percent(int percent) {
  if (Quib::gQuibAppBase != nullptr) Quib::gQuibAppBase->SetMusicVolume(percent / 100.0);
}
int music_volume_percent() {
  return Quib::gQuibAppBase == nullptr
             ? 0
             : static_cast<int>(std::trunc(Quib::gQuibAppBase->GetMusicVolume() * 100));
}

void reset_named_sounds() {
  Sounds& state = sounds();
  // Instances are released without a Stop, and the manager override stays as it was set.
  for (auto& [handle, instance] : state.table) instance->Release();
  state.table.clear();
  state.counter = 1;
}

}  // namespace orvan::tandel
