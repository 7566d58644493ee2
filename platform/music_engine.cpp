/*
 * Plays tracker modules and memory streams as numbered channels and adds them to the output of a
 * shared mixer. Init registers the engine as a source, a load call makes a stopped channel,
 * ChannelPlay marks it playing, and the mixer then pulls sound through MixInto. The channel table
 * and volumes are guarded by mutex_, which public calls may enter twice. The mixer's lock comes
 * before ours, so calls into the mixer are made with mutex_ released. A module at zero gain is not
 * rendered: its frames are counted as a debt, which Settle pays before the module is heard or
 * asked for its place.
 */
#include "platform/music_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/music_decoders.h"

namespace platform {

// Holds either a module, or a stream with its resampler. The resampler keeps a plain pointer to
// the decoder, so it is declared after the stream and thus destroyed before it.
struct MusicEngine::Channel {
  std::unique_ptr<ModulePlayer> module;
  std::unique_ptr<PcmDecoder> stream;
  std::unique_ptr<StereoResampler> resampler;
  uint32_t state = kMusicStopped;
  uint32_t flags = 0;
  int volume = 100;
  int pan = 0;
  int frequency = 0;
  uint32_t amplify = 50;
  uint64_t framesPlayed = 0;  // output frames since the last position change
  uint64_t startFrame = 0;    // stream frame of the last position change
  uint64_t silentFrames = 0;  // output frames a module moved on without being rendered
  bool unheard = false;       // a playing module silenced by its volume at the last mix
  std::vector<int16_t> scratch;
};

namespace {

// Guards the instance and its count of uses together, so that one thread cannot take the engine
// while another deletes it.
std::mutex g_instanceMutex;
MusicEngine* gInstance = nullptr;
int gUses = 0;

}  // namespace

// The argument counts only when the engine is made; later users get the existing one as it is. A
// failed creation adds no use, so it needs no Release.
MusicEngine* MusicEngine::Acquire(bool secondGeneration) {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!gInstance) {
    if (TakeAudioFault(AudioCall::CreateMusicEngine) != AudioResult::Ok) return nullptr;
    gInstance = new MusicEngine(secondGeneration);
  }
  ++gUses;
  return gInstance;
}

// Each successful Acquire needs one Release. A call when no engine exists does nothing.
void MusicEngine::Release() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (gInstance && --gUses <= 0) {
    delete gInstance;
    gInstance = nullptr;
    gUses = 0;
  }
}

MusicEngine::MusicEngine(bool secondGeneration) : secondGeneration_(secondGeneration) {}

// Free takes the engine off the mixer's list before the members go. If Init never succeeded, it
// only returns false.
MusicEngine::~MusicEngine() { Free(); }

// Always returns false, so a bool method can return it directly. Methods with another result use
// the comma operator: the code is stored, then the value after the comma is returned.
bool MusicEngine::Fail(int code) {
  error_ = code;
  return false;
}

// Call with mutex_ held, and use the pointer only while it stays held: freeing the handle destroys
// the channel. A hit also clears the last error, so a caller that refuses the channel afterwards
// must set its own code.
MusicEngine::Channel* MusicEngine::Find(uint32_t handle) {
  auto it = channels_.find(handle);
  if (it == channels_.end()) {
    error_ = kMusicErrorHandle;
    return nullptr;
  }
  error_ = kMusicOk;
  return it->second.get();
}

void MusicEngine::CatchUpOutput() {
  // Outside our lock: rendering takes the mixer's lock, then ours.
  std::shared_ptr<AudioMixer> mixer;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The copied pointer keeps the mixer alive after the lock is dropped, even if Free runs
    // meanwhile. It is null before Init and after Free, and then nothing is done.
    mixer = mixer_;
  }
  if (mixer) mixer->CatchUp();
}

void MusicEngine::WakeOutput() {
  std::shared_ptr<AudioMixer> mixer;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    mixer = mixer_;
  }
  if (mixer) mixer->Wake();
}

