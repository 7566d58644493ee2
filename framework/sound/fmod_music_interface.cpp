/*
 * Plays music through the sample engine, either as a module or as a decoded sample, with one map
 * entry per song id. The load methods fill the map, and the play, fade and stop methods look the
 * song up and address the engine by module handle, or by song id for samples. Samples go through a
 * WAV cache on disk shared with the sound manager, so an OGG source is decoded again only when its
 * cache is missing, older or unusable. Fades are only recorded by FadeIn and FadeOut; Update has
 * to be called repeatedly to carry them out.
 */
#include "framework/sound/fmod_music_interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/sound/d_sound_manager.h"
#include "framework/util/path_utils.h"
#include "framework/util/system_folders.h"
#include "platform/file_names.h"

namespace Quib {
namespace {

// Writes the low 16 bits with the low byte first, as RIFF files need, whatever the byte order of
// the machine; higher bits are dropped.
void MusicPutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void MusicPutU32(std::string& out, uint32_t v) {
  MusicPutU16(out, v & 0xFFFF);
  MusicPutU16(out, v >> 16);
}

// The "xor " mask of a cache file the sound manager wrote (0: plain), read
// from the chunks before "data"; a damaged file counts as plain.
uint8_t CacheMask(const std::string& path) {
  FILE* file = platform::OpenFile(path, "rb");
  if (!file) return 0;
  // Stays 0 unless an "xor " chunk is found and its byte can be read, so a missing, foreign or
  // cut-off file needs no unmasking.
  uint8_t mask = 0;
  unsigned char head[12];
  if (std::fread(head, 1, 12, file) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0) {
    unsigned char chunk[8];
    // Walks the chunk headers and skips each body by its size. The walk ends at "data", since the
    // mask is looked for only before the samples.
    while (std::fread(chunk, 1, 8, file) == 8 && std::memcmp(chunk, "data", 4) != 0) {
      const uint32_t size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 |
                            static_cast<uint32_t>(chunk[7]) << 24;
      if (std::memcmp(chunk, "xor ", 4) == 0) {
        // An empty chunk leaves the mask at 0, and a failed read sets it back to 0.
        if (size >= 1 && std::fread(&mask, 1, 1, file) != 1) mask = 0;
        break;
      }
      // The sound manager writes its chunks without pad bytes.
      if (size > 0x7FFFFFFF || std::fseek(file, static_cast<long>(size), SEEK_CUR) != 0) break;
    }
  }
  std::fclose(file);
  return mask;
}

// Channels, bits and bytes per frame of a sample mode.
struct SampleShape {
  // Members are initialised in the order of their declaration, so blockAlign has to stay after
  // channels and bits. A 16-bit stereo mode gives 2 * 16 / 8 = 4 bytes per frame, an 8-bit mono
  // mode gives 1.
  explicit SampleShape(uint32_t mode)
      : channels((mode & platform::kSampleMono) ? 1 : 2),
        bits((mode & platform::kSample8Bits) ? 8 : 16),
        blockAlign(channels * bits / 8) {}
  uint32_t channels;
  uint32_t bits;
  uint32_t blockAlign;
};

}  // namespace

// The engine may be null. The loaders then fail and musicMap stays empty, which is why the methods
// that first find a song use the engine without checking it.
FModMusicInterface::FModMusicInterface(void*) : engine(platform::SampleEngine::Acquire()) {}

FModMusicInterface::~FModMusicInterface() {
  if (!engine) return;
  // Each song is stopped before its data is freed, and the engine is released only after all songs
  // are gone.
  for (auto& [id, info] : musicMap) {
    Stop(id, info);
    if (info.sample) engine->SampleFree(info.sample);
    if (info.module) engine->FreeSong(info.module);
  }
  platform::SampleEngine::Release();
}

FModMusicInfo* FModMusicInterface::Find(int songId) {
  auto it = musicMap.find(songId);
  return it == musicMap.end() ? nullptr : &it->second;
}

const FModMusicInfo* FModMusicInterface::Song(int songId) const {
  auto it = musicMap.find(songId);
  return it == musicMap.end() ? nullptr : &it->second;
}

// The engine volume is the product of the global volume, the song's own and the maximum for its
// kind, truncated to an integer. With both at 0.5 a song gets a quarter of the maximum. Modules
// are addressed by handle, samples by the song id they were started under.
void FModMusicInterface::ApplyVolume(int songId, const FModMusicInfo& info) {
  if (info.module) {
    engine->SetMasterVolume(info.module,
                            static_cast<int>(globalVolume * info.volume * maxMusicVolume));
  } else {
    engine->SetVolume(songId, static_cast<int>(globalVolume * info.volume * maxSampleVolume));
  }
}

void FModMusicInterface::Stop(int songId, const FModMusicInfo& info) {
  if (info.module) {
    engine->StopSong(info.module);
  } else {
    engine->StopSound(songId);
  }
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
  if (!engine) return false;
  platform::SampleEngine::Song* module = engine->LoadSong(fileName.c_str());
  if (!module) return false;
  FModMusicInfo info;
  info.module = module;
  // An id that is already taken keeps its song: the new module is freed, and the call still
  // reports success.
  if (!musicMap.emplace(songId, info).second) engine->FreeSong(module);  // the old one stays
  return true;
}

std::string FModMusicInterface::SampleCachePath(const std::string& fileName) {
  // Relative names keep their folders, so songs of one base name stay apart.
  std::string path = DSoundManager::CachePath(fileName);
  // CachePath gives an empty result for a name that is not relative; such a file is cached by its
  // file name under the data folder.
  if (path.empty()) path = GetDataFolder() + "cached\\" + PathFileName(fileName, true) + ".wav";
  return path;
}

// Returns a sample that the caller has to free or store in the map, or null if neither cache nor
// source can be loaded. The name comes without extension, and ".ogg" is added for the source.
platform::SampleEngine::Sample* FModMusicInterface::LoadCachedSample(const std::string& fileName) {
  if (!engine) return nullptr;
  const std::string cachePath = SampleCachePath(fileName);
  const std::string source = fileName + ".ogg";
  // The folder must exist before the cache file is opened for writing further down.
  CreateFolderPath(PathFolder(cachePath));
  uint64_t cacheTime = 0, sourceTime = 0;
  const bool haveCache = DSoundManager::GetFileWriteTime(cachePath, &cacheTime);
  const bool haveSource = DSoundManager::GetFileWriteTime(source, &sourceTime);
  // The cache counts as fresh when its write time equals the source's or is later, and also when
  // there is no source on the disk to compare with. If loading it fails, control falls through to
  // decoding the source.
  if (haveCache && (!haveSource || sourceTime <= cacheTime)) {
    if (auto* sample = engine->SampleLoad(-1, cachePath.c_str(), 0, 0, 0)) {
      // The sound manager's copy of the same source holds masked samples.
      if (const uint8_t mask = CacheMask(cachePath)) {
        const SampleShape shape(engine->SampleGetMode(sample));
        // SampleGetLength counts frames while the lock takes bytes, hence the factor.
        const uint32_t length = engine->SampleGetLength(sample) * shape.blockAlign;
        void* part1 = nullptr;
        void* part2 = nullptr;
        uint32_t length1 = 0, length2 = 0;
        if (engine->SampleLock(sample, 0, static_cast<int>(length), &part1, &part2, &length1,
                               &length2)) {
          auto* bytes = static_cast<uint8_t*>(part1);
          // XOR with the same byte undoes the mask, so the samples are changed in place and the
          // cache file on disk stays masked.
          for (uint32_t i = 0; i < length1; ++i) bytes[i] ^= mask;
          engine->SampleUnlock(sample, part1, part2, length1, length2);
          return sample;
        }
        engine->SampleFree(sample);  // still masked: the source is decoded below
      } else {
        return sample;
      }
    }
  }
  // Reached when the cache is missing, older than the source, not loadable or could not be
  // unmasked.
  platform::SampleEngine::Sample* sample = engine->SampleLoad(-1, source.c_str(), 0, 0, 0);
  if (!sample) return nullptr;

  const uint32_t mode = engine->SampleGetMode(sample);
  int frequency = 0;
  engine->SampleGetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
  const SampleShape shape(mode);
  const uint32_t length = engine->SampleGetLength(sample) * shape.blockAlign;
  void* part1 = nullptr;
  void* part2 = nullptr;
  uint32_t length1 = 0, length2 = 0;
  // Writing the cache is optional: if the lock or the open fails, the decoded sample is returned
  // all the same and the next load decodes again.
  if (engine->SampleLock(sample, 0, static_cast<int>(length), &part1, &part2, &length1, &length2)) {
    if (FILE* out = platform::OpenFile(cachePath, "wb")) {
      // The sound manager shares the file: its "dep " chunk names the source
      // and its write time, so a newer source is decoded again there too.
      const uint32_t n = static_cast<uint16_t>(source.size());
      std::string header = "RIFF";
      // The RIFF size is 4 for "WAVE", 24 for the fmt chunk, 8 + 10 + n for "dep " and 8 for the
      // data header, plus the samples. For the source "a.ogg", n is 5 and the size is length + 59.
      MusicPutU32(header, length + 54 + n);
      header += "WAVEfmt ";
      MusicPutU32(header, 16);
      MusicPutU16(header, 1);
      MusicPutU16(header, shape.channels);
      MusicPutU32(header, static_cast<uint32_t>(frequency));
      MusicPutU32(header, shape.blockAlign * static_cast<uint32_t>(frequency));
      MusicPutU16(header, shape.blockAlign);
      MusicPutU16(header, shape.bits);
      header += "dep ";
      // The chunk body holds 2 bytes of name length, n bytes of name and 8 bytes of write time. No
      // pad byte follows an odd size, which matches how CacheMask skips chunks.
      MusicPutU32(header, n + 10);
      MusicPutU16(header, n);
      header.append(source, 0, n);
      // The 64-bit time is split into two halves, the low one first.
      MusicPutU32(header, static_cast<uint32_t>(sourceTime));
      MusicPutU32(header, static_cast<uint32_t>(sourceTime >> 32));
      header += "data";
      MusicPutU32(header, length);
      std::fwrite(header.data(), 1, header.size(), out);
      std::fwrite(part1, 1, length1, out);
      std::fclose(out);
    }
    engine->SampleUnlock(sample, part1, part2, length1, length2);
  }
  return sample;
}

// As in LoadMusic, an id in use keeps its old song and the new sample is freed, with true as the
// result.
bool FModMusicInterface::LoadSample(int songId, const std::string& fileName, bool repeat) {
  platform::SampleEngine::Sample* sample = LoadCachedSample(fileName);
  if (!sample) return false;
  FModMusicInfo info;
  info.sample = sample;
  info.repeat = repeat;
  if (!musicMap.emplace(songId, info).second) engine->SampleFree(sample);
  return true;
}

// Joins an intro and a loop part into one new sample, so the change from one to the other needs no
// second channel. Both sources are temporary and are freed on each way out.
bool FModMusicInterface::LoadSample(int songId, const std::string& introFileName,
                                    const std::string& loopFileName, bool repeat) {
  platform::SampleEngine::Sample* intro = LoadCachedSample(introFileName);
  platform::SampleEngine::Sample* loop = LoadCachedSample(loopFileName);
  // Either pointer may be null here, since one part can load while the other fails.
  auto freeBoth = [&] {
    if (intro) engine->SampleFree(intro);
    if (loop) engine->SampleFree(loop);
  };
  if (!intro || !loop) {
    freeBoth();
    return false;
  }
  int introFrequency = 0, loopFrequency = 0;
  engine->SampleGetDefaults(intro, &introFrequency, nullptr, nullptr, nullptr);
  engine->SampleGetDefaults(loop, &loopFrequency, nullptr, nullptr, nullptr);
  const uint32_t mode = engine->SampleGetMode(intro);
  // The raw frames are placed one after the other, so both parts must agree in frequency and in
  // mode, which includes channels and sample width.
  if (introFrequency != loopFrequency || mode != engine->SampleGetMode(loop)) {
    freeBoth();
    return false;
  }
  const uint32_t introLength = engine->SampleGetLength(intro);
  const uint32_t loopLength = engine->SampleGetLength(loop);
  platform::SampleEngine::Sample* joined =
      engine->SampleAlloc(-1, static_cast<int>(introLength + loopLength),
                          mode | platform::kSampleLoopNormal, introFrequency, 255, 128, 0);
  if (!joined) {
    freeBoth();
    return false;
  }
  // Engine lengths are in frames, copy offsets in bytes. With 4 bytes per frame and an intro of
  // 1000 frames, the loop part starts at byte 4000.
  const uint32_t h = SampleShape(mode).blockAlign;
  void* out1 = nullptr;
  void* out2 = nullptr;
  uint32_t outLength1 = 0, outLength2 = 0;
  if (engine->SampleLock(joined, 0, static_cast<int>((introLength + loopLength) * h), &out1, &out2,
                         &outLength1, &outLength2)) {
    // Copies one part to the byte offset at, limited to the room left in the target. If the source
    // cannot be locked, that stretch is left as it was allocated.
    auto copy = [&](platform::SampleEngine::Sample* from, uint32_t frames, uint32_t at) {
      void* p1 = nullptr;
      void* p2 = nullptr;
      uint32_t l1 = 0, l2 = 0;
      if (engine->SampleLock(from, 0, static_cast<int>(frames * h), &p1, &p2, &l1, &l2)) {
        std::memcpy(static_cast<uint8_t*>(out1) + at, p1, std::min(l1, outLength1 - at));
        engine->SampleUnlock(from, p1, p2, l1, l2);
      }
    };
    copy(intro, introLength, 0);
    copy(loop, loopLength, introLength * h);
    engine->SampleUnlock(joined, out1, out2, outLength1, outLength2);
  }
  // The joined sample holds its own copy of the frames, so the two parts are no longer needed.
  freeBoth();
  engine->SampleSetLoopPoints(joined, static_cast<int>(introLength), static_cast<int>(loopLength));
  FModMusicInfo info;
  info.sample = joined;
  info.repeat = repeat;
  if (!musicMap.emplace(songId, info).second) engine->SampleFree(joined);
  return true;
}

// Starts at the song's volume cap and cancels a running fade. The offset and noLoop apply to
// modules only; a sample repeats according to the flag given when it was loaded.
void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  info->volume = info->volumeCap;
  info->volumeAdd = 0;
  if (info->module) {
    ApplyVolume(songId, *info);
    engine->SetLooping(info->module, noLoop ? 1 : 2);
    engine->PlaySong(info->module);
    engine->SetOrder(info->module, offset);
  } else {
    // Loop mode and volume are set under the song id, so the sample has to be started there first.
    engine->PlaySound(songId, info->sample);
    engine->SetLoopMode(songId,
                        info->repeat ? platform::kSampleLoopNormal : platform::kSampleLoopOff);
    ApplyVolume(songId, *info);
  }
}

