#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "framework/sound/music_interface.h"

namespace platform {
class MusicEngine;
}

namespace Quib {

struct BassMusicInfo : MusicFade {
  uint32_t hmodule = 0;
  uint32_t hstream = 0;
  uint32_t Handle() const { return hmodule ? hmodule : hstream; }
};

// Music over the channel-and-handle engine: modules, and streams of WAVE,
// Ogg Vorbis and MP3 files read whole through the pak file interface.
class BassMusicInterface : public MusicInterface {
 public:
  // Without the engine it loads and plays nothing. The generation
  // (whether the engine has configuration options) is chosen by the first user.
  explicit BassMusicInterface(void* window, bool secondGeneration = true);
  ~BassMusicInterface() override;
  BassMusicInterface(const BassMusicInterface&) = delete;
  BassMusicInterface& operator=(const BassMusicInterface&) = delete;

  bool LoadMusic(int songId, const std::string& fileName) override;
  void PlayMusic(int songId, int offset, bool noLoop) override;
  void StopMusic(int songId) override;
  void PauseMusic(int songId) override;
  void ResumeMusic(int songId) override;
  void StopAllMusic() override;
  void UnloadMusic(int songId) override;
  void UnloadAllMusic() override;
  void PauseAllMusic() override;
  void ResumeAllMusic() override;
  void FadeIn(int songId, int offset, double speed, bool noLoop) override;
  void FadeOut(int songId, bool stopWhenSilent, double speed) override;
  void FadeOutAll(bool stopWhenSilent, double speed) override;
  void SetSongVolume(int songId, double volume) override;
  void SetSongMaxVolume(int songId, double maximum) override;
  bool IsPlaying(int songId) override;
  void SetVolume(double volume) override;
  void SetMusicAmplify(int songId, double amplify) override;
  void Update() override;

  // For tests: the song record, null when the id is not loaded.
  const BassMusicInfo* Song(int songId) const;
  platform::MusicEngine* Engine() { return engine; }

 private:
  BassMusicInfo* Find(int songId);
  void ApplyVolume(const BassMusicInfo& info);
  void PlayModuleAt(uint32_t handle, int offset, uint32_t flags);
  void PlayStream(uint32_t handle, bool restart, uint32_t flags);
  void FreeSong(const BassMusicInfo& info);

  std::map<int, BassMusicInfo> musicMap;
  int maxMusicVolume = 40;
  uint32_t musicLoadFlags;
  platform::MusicEngine* engine;
};

}  // namespace Quib