// The arguments are ignored: device and format are the shared mixer's business. A second call
// without a Free in between fails.
bool MusicEngine::Init(int, uint32_t, uint32_t, void*) {
  std::shared_ptr<AudioMixer> mixer;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (initialized_) return Fail(14);  // already
  }
  if (AudioMixer::AcquireShared(&mixer) != AudioResult::Ok) return Fail(kMusicErrorInit);
  // Without an output device the music would never move on.
  if (!mixer->HasDevice()) return Fail(kMusicErrorDevice);
  // The mixer may call MixInto from here on. Until started_ is set below, such a call returns
  // false and adds nothing.
  mixer->AddSource(this);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  mixer_ = std::move(mixer);
  initialized_ = true;
  started_ = true;
  error_ = kMusicOk;
  return true;
}

bool MusicEngine::Free() {
  std::shared_ptr<AudioMixer> mixer;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!initialized_) return Fail(kMusicErrorInit);
    // With mixer_ emptied, later wake and catch-up calls do nothing.
    mixer = std::move(mixer_);
    initialized_ = false;
    started_ = false;
  }
  // Outside our lock: the mixer takes its own and may be mixing us now.
  mixer->RemoveSource(this);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // All handles end here. nextHandle_ is not set back, so a handle from before does not name a new
  // channel right after the next Init.
  channels_.clear();
  return true;
}

bool MusicEngine::Start() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!initialized_) return Fail(kMusicErrorInit);
    started_ = true;
  }
  // Wakes only after the block above has released mutex_, to keep the lock order.
  WakeOutput();
  return true;
}

// Leaves the channels' own states alone; with started_ false, MixInto adds nothing until Start is
// called.
bool MusicEngine::Stop() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!initialized_) return Fail(kMusicErrorInit);
  started_ = false;
  return true;
}

bool MusicEngine::SetConfig(uint32_t option, uint32_t value) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!secondGeneration_) return Fail(kMusicErrorNotAvailable);
    // Limited while still unsigned: a caller's -1 arrives as 0xFFFFFFFF and becomes 100, not a
    // negative volume.
    const int v = static_cast<int>(std::min<uint32_t>(value, 100));
    if (option == kMusicConfigStreamVolume) {
      streamVolume_ = v;
    } else if (option == kMusicConfigMusicVolume) {
      musicVolume_ = v;
    }
  }
  // Raising a volume from 0 may make a silent module audible while the output rests, so it has to
  // be woken.
  WakeWhenHeardAgain();
  return true;
}

uint32_t MusicEngine::GetConfig(uint32_t option) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (option == kMusicConfigStreamVolume) return static_cast<uint32_t>(streamVolume_);
  if (option == kMusicConfigMusicVolume) return static_cast<uint32_t>(musicVolume_);
  return 0;
}

// A negative value leaves that volume as it was; values above 100 become 100.
bool MusicEngine::SetGlobalVolumes(int music, int sample, int stream) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (music >= 0) musicVolume_ = std::min(music, 100);
    if (sample >= 0) sampleVolume_ = std::min(sample, 100);
    if (stream >= 0) streamVolume_ = std::min(stream, 100);
  }
  WakeWhenHeardAgain();
  return true;
}

bool MusicEngine::GetGlobalVolumes(int* music, int* sample, int* stream) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (music) *music = musicVolume_;
  if (sample) *sample = sampleVolume_;
  if (stream) *stream = streamVolume_;
  return true;
}

uint32_t MusicEngine::Add(std::unique_ptr<Channel> channel) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const uint32_t handle = nextHandle_++;
  // After the counter wraps, 0 is skipped, because the load calls return 0 for failure.
  if (nextHandle_ == 0) nextHandle_ = 1;
  channels_[handle] = std::move(channel);
  error_ = kMusicOk;
  return handle;
}