// Keeps the current volume as the starting point, so a song that is fading out turns round without
// a jump. A song that is already playing is not restarted, and an offset of -1 leaves a module's
// position alone.
void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  info->volumeAdd = speed;
  if (info->module) {
    ApplyVolume(songId, *info);
    engine->SetLooping(info->module, noLoop ? 1 : 2);
    if (!engine->IsPlaying(info->module)) engine->PlaySong(info->module);
    if (offset != -1) engine->SetOrder(info->module, offset);
  } else {
    if (!engine->IsPlaying(songId)) {
      engine->PlaySound(songId, info->sample);
      engine->SetLoopMode(songId,
                          info->repeat ? platform::kSampleLoopNormal : platform::kSampleLoopOff);
    }
    ApplyVolume(songId, *info);
  }
}

// Only stores the direction and what to do at the end; the volume changes in later calls of
// Update. The speed is given as a positive number and negated here.
void FModMusicInterface::FadeOut(int songId, bool stopWhenSilent, double speed) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  info->volumeAdd = -speed;
  info->stopOnFade = stopWhenSilent;
}

void FModMusicInterface::FadeOutAll(bool stopWhenSilent, double speed) {
  for (auto& [id, info] : musicMap) {
    info.volumeAdd = -speed;
    info.stopOnFade = stopWhenSilent;
  }
}

