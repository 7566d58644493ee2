/*
 * Keeps loaded sound buffers in slots by id and turns them into instances on a fixed set of
 * channels. GetSoundInstance duplicates an id's buffer into a new DSoundInstance, hands it the
 * id's base volume and pan and stores it in a free channel. The manager owns these instances:
 * callers only release them, and a later request deletes the released ones and reuses their
 * channels. If the constructor gets no mixer, dsound stays null and instances are made without a
 * buffer, so callers need no separate path.
 */
#include "framework/sound/d_sound_manager.h"

#include <cmath>
#include <string>

#include "framework/sound/d_sound_instance.h"
#include "platform/clock.h"
#include "platform/sample_engine.h"
#include "platform/warning.h"

namespace Quib {

SoundInstance::~SoundInstance() = default;
SoundManager::~SoundManager() = default;

const char* AudioResultName(platform::AudioResult result) {
  switch (result) {
    case platform::AudioResult::Ok:
      return "DS_OK";
    case platform::AudioResult::Allocated:
      return "DSERR_ALLOCATED";
    case platform::AudioResult::InvalidCall:
      return "DSERR_INVALIDCALL";
    case platform::AudioResult::InvalidParam:
      return "DSERR_INVALIDPARAM";
    case platform::AudioResult::OutOfMemory:
      return "DSERR_OUTOFMEMORY";
    case platform::AudioResult::Uninitialized:
      return "DSERR_UNINITIALIZED";
    default:
      return "DSERR_GENERIC";
  }
}

DSoundManager::DSoundManager(void* window, bool useFMod) : UseFMod(useFMod) {
  baseVolumes.fill(1.0);
  basePans.fill(0);
  // An early return here leaves dsound null, which is what Initialized tests and what makes
  // GetSoundInstance hand out instances without a buffer.
  if (!window) return;
  // Without an output device nothing would ever be played: the manager is
  // then not initialised, and its instances report that they are not playing.
  if (platform::AudioMixer::AcquireShared(&dsound) != platform::AudioResult::Ok ||
      !dsound->HasDevice()) {
    dsound.reset();
    return;
  }
  if (UseFMod) {
    sampleEngine = platform::SampleEngine::Acquire();
    if (sampleEngine) {
      sampleEngine->SetHWND(window);
      sampleEngine->SetBufferSize(200);
      sampleEngine->Init(44100, 64, 2);
    } else {
      platform::Warn("sound: the sample engine is not available; MP3 sounds are not loaded");
    }
  }
  // A refused priority level is not fatal: the normal level is tried and the manager stays
  // initialised, but it returns before the primary buffer is made, so primaryBuffer stays null and
  // the output format is left as it is.
  if (dsound->SetCooperativeLevel(window, platform::kAudioLevelPriority) !=
      platform::AudioResult::Ok) {
    (void)dsound->SetCooperativeLevel(window, platform::kAudioLevelNormal);
    return;
  }
  platform::AudioBufferDesc desc;
  desc.flags = platform::kAudioBufferPrimary;
  if (dsound->CreateBuffer(desc, &primaryBuffer) == platform::AudioResult::Ok) {
    (void)primaryBuffer->SetFormat(platform::AudioFormat{2, 44100, 16});
  }
}

DSoundManager::~DSoundManager() {
  // Instances go first because each was made from this manager and a duplicate of one of its
  // buffers; the mixer that created the buffers goes last.
  ReleaseChannels();
  for (auto& buffer : soundBuffers) buffer.reset();
  primaryBuffer.reset();
  if (sampleEngine) {
    sampleEngine->Close();
    platform::SampleEngine::Release();
  }
  dsound.reset();
}

bool DSoundManager::Initialized() { return dsound != nullptr; }

// The logarithmic curve maps 1 to 0 and is cut off below -2000. For 0.5, log10(5.5) - 1 is about
// -0.2596, times 2333 is -605.7, and the cast truncates toward zero to -605. For 0.04 the result
// is about -2021, so the minimum volume is returned instead.
int DSoundManager::VolumeToDB(double volume) {
  int a = static_cast<int>((std::log10(9 * volume + 1) - 1) * 2333);
  return a < -2000 ? platform::kAudioVolumeMin : a;
}

void DSoundManager::ReleaseSound(unsigned int id) {
  if (id > kMaxSoundId) return;
  if (soundBuffers[id]) {
    soundBuffers[id].reset();
    soundNames[id].clear();
  }
}

// Walks the occupied channels, so released instances that have not been collected yet are updated
// too.
void DSoundManager::SetVolume(double volume) {
  effectVolume = volume;
  for (SoundInstance* channel : channels) {
    if (channel) static_cast<DSoundInstance*>(channel)->ApplyVolume();
  }
}

// The value is read only when GetSoundInstance makes an instance; instances that already exist
// keep the one they were given.
bool DSoundManager::SetBaseVolume(unsigned int id, double volume) {
  if (id > kMaxSoundId) return false;
  baseVolumes[id] = volume;
  return true;
}

bool DSoundManager::SetBasePan(unsigned int id, int pan) {
  if (id > kMaxSoundId) return false;
  basePans[id] = pan;
  return true;
}

// Returns null for an id above 255, when all channels are held, when a mixer exists but the id has
// no sound, or when the duplicate fails. The pointer remains the manager's: once the instance is
// released, any later request may delete it.
SoundInstance* DSoundManager::GetSoundInstance(unsigned int id) {
  if (id > kMaxSoundId) return nullptr;
  int channel = FindFreeChannel();
  if (channel < 0) return nullptr;
  DSoundInstance* instance = nullptr;
  if (dsound) {
    if (!soundBuffers[id]) return nullptr;
    platform::AudioResult result = platform::AudioResult::Ok;
    instance = new DSoundInstance(this, soundBuffers[id].get(), &result);
    if (result != platform::AudioResult::Ok) {
      // The duplicate failed: no instance, and the program goes on.
      platform::Warn(std::string("sound: duplicating the buffer of sound ") + std::to_string(id) +
                     " failed: " + AudioResultName(result));
      delete instance;
      return nullptr;
    }
  } else {
    instance = new DSoundInstance(this, nullptr);
  }
  // The channel is filled only now, so the failure returns above leave it free for the next
  // request.
  channels[channel] = instance;
  instance->SetBasePan(basePans[id]);
  instance->SetBaseVolume(baseVolumes[id]);
  return instance;
}

// Returns the lowest channel that is empty or holds a released instance, deleting that instance,
// or -1 when all are in use. It can therefore invalidate released pointers even if the caller then
// fails.
int DSoundManager::FindFreeChannel() {
  uint32_t tick = static_cast<uint32_t>(platform::TickCountMs());
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x400 it
  // gives 1280. Exactly 1000 ms does not sweep yet.
  if (tick - lastReleaseTick > 1000) {
    ReleaseFreeChannels();
    lastReleaseTick = tick;
  }
  for (int i = 0; i < kChannelCount; ++i) {
    if (!channels[i]) return i;
    if (channels[i]->IsReleased()) {
      delete channels[i];
      channels[i] = nullptr;
      return i;
    }
  }
  return -1;
}

void DSoundManager::ReleaseFreeChannels() {
  for (SoundInstance*& channel : channels) {
    if (channel && channel->IsReleased()) {
      delete channel;
      channel = nullptr;
    }
  }
}

void DSoundManager::ReleaseSounds() {
  for (auto& buffer : soundBuffers) buffer.reset();
  // Names go with their sounds, so a later load by name loads again.
  for (auto& name : soundNames) name.clear();
}

// Deletes playing instances as well, so all pointers handed out earlier are invalid afterwards.
void DSoundManager::ReleaseChannels() {
  for (SoundInstance*& channel : channels) {
    delete channel;
    channel = nullptr;
  }
}

double DSoundManager::GetMasterVolume() {
  uint32_t value = 0;
  if (!platform::GetWaveOutVolume(&value)) return 0.0;
  return value / 65535.0;
}

// The product is truncated: 0.5 becomes 32767, which GetMasterVolume reads back as slightly less
// than 0.5.
void DSoundManager::SetMasterVolume(double volume) {
  (void)platform::SetWaveOutVolume(static_cast<uint32_t>(volume * 65535));
}

void DSoundManager::Reserved() {}

void DSoundManager::SetCooperativeWindow(void* window, bool) {
  if (dsound) (void)dsound->SetCooperativeLevel(window, platform::kAudioLevelNormal);
}

void DSoundManager::StopAllSounds() {
  for (SoundInstance* channel : channels) {
    if (!channel) continue;
    auto* instance = static_cast<DSoundInstance*>(channel);
    // The flag is saved around Stop and put back, so stopping does not change whether an instance
    // counts as released and can be collected.
    bool autoRelease = instance->AutoRelease();
    instance->Stop();
    instance->SetAutoRelease(autoRelease);
  }
}

int DSoundManager::GetFreeSoundId() {
  for (int id = 0; id < kSoundCount; ++id) {
    if (!soundBuffers[id]) return id;
  }
  return -1;
}

int DSoundManager::UsedChannels() const {
  int count = 0;
  for (const SoundInstance* channel : channels) count += channel ? 1 : 0;
  return count;
}

int DSoundManager::GetNumSounds() {
  int count = 0;
  for (const auto& buffer : soundBuffers) count += buffer ? 1 : 0;
  return count;
}

platform::AudioBuffer* DSoundManager::SoundBuffer(unsigned int id) {
  return id > kMaxSoundId ? nullptr : soundBuffers[id].get();
}

uint32_t DSoundManager::SoundSize(unsigned int id) const {
  return id > kMaxSoundId ? 0 : soundSizes[id];
}

const std::string& DSoundManager::SoundName(unsigned int id) const {
  // Static, so the reference returned for an id out of range stays valid after the call.
  static const std::string empty;
  return id > kMaxSoundId ? empty : soundNames[id];
}

// Expects an id already checked against kMaxSoundId. The old buffer is dropped first, so a refused
// creation leaves the id empty; name and size are left to the caller.
bool DSoundManager::CreateSoundBuffer(unsigned int id, const platform::AudioFormat& format,
                                      uint32_t bytes) {
  platform::AudioBufferDesc desc;
  desc.bytes = bytes;
  desc.format = format;
  soundBuffers[id].reset();
  return dsound && dsound->CreateBuffer(desc, &soundBuffers[id]) == platform::AudioResult::Ok;
}

}  // namespace Quib