// Only memory sources are taken; offset is a distance in bytes from the pointer. The result is a
// handle, or 0 with the error code set.
uint32_t MusicEngine::MusicLoad(bool memory, const void* file, uint32_t offset, uint32_t length,
                                uint32_t flags) {
  if (!memory || !file || length == 0) return Fail(kMusicErrorFormat), 0;
  // Parsed before mutex_ is taken, so a large module does not hold up a mix in progress.
  auto module = ModulePlayer::Create(static_cast<const uint8_t*>(file) + offset, length);
  if (!module) return Fail(kMusicErrorFormat), 0;
  auto channel = std::make_unique<Channel>();
  channel->flags = flags;
  channel->module = std::move(module);
  channel->module->SetRepeat((flags & kMusicLoop) != 0);
  return Add(std::move(channel));
}

// Refuses a stream's handle, as StreamFree refuses a module's. MixInto holds mutex_ throughout, so
// the channel cannot vanish in the middle of a mix.
bool MusicEngine::MusicFree(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c || !c->module) return Fail(kMusicErrorHandle);
  channels_.erase(handle);
  return true;
}

bool MusicEngine::MusicSetAttribute(uint32_t handle, uint32_t attrib, uint32_t value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c || !c->module) return Fail(kMusicErrorHandle);
  if (attrib != kMusicAttribAmplify) return Fail(kMusicErrorNotAvailable);
  c->amplify = std::min<uint32_t>(value, 100);
  return true;
}

uint32_t MusicEngine::MusicGetAttribute(uint32_t handle, uint32_t attrib) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c || !c->module || attrib != kMusicAttribAmplify) return static_cast<uint32_t>(-1);
  return c->amplify;
}

int MusicEngine::MusicGetOrders(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  return c && c->module ? c->module->OrderCount() : -1;
}

uint32_t MusicEngine::MusicGetOrderPosition(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (c == nullptr || c->module == nullptr) return static_cast<uint32_t>(-1);
  // While silent, the module itself stands still; without this the order would be the one where
  // the sound was turned off.
  Settle(*c);
  return static_cast<uint32_t>(c->module->Order());
}

uint32_t MusicEngine::StreamCreateFile(bool memory, const void* file, uint32_t offset,
                                       uint32_t length, uint32_t flags) {
  if (!memory || !file || length == 0) return Fail(kMusicErrorFormat), 0;
  const auto* begin = static_cast<const uint8_t*>(file) + offset;
  // The decoder shares this copy, so the caller's buffer is not needed after the call.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(begin, begin + length);
  auto decoder = CreateAnyDecoder(bytes);
  if (!decoder) return Fail(kMusicErrorFormat), 0;
  auto channel = std::make_unique<Channel>();
  channel->flags = flags;
  channel->stream = std::move(decoder);
  // The decoder's address does not change when the channel is handed to Add, so the plain pointer
  // stays good.
  channel->resampler = std::make_unique<StereoResampler>(channel->stream.get());
  return Add(std::move(channel));
}

bool MusicEngine::StreamFree(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c || !c->stream) return Fail(kMusicErrorHandle);
  channels_.erase(handle);
  return true;
}

// The position is kept: ChannelPlay without restart goes on from here.
bool MusicEngine::ChannelStop(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c) return false;
  c->state = kMusicStopped;
  return true;
}

bool MusicEngine::ChannelPlay(uint32_t handle, bool restart) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Channel* c = Find(handle);
    if (!c) return false;
    // For a module the bare flag means order 0, row 0; for a stream, byte 0. The call locks mutex_
    // again, which only works because it is recursive.
    if (restart) ChannelSetPosition(handle, c->module ? kMusicPositionOrder : 0);
    c->state = kMusicPlaying;
  }
  WakeOutput();
  return true;
}

bool MusicEngine::ChannelPause(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c) return false;
  if (c->state != kMusicPlaying) return Fail(24);  // not playing
  c->state = kMusicPaused;
  return true;
}

