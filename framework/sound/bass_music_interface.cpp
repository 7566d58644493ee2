/*
 * Keeps songs as engine handles in musicMap and plays, fades and stops them by id. LoadMusic reads
 * a file into memory, hands the bytes to the engine and stores the handle it gets; later calls
 * look the id up and return quietly when it is not there. The volume and the fade step live in the
 * song's record, and ApplyVolume carries the volume to the engine. FadeIn and FadeOut merely set
 * the step, so a fade moves only while Update is called again and again. Without an engine the map
 * stays empty, which keeps the lookups and loops from reaching the null pointer.
 */
#include "framework/sound/bass_music_interface.h"

#include <cctype>
#include <vector>

#include "framework/util/pak_interface.h"
#include "platform/audio_mixer.h"
#include "platform/music_engine.h"

namespace Quib {
namespace {

// The whole file through the pak file interface; false when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>* bytes) {
  // An empty file fails just as a missing one does, because the size must be above zero. Once
  // opened, the file is closed whether or not the seek, tell and read worked.
  PakFileHandle* file = PakFileOpen(fileName.c_str(), "rb");
  if (!file) return false;
  bool ok = PakFileSeek(file, 0, SEEK_END) == 0;
  const int32_t size = ok ? PakFileTell(file) : -1;
  ok = ok && size > 0 && PakFileSeek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = PakFileRead(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  PakFileClose(file);
  return ok;
}

}  // namespace

BassMusicInterface::BassMusicInterface(void* window, bool secondGeneration)
    : engine(platform::MusicEngine::Acquire(secondGeneration)) {
  if (!engine) return;  // works as the silent base
  // Initialising the engine must not change the system's wave-output volume.
  uint32_t saved = 0;
  const bool haveSaved = platform::GetWaveOutVolume(&saved);
  // HasConfig reports the kind of engine actually obtained, which may differ from secondGeneration
  // when another user made it first, so the arguments and load flags follow it and not the
  // parameter.
  if (engine->HasConfig()) {
    engine->Init(1, 44100, 0, window);
    engine->SetConfig(0, 2000);
  } else {
    engine->Init(-1, 44100, 0, window);
  }
  if (haveSaved) platform::SetWaveOutVolume(saved);
  engine->Start();
  maxMusicVolume = 40;
  musicLoadFlags = engine->HasConfig() ? 516 : 4;
}

BassMusicInterface::~BassMusicInterface() {
  // Stop and Free still go through the engine pointer, so they must come before Release gives up
  // this object's use of it.
  if (!engine) return;
  engine->Stop();
  engine->Free();
  platform::MusicEngine::Release();
}

BassMusicInfo* BassMusicInterface::Find(int songId) {
  auto it = musicMap.find(songId);
  return it == musicMap.end() ? nullptr : &it->second;
}

const BassMusicInfo* BassMusicInterface::Song(int songId) const {
  auto it = musicMap.find(songId);
  return it == musicMap.end() ? nullptr : &it->second;
}

void BassMusicInterface::ApplyVolume(const BassMusicInfo& info) {
  // The engine takes whole percents and the cast truncates: a volume of 0.337 is sent as 33.
  engine->ChannelSetAttributes(info.Handle(), -1, static_cast<int>(info.volume * 100), -101);
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
  if (!engine) return false;
  std::string ext;
  const size_t dot = fileName.rfind('.');
  // The extension alone picks the loader. It is lowered first, so "upper.OGG" becomes "ogg" and
  // opens as a stream, while a name without a dot leaves ext empty and is tried as a module.
  if (dot != std::string::npos) {
    ext = fileName.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(fileName, &bytes)) return false;
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  BassMusicInfo info;
  if (ext == "wav" || ext == "ogg" || ext == "mp3") {
    // The engine copies the bytes, so nothing stays allocated here.
    info.hstream = engine->StreamCreateFile(true, bytes.data(), 0, length, 0);
  } else {
    info.hmodule = engine->MusicLoad(true, bytes.data(), 0, length, musicLoadFlags);
  }
  // A zero handle means the engine refused the data, and nothing is stored, so the id stays
  // unknown to the other methods.
  if (info.Handle() == 0) return false;
  // emplace does not overwrite, so a second load under a used id returns true although the song
  // played by that id is still the first one.
  if (!musicMap.emplace(songId, info).second) {
    FreeSong(info);  // the id is taken: the old song stays, the new one goes
  }
  return true;
}

void BassMusicInterface::FreeSong(const BassMusicInfo& info) {
  if (info.hstream) {
    engine->StreamFree(info.hstream);
  } else {
    engine->MusicFree(info.hmodule);
  }
}

// Packs an order number into the position value: the low 16 bits hold the order and the top bit is
// set. Order 2 gives 0x80000002, which is negative as int32_t and so widens to 0xFFFFFFFF80000002.
// The channel is stopped before the seek, and the flags are in place before it sounds.
void BassMusicInterface::PlayModuleAt(uint32_t handle, int offset, uint32_t flags) {
  engine->ChannelStop(handle);
  const int32_t position =
      static_cast<int32_t>((static_cast<uint32_t>(offset) & 0xFFFF) | 0x80000000u);
  engine->ChannelSetPosition(handle, static_cast<uint64_t>(static_cast<int64_t>(position)));
  engine->ChannelSetFlags(handle, flags);
  engine->ChannelPlay(handle, false);
}

void BassMusicInterface::PlayStream(uint32_t handle, bool restart, uint32_t flags) {
  engine->ChannelSetFlags(handle, flags);
  engine->ChannelPlay(handle, restart);
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  // Starting a song undoes earlier fades and volume changes: it begins at its cap, and a zero step
  // makes Update pass it by.
  info->volume = info->volumeCap;
  info->volumeAdd = 0;
  ApplyVolume(*info);
  engine->ChannelStop(info->Handle());
  if (info->hmodule) {
    uint32_t flags = noLoop ? 0 : platform::kMusicLoop;
    if (engine->HasConfig()) flags |= 0x8200;
    PlayModuleAt(info->hmodule, offset, flags);
  } else {
    // An offset of -1 asks for no restart, while any other value starts the stream over. A
    // positive offset is therefore sought after the start, since a restart would lose it.
    PlayStream(info->hstream, offset != -1, noLoop ? 0 : platform::kMusicLoop);
    if (offset > 0) engine->ChannelSetPosition(info->hstream, static_cast<uint64_t>(offset));
  }
}

// Leaves the volume as it is, so the ramp climbs from the song's present level, for example from 0
// after StopMusic. A module with offset -1 is simply restarted, without new loop flags; otherwise
// the order is packed as in PlayMusic.
void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  info->volumeAdd = speed;
  info->stopOnFade = noLoop;
  engine->ChannelStop(info->Handle());
  ApplyVolume(*info);
  if (info->hmodule) {
    if (offset == -1) {
      engine->ChannelPlay(info->hmodule, true);
    } else {
      uint32_t flags = noLoop ? 0 : platform::kMusicLoop;
      if (engine->HasConfig()) flags |= 0x200;
      PlayModuleAt(info->hmodule, offset, flags);
    }
  } else {
    PlayStream(info->hstream, offset != -1, noLoop ? 0 : platform::kMusicLoop);
    if (offset > 0) engine->ChannelSetPosition(info->hstream, static_cast<uint64_t>(offset));
  }
}