// Moves each song with a fade under way by one step, so fades progress only as often as this is
// called. A song is stopped when StepFade returns true and the fade-out asked for it.
void FModMusicInterface::Update() {
  for (auto& [id, info] : musicMap) {
    if (info.volumeAdd == 0) continue;
    if (info.StepFade() && info.stopOnFade) Stop(id, info);
    ApplyVolume(id, info);
  }
}

void FModMusicInterface::StopMusic(int songId) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  // With the volume at 0 a later FadeIn begins from silence, while PlayMusic goes back to the cap.
  info->volume = 0;
  Stop(songId, *info);
}

void FModMusicInterface::StopAllMusic() {
  for (auto& [id, info] : musicMap) {
    info.volume = 0;
    Stop(id, info);
  }
}

void FModMusicInterface::PauseMusic(int songId) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  if (info->module) {
    engine->SetPaused(info->module, true);
  } else {
    engine->SetPaused(songId, true);
  }
}

void FModMusicInterface::ResumeMusic(int songId) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  if (info->module) {
    engine->SetPaused(info->module, false);
  } else {
    engine->SetPaused(songId, false);
  }
}

// Leaves the volume cap and a running fade alone: the fade goes on from the new value, and the
// next PlayMusic returns to the cap.
void FModMusicInterface::SetSongVolume(int songId, double volume) {
  FModMusicInfo* info = Find(songId);
  if (!info) return;
  info->volume = volume;
  ApplyVolume(songId, *info);
}

bool FModMusicInterface::IsPlaying(int songId) {
  FModMusicInfo* info = Find(songId);
  if (!info) return false;
  return info->module ? engine->IsPlaying(info->module) : engine->IsPlaying(songId);
}

// The songs' own volumes are not changed, only multiplied by the new factor, so their relation to
// one another is kept when the global volume is raised again.
void FModMusicInterface::SetVolume(double volume) {
  globalVolume = volume;
  for (auto& [id, info] : musicMap) ApplyVolume(id, info);
}

}  // namespace Quib