// Pan uses -101 for "leave alone", since -1 is a valid pan. Other values are limited to their
// range rather than refused.
bool MusicEngine::ChannelSetAttributes(uint32_t handle, int frequency, int volume, int pan) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Channel* c = Find(handle);
    if (!c) return false;
    if (frequency != -1) c->frequency = frequency;
    if (volume != -1) c->volume = std::clamp(volume, 0, 100);
    if (pan != -101) c->pan = std::clamp(pan, -100, 100);
  }
  WakeWhenHeardAgain();
  return true;
}

bool MusicEngine::ChannelGetAttributes(uint32_t handle, int* frequency, int* volume, int* pan) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c) return false;
  if (frequency) *frequency = c->frequency;
  if (volume) *volume = c->volume;
  if (pan) *pan = c->pan;
  return true;
}

bool MusicEngine::ChannelSetPosition(uint32_t handle, uint64_t position) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c) return false;
  // Both counts run from the last position change. Frames still owed by a silent module belong to
  // the old place and must not be added to the new one.
  c->framesPlayed = 0;
  c->silentFrames = 0;
  if (c->module) {
    const uint32_t low = static_cast<uint32_t>(position);
    if (low & kMusicPositionOrder) {
      // For example 0x80020003 is order 3, row 2: the low 16 bits hold the order, and the mask
      // takes the flag off the row.
      const int order = static_cast<int>(low & 0xFFFF);
      if (order >= c->module->OrderCount()) return Fail(7);  // position out of range
      c->module->SetOrder(order, static_cast<int>((low >> 16) & 0x7FFF));
    } else {
      c->module->SetOrder(0, 0);
      // A byte position of the output: render and drop up to it.
      std::vector<int16_t> drop(2 * 4096);
      // A stereo 16-bit frame is 4 bytes: position 176400 is 44100 frames, rendered as ten blocks
      // of 4096 and one of 3140.
      for (uint64_t frames = position / 4; frames > 0;) {
        size_t n =
            c->module->Render(drop.data(), static_cast<size_t>(std::min<uint64_t>(frames, 4096)));
        // The song ended before the position; without this the loop would never finish.
        if (n == 0) break;
        frames -= n;
      }
    }
    c->startFrame = 0;
    return true;
  }
  // Streams count bytes of their own format: byte 400 is frame 100 in stereo and frame 200 in
  // mono.
  const uint64_t frame = position / (2 * static_cast<uint64_t>(c->stream->Channels()));
  if (!c->stream->Seek(frame)) return Fail(7);
  // Must follow the seek, so that the resampler starts afresh from the decoder's new place.
  c->resampler->Reset();
  c->startFrame = frame;
  return true;
}

// A module answers with its order and the flag, without the row; a stream answers in bytes. An
// unknown handle gives all bits set.
uint64_t MusicEngine::ChannelGetPosition(uint32_t handle) {
  // Comes before mutex_ is taken, since catching up may call back into MixInto.
  CatchUpOutput();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c) return static_cast<uint64_t>(-1);
  if (c->module) {
    Settle(*c);
    return kMusicPositionOrder | static_cast<uint32_t>(c->module->Order());
  }
  // Output frames back at the stream's rate, as bytes of its own format.
  const uint64_t sourceFrames = c->framesPlayed * c->stream->Rate() / 44100;
  return (c->startFrame + sourceFrames) * 2 * static_cast<uint64_t>(c->stream->Channels());
}

bool MusicEngine::ChannelSetFlags(uint32_t handle, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  if (!c) return false;
  // Replaces the whole set. A stream's repeat flag is read at each mix, while a module has to be
  // told below.
  c->flags = flags;
  if (c->module) {
    // What passed unheard passed under the old repeat.
    Settle(*c);
    c->module->SetRepeat((flags & kMusicLoop) != 0);
  }
  return true;
}