void BassMusicInterface::FadeOut(int songId, bool stopWhenSilent, double speed) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  // A song already at volume 0 gets no downward step. If its step is 0 too, Update skips it and it
  // is never stopped, even with stopWhenSilent set.
  if (info->volume != 0) info->volumeAdd = -speed;
  info->stopOnFade = stopWhenSilent;
}

void BassMusicInterface::FadeOutAll(bool stopWhenSilent, double speed) {
  for (auto& [id, info] : musicMap) {
    // Unlike FadeOut, this gives silent songs the step as well, so the next Update handles them
    // too.
    info.volumeAdd = -speed;
    info.stopOnFade = stopWhenSilent;
  }
}

void BassMusicInterface::Update() {
  for (auto& [id, info] : musicMap) {
    // A zero step means no fade is running, which also spares the engine a volume call for songs
    // at rest.
    if (info.volumeAdd == 0) continue;
    if (info.StepFade() && info.stopOnFade) engine->ChannelStop(info.Handle());
    ApplyVolume(info);
  }
}

void BassMusicInterface::StopMusic(int songId) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  // The record is silenced along with the channel, so a later FadeIn rises from 0. The song stays
  // loaded and can be played again.
  info->volume = 0;
  engine->ChannelStop(info->Handle());
}

void BassMusicInterface::StopAllMusic() {
  for (auto& [id, info] : musicMap) {
    info.volume = 0;
    engine->ChannelStop(info.Handle());
  }
}

