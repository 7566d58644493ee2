#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/audio_mixer.h"

namespace platform {

// Channel activity.
constexpr uint32_t kMusicStopped = 0;
constexpr uint32_t kMusicPlaying = 1;
constexpr uint32_t kMusicPaused = 3;
// Channel flag: repeat at the end.
constexpr uint32_t kMusicLoop = 4;
// Configuration options: the global volumes (0..100) of streams and of modules.
constexpr uint32_t kMusicConfigStreamVolume = 5;
constexpr uint32_t kMusicConfigMusicVolume = 6;
// A module position with this bit set (in the low 32 bits) is an order (low 16
// bits) and a row (bits 16..30); any other position is a byte offset of the
// 44.1 kHz stereo 16-bit output.
constexpr uint64_t kMusicPositionOrder = 0x80000000;
// Module attribute: amplification 0..100 (50 is unity).
constexpr uint32_t kMusicAttribAmplify = 0;
// Error codes.
constexpr int kMusicOk = 0;
constexpr int kMusicErrorHandle = 5;
constexpr int kMusicErrorInit = 8;
constexpr int kMusicErrorDevice = 23;
constexpr int kMusicErrorFormat = 41;
constexpr int kMusicErrorNotAvailable = 37;

// The channel-and-handle music engine: modules (rendered from memory) and
// memory streams of WAVE, Ogg Vorbis and MP3, mixed into the shared mixer.
// Handles are never 0. One engine per process, shared by counted users.
class MusicEngine : public AudioSource {
 public:
  // The engine, made for the first user; null when it cannot be made.
  // `secondGeneration` chooses whether SetConfig exists (fixed by the first user).
  static MusicEngine* Acquire(bool secondGeneration = true);
  // Drops a use; the last one deletes the engine.
  static void Release();

  ~MusicEngine() override;
  bool HasConfig() const { return secondGeneration_; }
  uint32_t GetVersion() const { return 0x02040000; }

  bool Init(int device, uint32_t frequency, uint32_t flags, void* window);
  bool Free();
  bool Start();
  bool Stop();
  bool SetConfig(uint32_t option, uint32_t value);
  uint32_t GetConfig(uint32_t option) const;
  // First-generation global volumes, each 0..100.
  bool SetGlobalVolumes(int music, int sample, int stream);
  bool GetGlobalVolumes(int* music, int* sample, int* stream) const;
  int ErrorGetCode() const { return error_; }

  uint32_t MusicLoad(bool memory, const void* file, uint32_t offset, uint32_t length,
                     uint32_t flags);
  bool MusicFree(uint32_t handle);
  bool MusicSetAttribute(uint32_t handle, uint32_t attrib, uint32_t value);
  uint32_t MusicGetAttribute(uint32_t handle, uint32_t attrib);
  int MusicGetOrders(uint32_t handle);
  uint32_t MusicGetOrderPosition(uint32_t handle);
  // The bytes are copied; the caller may free them.
  uint32_t StreamCreateFile(bool memory, const void* file, uint32_t offset, uint32_t length,
                            uint32_t flags);
  bool StreamFree(uint32_t handle);

  bool ChannelStop(uint32_t handle);
  bool ChannelPlay(uint32_t handle, bool restart);
  bool ChannelPause(uint32_t handle);
  // frequency -1, volume -1 (0..100) and pan -101 (-100..100) leave a value alone.
  bool ChannelSetAttributes(uint32_t handle, int frequency, int volume, int pan);
  bool ChannelGetAttributes(uint32_t handle, int* frequency, int* volume, int* pan);
  bool ChannelSetPosition(uint32_t handle, uint64_t position);
  uint64_t ChannelGetPosition(uint32_t handle);
  bool ChannelSetFlags(uint32_t handle, uint32_t flags);
  uint32_t ChannelIsActive(uint32_t handle);

  // Entries without a use here: each answers "not available" and changes nothing.
  bool ChannelSlideAttributes(uint32_t handle, int frequency, int volume, int pan, uint32_t ms);
  uint32_t ChannelIsSliding(uint32_t handle);
  uint32_t ChannelGetLevel(uint32_t handle);
  uint32_t ChannelSetFX(uint32_t handle, uint32_t type);
  bool ChannelRemoveFX(uint32_t handle, uint32_t fx);
  uint64_t ChannelGetLength(uint32_t handle);
  uint32_t ChannelGetData(uint32_t handle, void* buffer, uint32_t length);
  bool ChannelPreBuf(uint32_t handle);
  uint32_t ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param);
  bool ChannelRemoveSync(uint32_t handle, uint32_t sync);
  bool FXSetParameters(uint32_t fx, const void* parameters);
  bool FXGetParameters(uint32_t fx, void* parameters);
  uint32_t PluginLoad(const char* file);
  uint32_t SampleLoad(bool memory, const void* file, uint32_t offset, uint32_t length, uint32_t max,
                      uint32_t flags);
  bool SampleFree(uint32_t handle);
  bool SampleSetInfo(uint32_t handle, const void* info);
  bool SampleGetInfo(uint32_t handle, void* info);
  uint32_t SampleGetChannel(uint32_t handle, bool onlyNew);
  bool SampleStop(uint32_t handle);
  bool SetVolume(uint32_t volume);
  int GetVolume();
  bool GetInfo(void* info);

  // Runs under the mixer's lock; true while a channel is heard.
  bool MixInto(int32_t* accum, size_t frames) override;
  // Songs that moved on unheard move on by the output's rest.
  void Rested(uint64_t frames) override;

 private:
  // Lets an output without hardware play what its clock made due.
  void CatchUpOutput();
  // A channel starts: a resting output pulls again. Outside our lock.
  void WakeOutput();
  struct Channel;
  explicit MusicEngine(bool secondGeneration);
  Channel* Find(uint32_t handle);
  // Brings a module that moved on unheard to where it got to.
  void Settle(Channel& c);
  // Left and right gains in 1/65536 (exactly unity at full volume).
  struct Gains {
    int32_t left;
    int32_t right;
  };
  Gains GainsOf(const Channel& c) const;
  // Its volumes let something of it be heard.
  bool Heard(const Channel& c) const;
  // A module silenced by its volume moves on by `frames` without being rendered.
  void MoveOnUnheard(Channel& c, uint64_t frames);
  // A song that moved on unheard is heard now: a resting output pulls again.
  void WakeWhenHeardAgain();
  bool Fail(int code);
  uint32_t Add(std::unique_ptr<Channel> channel);

  mutable std::recursive_mutex mutex_;
  bool secondGeneration_;
  bool initialized_ = false;
  bool started_ = false;
  int error_ = kMusicOk;
  uint32_t nextHandle_ = 1;
  std::map<uint32_t, std::unique_ptr<Channel>> channels_;
  int musicVolume_ = 100;
  int sampleVolume_ = 100;
  int streamVolume_ = 100;
  std::shared_ptr<AudioMixer> mixer_;
};

}  // namespace platform