uint32_t MusicEngine::ChannelIsActive(uint32_t handle) {
  // Plays what is due first, so that a sound whose end has passed is reported as stopped.
  CatchUpOutput();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Channel* c = Find(handle);
  return c ? c->state : kMusicStopped;
}

// Call with mutex_ held. The debt is cleared as it is read, so it is paid once; framesPlayed
// already includes it. If the song ended on the way, only a playing channel becomes stopped, and a
// paused one stays paused.
void MusicEngine::Settle(Channel& c) {
  if (c.silentFrames == 0 || c.module == nullptr) return;
  const uint64_t frames = std::exchange(c.silentFrames, 0);
  if (!c.module->Advance(frames) && c.state == kMusicPlaying) c.state = kMusicStopped;
}

MusicEngine::Gains MusicEngine::GainsOf(const Channel& c) const {
  const bool module = c.module != nullptr;
  // Gains in 1/65536: exactly unity at full volume.
  int64_t gain = 65536LL * c.volume * (module ? musicVolume_ : streamVolume_) / 10000;
  if (module) gain = gain * c.amplify / 50;
  // Pan only turns down the far side: at 50 the left gain is halved and the right stays whole, at
  // 100 the left is silent.
  return {static_cast<int32_t>(c.pan > 0 ? gain * (100 - c.pan) / 100 : gain),
          static_cast<int32_t>(c.pan < 0 ? gain * (100 + c.pan) / 100 : gain)};
}

bool MusicEngine::Heard(const Channel& c) const {
  const Gains gains = GainsOf(c);
  return gains.left != 0 || gains.right != 0;
}

// Only for modules. The end is tested against the whole debt, because the module has not moved
// since it fell silent: after three mixes of 1024 the question is whether it ends within 3072.
// This lets a silent song stop on time.
void MusicEngine::MoveOnUnheard(Channel& c, uint64_t frames) {
  c.silentFrames += frames;
  c.framesPlayed += frames;
  if (c.module->EndsWithin(c.silentFrames)) Settle(c);
}

// Looks only at channels that the last mix marked unheard; others that play were mixed and need no
// wake. The answer is found under mutex_, and the wake follows after its release.
void MusicEngine::WakeWhenHeardAgain() {
  bool heard = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& [handle, c] : channels_)
      heard = heard || (c->unheard && c->state == kMusicPlaying && Heard(*c));
  }
  if (heard) WakeOutput();
}

// No MixInto ran during the rest, so the silent modules are moved on here by its length.
void MusicEngine::Rested(uint64_t frames) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (auto& [handle, c] : channels_) {
    if (c->unheard && c->state == kMusicPlaying) MoveOnUnheard(*c, frames);
  }
}

bool MusicEngine::MixInto(int32_t* accum, size_t frames) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!started_) return false;
  bool playing = false;
  for (auto& [handle, c] : channels_) {
    // Worked out anew in each mix, so a channel that was paused or became audible does not keep an
    // old mark.
    c->unheard = false;
    if (c->state != kMusicPlaying) continue;
    const bool module = c->module != nullptr;
    const Gains gains = GainsOf(*c);
    const int32_t gainL = gains.left, gainR = gains.right;
    if (module) {
      if (gainL == 0 && gainR == 0) {
        // Nothing of it is heard: the song only moves on, and is rendered from
        // where it got to once it is heard again (or asked where it is). It
        // keeps no output awake: a rest is made up when the output wakes.
        MoveOnUnheard(*c, frames);
        // Moving on may have ended the song, and a stopped one must not be moved by Rested or
        // cause a wake.
        c->unheard = c->state == kMusicPlaying;
        continue;
      }
      Settle(*c);
      c->scratch.resize(frames * 2);
      const size_t got = c->module->Render(c->scratch.data(), frames);
      for (size_t i = 0; i < got; ++i) {
        // The product needs 64 bits: a full-scale sample times the largest gain, 131072, reaches 2
        // to the power of 32. The result is added, since other channels share accum.
        accum[2 * i] +=
            static_cast<int32_t>((static_cast<int64_t>(c->scratch[2 * i]) * gainL) >> 16);
        accum[2 * i + 1] +=
            static_cast<int32_t>((static_cast<int64_t>(c->scratch[2 * i + 1]) * gainR) >> 16);
      }
      c->framesPlayed += got;
      // A short render means the song is over; the frames it did give have been mixed already.
      if (got < frames) c->state = kMusicStopped;
    } else {
      if (!c->resampler->MixInto(accum, frames, gainL, gainR, (c->flags & kMusicLoop) != 0)) {
        c->state = kMusicStopped;
      }
      c->framesPlayed += frames;
    }
    // Read after the mix, so a channel that ended in it does not keep the output running.
    playing = playing || c->state == kMusicPlaying;
  }
  return playing;
}