void BassMusicInterface::UnloadMusic(int songId) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  // StopMusic and FreeSong both need the record, so the erase that makes info dangle has to come
  // last.
  StopMusic(songId);
  FreeSong(*info);
  musicMap.erase(songId);
}

void BassMusicInterface::UnloadAllMusic() {
  StopAllMusic();
  for (auto& [id, info] : musicMap) FreeSong(info);
  musicMap.clear();
}

void BassMusicInterface::PauseMusic(int songId) {
  if (BassMusicInfo* info = Find(songId)) engine->ChannelPause(info->Handle());
}

void BassMusicInterface::PauseAllMusic() {
  for (auto& [id, info] : musicMap) {
    // Pausing just the playing channels, and resuming just the paused ones in ResumeAllMusic,
    // keeps stopped songs from starting when music resumes.
    if (engine->ChannelIsActive(info.Handle()) == platform::kMusicPlaying) {
      engine->ChannelPause(info.Handle());
    }
  }
}

void BassMusicInterface::ResumeMusic(int songId) {
  if (BassMusicInfo* info = Find(songId)) engine->ChannelPlay(info->Handle(), false);
}

void BassMusicInterface::ResumeAllMusic() {
  for (auto& [id, info] : musicMap) {
    if (engine->ChannelIsActive(info.Handle()) == platform::kMusicPaused) {
      engine->ChannelPlay(info.Handle(), false);
    }
  }
}

void BassMusicInterface::SetSongVolume(int songId, double volume) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  // The value is stored as given, without a look at volumeCap; PlayMusic later puts the volume
  // back to the cap.
  info->volume = volume;
  ApplyVolume(*info);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double maximum) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  info->volumeCap = maximum;
  // Lowering the cap pulls a louder song down at once, but raising it leaves the present volume
  // alone.
  if (info->volume > maximum) info->volume = maximum;
  ApplyVolume(*info);
}

bool BassMusicInterface::IsPlaying(int songId) {
  BassMusicInfo* info = Find(songId);
  return info && engine->ChannelIsActive(info->Handle()) == platform::kMusicPlaying;
}

void BassMusicInterface::SetVolume(double volume) {
  // This method does not go through Find, so it needs its own check for a missing engine.
  if (!engine) return;
  if (engine->HasConfig()) {
    engine->SetConfig(platform::kMusicConfigMusicVolume, static_cast<uint32_t>(volume * 100));
    engine->SetConfig(platform::kMusicConfigStreamVolume, static_cast<uint32_t>(volume * 100));
  } else {
    // The other kind of engine has a scale that tops out at maxMusicVolume: 0.5 gives 40 * 0.5 =
    // 20 for the three volumes, where the branch above sends 50.
    const int a = static_cast<int>(maxMusicVolume * volume);
    engine->SetGlobalVolumes(a, a, a);
  }
}

void BassMusicInterface::SetMusicAmplify(int songId, double amplify) {
  BassMusicInfo* info = Find(songId);
  if (!info) return;
  engine->MusicSetAttribute(info->Handle(), platform::kMusicAttribAmplify,
                            static_cast<uint32_t>(amplify * 100));
}

}  // namespace Quib