// ---- entries without a use: present and harmless ----

bool MusicEngine::ChannelSlideAttributes(uint32_t, int, int, int, uint32_t) {
  return Fail(kMusicErrorNotAvailable);
}
uint32_t MusicEngine::ChannelIsSliding(uint32_t) { return 0; }
uint32_t MusicEngine::ChannelGetLevel(uint32_t) { return 0; }
uint32_t MusicEngine::ChannelSetFX(uint32_t, uint32_t) { return Fail(kMusicErrorNotAvailable), 0; }
bool MusicEngine::ChannelRemoveFX(uint32_t, uint32_t) { return Fail(kMusicErrorNotAvailable); }
uint64_t MusicEngine::ChannelGetLength(uint32_t) {
  return Fail(kMusicErrorNotAvailable), static_cast<uint64_t>(-1);
}
uint32_t MusicEngine::ChannelGetData(uint32_t, void*, uint32_t) {
  return Fail(kMusicErrorNotAvailable), static_cast<uint32_t>(-1);
}
// Reports success because the sound already lies in memory and needs no filling ahead.
bool MusicEngine::ChannelPreBuf(uint32_t) { return true; }
uint32_t MusicEngine::ChannelSetSync(uint32_t, uint32_t, uint64_t) {
  return Fail(kMusicErrorNotAvailable), 0;
}
bool MusicEngine::ChannelRemoveSync(uint32_t, uint32_t) { return Fail(kMusicErrorNotAvailable); }
bool MusicEngine::FXSetParameters(uint32_t, const void*) { return Fail(kMusicErrorNotAvailable); }
bool MusicEngine::FXGetParameters(uint32_t, void*) { return Fail(kMusicErrorNotAvailable); }
uint32_t MusicEngine::PluginLoad(const char*) { return Fail(kMusicErrorNotAvailable), 0; }
uint32_t MusicEngine::SampleLoad(bool, const void*, uint32_t, uint32_t, uint32_t, uint32_t) {
  return Fail(kMusicErrorNotAvailable), 0;
}
// SampleLoad gives out no handle, so these calls treat whatever handle they get as unknown.
bool MusicEngine::SampleFree(uint32_t) { return Fail(kMusicErrorHandle); }
bool MusicEngine::SampleSetInfo(uint32_t, const void*) { return Fail(kMusicErrorHandle); }
bool MusicEngine::SampleGetInfo(uint32_t, void*) { return Fail(kMusicErrorHandle); }
uint32_t MusicEngine::SampleGetChannel(uint32_t, bool) { return Fail(kMusicErrorHandle), 0; }
bool MusicEngine::SampleStop(uint32_t) { return Fail(kMusicErrorHandle); }
bool MusicEngine::SetVolume(uint32_t) { return Fail(kMusicErrorNotAvailable); }
int MusicEngine::GetVolume() { return Fail(kMusicErrorNotAvailable), -1; }
bool MusicEngine::GetInfo(void*) { return Fail(kMusicErrorNotAvailable); }

}  // namespace platform
