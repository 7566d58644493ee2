/*
 * Decodes WAVE, Ogg Vorbis and MP3 bytes held in memory to 16-bit samples, and plays tracker
 * modules through libopenmpt. The three decoders share one interface that counts in frames, a
 * frame being one sample per channel, and a Read of 0 means nothing more came. StereoResampler
 * pulls blocks from such a decoder, converts them to 44100 Hz stereo and adds them to a mix,
 * seeking to frame 0 to loop. ModulePlayer stands apart from that path, since libopenmpt already
 * renders stereo at 44100 Hz.
 */
#include "platform/music_decoders.h"

#include "platform/audio_mixer.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform {

PcmDecoder::~PcmDecoder() = default;

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
  // The top byte is made unsigned before its shift, because a value of 128 or more would reach the
  // sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A damaged header can claim gigahertz rates; resampling those costs thousands of source
// frames per output frame, so a stream outside the mixer's range is refused.
bool PlayableRate(long rate) { return rate >= kAudioFrequencyMin && rate <= kAudioFrequencyMax; }

// A plain PCM WAVE file: 8-bit unsigned or 16-bit signed, 1 or 2 channels.
class WaveDecoder : public PcmDecoder {
 public:
  static std::unique_ptr<PcmDecoder> Open(MusicBytes bytes) {
    const std::vector<uint8_t>& b = *bytes;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
      return nullptr;
    }
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    // pos starts at 12 and is checked after each step, so it cannot pass the size and this
    // unsigned subtraction cannot wrap.
    while (b.size() - pos >= 8) {
      const uint32_t size = LittleEndian32(b.data() + pos + 4);
      const size_t body = pos + 8;
      const size_t left = b.size() - body;
      if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
        // The fields read below end at byte 16 of the chunk, so both the claimed size and the
        // bytes present must cover that much.
        if (size < 16 || left < 16) return nullptr;
        // Format tag 1 is uncompressed PCM; other encodings are refused.
        if (LittleEndian16(b.data() + body) != 1) return nullptr;
        channels = LittleEndian16(b.data() + body + 2);
        rate = LittleEndian32(b.data() + body + 4);
        bits = LittleEndian16(b.data() + body + 14);
      } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
        // channels and bits are still 0 if no "fmt " chunk came first, so a file with its data
        // ahead of its format is refused here.
        if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || !PlayableRate(rate)) {
          return nullptr;
        }
        auto d = std::unique_ptr<WaveDecoder>(new WaveDecoder(bytes));
        d->channels_ = channels;
        d->bits_ = bits;
        d->rate_ = rate;
        d->start_ = body;
        const size_t block = static_cast<size_t>(channels * bits / 8);
        // A data chunk that claims more than the file holds is cut to what is there, and a partial
        // last frame is dropped: 10 bytes of 16-bit stereo, 4 bytes a frame, give 2 frames.
        d->frames_ = std::min<size_t>(size, left) / block;
        return d;
      }
      if (size > left) return nullptr;
      // An odd chunk is followed by a zero pad byte in files that follow the
      // format's rule; the sound cache writes its chunks without one, so the
      // byte is skipped only when it is zero (a chunk name never starts so).
      const bool padded = (size & 1) != 0 && left > size && b[body + size] == 0;
      // A 5-byte chunk with its body at 20 leads to 26 when byte 25 is zero, else to 25.
      pos = body + size + (padded ? 1 : 0);
      if (pos > b.size()) return nullptr;
    }
    return nullptr;
  }

  int Channels() const override { return channels_; }
  uint32_t Rate() const override { return rate_; }
  size_t Read(int16_t* out, size_t frames) override {
    // pos_ never exceeds frames_, since Seek refuses larger positions, so the subtraction cannot
    // wrap; at the end n is 0.
    const size_t n = std::min(frames, frames_ - pos_);
    const uint8_t* p = bytes_->data() + start_ + pos_ * channels_ * (bits_ / 8);
    for (size_t i = 0; i < n * channels_; ++i) {
      if (bits_ == 8) {
        // Unsigned 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        out[i] = static_cast<int16_t>((p[i] - 128) * 256);
      } else {
        out[i] = static_cast<int16_t>(LittleEndian16(p + 2 * i));
      }
    }
    pos_ += n;
    return n;
  }
  bool Seek(uint64_t frame) override {
    // A position equal to frames_ is accepted; the next Read then returns 0.
    if (frame > frames_) return false;
    pos_ = static_cast<size_t>(frame);
    return true;
  }

 private:
  explicit WaveDecoder(MusicBytes bytes) : bytes_(std::move(bytes)) {}

  MusicBytes bytes_;
  int channels_ = 0;
  int bits_ = 0;
  uint32_t rate_ = 0;
  size_t start_ = 0;
  size_t frames_ = 0;
  size_t pos_ = 0;
};

// Reads of the Vorbis decoder over bytes in memory.
struct MemoryCursor {
  MusicBytes bytes;
  size_t pos = 0;
};

// Works like fread: only whole items are copied and counted. With 10 bytes left, size 4 and count
// 5, it copies 8 bytes and returns 2. A size of 0 is answered early because it would divide by
// zero.
size_t MemoryRead(void* dest, size_t size, size_t count, void* source) {
  auto* c = static_cast<MemoryCursor*>(source);
  if (size == 0) return 0;
  const size_t left = c->bytes->size() - c->pos;
  const size_t n = std::min(count, left / size);
  std::memcpy(dest, c->bytes->data() + c->pos, n * size);
  c->pos += n * size;
  return n;
}

// Works like fseek: 0 on success, -1 with the cursor unmoved when the target lies outside the
// bytes. The end itself is allowed. Keeping pos within the size is what lets the read callbacks
// subtract it without wrapping.
int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* c = static_cast<MemoryCursor*>(source);
  int64_t base = origin == SEEK_SET   ? 0
                 : origin == SEEK_CUR ? static_cast<int64_t>(c->pos)
                                      : static_cast<int64_t>(c->bytes->size());
  int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(c->bytes->size())) return -1;
  c->pos = static_cast<size_t>(to);
  return 0;
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return static_cast<long>(static_cast<MemoryCursor*>(source)->pos); }

class OggDecoder : public PcmDecoder {
 public:
  static std::unique_ptr<PcmDecoder> Open(MusicBytes bytes) {
    // The decoder is allocated before opening because vorbisfile keeps the address of cursor_ for
    // its later callbacks, so the object must stay where it is.
    auto d = std::unique_ptr<OggDecoder>(new OggDecoder());
    d->cursor_.bytes = std::move(bytes);
    ov_callbacks callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};
    if (ov_open_callbacks(&d->cursor_, &d->vf_, nullptr, 0, callbacks) < 0) return nullptr;
    // Set as soon as the open succeeds, so that the refusals below still release the file through
    // the destructor.
    d->open_ = true;
    vorbis_info* info = ov_info(&d->vf_, -1);
    if (!info || info->channels < 1 || info->channels > 2 || !PlayableRate(info->rate))
      return nullptr;
    d->channels_ = info->channels;
    d->rate_ = static_cast<uint32_t>(info->rate);
    return d;
  }
  ~OggDecoder() override {
    if (open_) ov_clear(&vf_);
  }

  int Channels() const override { return channels_; }
  uint32_t Rate() const override { return rate_; }
  size_t Read(int16_t* out, size_t frames) override {
    char* p = reinterpret_cast<char*>(out);
    size_t want = frames * channels_ * 2;
    size_t got = 0;
    // ov_read may return far less than asked for, so it is called until the buffer is full. A
    // result of 0 or less, end or error, stops the loop and the frames gathered so far are
    // returned.
    while (got < want) {
      int section = 0;
      long n =
          ov_read(&vf_, p + got, static_cast<int>(std::min<size_t>(want - got, 1 << 20)), &section);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got / (channels_ * 2);
  }
  bool Seek(uint64_t frame) override {
    return ov_pcm_seek(&vf_, static_cast<ogg_int64_t>(frame)) == 0;
  }

 private:
  OggDecoder() = default;

  MemoryCursor cursor_;
  OggVorbis_File vf_{};
  bool open_ = false;
  int channels_ = 0;
  uint32_t rate_ = 0;
};

ssize_t Mp3Read(void* source, void* dest, size_t bytes) {
  auto* c = static_cast<MemoryCursor*>(source);
  const size_t n = std::min(bytes, c->bytes->size() - c->pos);
  std::memcpy(dest, c->bytes->data() + c->pos, n);
  c->pos += n;
  return static_cast<ssize_t>(n);
}

off_t Mp3Seek(void* source, off_t offset, int origin) {
  auto* c = static_cast<MemoryCursor*>(source);
  // mpg123 expects the new offset back, as from lseek, while MemorySeek reports only success, so
  // the result is translated.
  return MemorySeek(c, offset, origin) == 0 ? static_cast<off_t>(c->pos) : -1;
}

class Mp3Decoder : public PcmDecoder {
 public:
  static std::unique_ptr<PcmDecoder> Open(MusicBytes bytes) {
    // mpg123_init is run once per process, even when several threads open their first MP3
    // together.
    static std::once_flag init;
    std::call_once(init, [] { mpg123_init(); });
    auto d = std::unique_ptr<Mp3Decoder>(new Mp3Decoder());
    d->cursor_.bytes = std::move(bytes);
    d->handle_ = mpg123_new(nullptr, nullptr);
    if (!d->handle_) return nullptr;
    mpg123_param(d->handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the formats mpg123 would accept, then allows just signed 16-bit output at the listed
    // rates. Read depends on this, as it treats each sample as two bytes. The clearing must come
    // first or it would undo the loop.
    mpg123_format_none(d->handle_);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
      mpg123_format(d->handle_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_replace_reader_handle(d->handle_, Mp3Read, Mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(d->handle_, &d->cursor_) != MPG123_OK) {
      return nullptr;
    }
    d->open_ = true;
    long rate = 0;
    int channels = 0, encoding = 0;
    // mpg123 has to find a first frame to report its format, so bytes without MP3 audio are
    // normally refused here rather than at the open.
    if (mpg123_getformat(d->handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16) {
      return nullptr;
    }
    d->rate_ = static_cast<uint32_t>(rate);
    d->channels_ = channels;
    return d;
  }
  ~Mp3Decoder() override {
    // The handle can exist without an open stream when Open gave up early, so the two are released
    // separately, the stream first.
    if (open_) mpg123_close(handle_);
    if (handle_) mpg123_delete(handle_);
  }

  int Channels() const override { return channels_; }
  uint32_t Rate() const override { return rate_; }
  size_t Read(int16_t* out, size_t frames) override {
    unsigned char* p = reinterpret_cast<unsigned char*>(out);
    const size_t want = frames * channels_ * 2;
    size_t got = 0;
    while (got < want) {
      size_t done = 0;
      int r = mpg123_read(handle_, p + got, want - got, &done);
      // Counted before the status is looked at, because the call that reports the end can still
      // deliver bytes.
      got += done;
      if (r == MPG123_NEW_FORMAT) continue;  // the format table allows only ours
      if (r != MPG123_OK || done == 0) break;
    }
    return got / (channels_ * 2);
  }
  bool Seek(uint64_t frame) override {
    return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0;
  }

 private:
  Mp3Decoder() = default;

  MemoryCursor cursor_;
  mpg123_handle* handle_ = nullptr;
  bool open_ = false;
  int channels_ = 0;
  uint32_t rate_ = 0;
};

}  // namespace

std::unique_ptr<PcmDecoder> CreateWaveDecoder(MusicBytes bytes) {
  return bytes ? WaveDecoder::Open(std::move(bytes)) : nullptr;
}
std::unique_ptr<PcmDecoder> CreateOggDecoder(MusicBytes bytes) {
  return bytes ? OggDecoder::Open(std::move(bytes)) : nullptr;
}
std::unique_ptr<PcmDecoder> CreateMp3Decoder(MusicBytes bytes) {
  return bytes ? Mp3Decoder::Open(std::move(bytes)) : nullptr;
}

// Each attempt gets its own copy of the handle, as a failed one gives its copy up. MP3 comes last
// because mpg123 searches past unknown bytes for a frame, which makes it the least strict of the
// three.
std::unique_ptr<PcmDecoder> CreateAnyDecoder(MusicBytes bytes) {
  if (auto d = CreateWaveDecoder(bytes)) return d;
  if (auto d = CreateOggDecoder(bytes)) return d;
  return CreateMp3Decoder(bytes);
}

// ---- ModulePlayer ----

std::unique_ptr<ModulePlayer> ModulePlayer::Create(const uint8_t* data, size_t size) {
  if (!data || size == 0) return nullptr;
  // Making a module sets up the whole player (megabytes cleared) before any
  // format is tried: bytes that no format's header fits are refused first.
  const size_t head = std::min(size, openmpt_probe_file_header_get_recommended_size());
  // Only a definite failure refuses the bytes; a probe that cannot decide goes on to the full load
  // below.
  if (openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, data, head, size,
                                openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                nullptr, nullptr, nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE)
    return nullptr;
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent,
                                                              nullptr, openmpt_error_func_ignore,
                                                              nullptr, &error, nullptr, nullptr);
  if (!module) return nullptr;
  return std::unique_ptr<ModulePlayer>(new ModulePlayer(module));
}

// Takes over the module, which the destructor destroys. The duration is read once here and reused
// by EndsWithin and Advance.
ModulePlayer::ModulePlayer(void* module)
    : module_(module),
      duration_(openmpt_module_get_duration_seconds(static_cast<openmpt_module*>(module))) {}

ModulePlayer::~ModulePlayer() { openmpt_module_destroy(static_cast<openmpt_module*>(module_)); }

// out must hold two samples per frame. The result is the number of frames rendered, and 0 means
// the module has ended.
size_t ModulePlayer::Render(int16_t* out, size_t frames) {
  return openmpt_module_read_interleaved_stereo(static_cast<openmpt_module*>(module_), 44100,
                                                frames, out);
}

void ModulePlayer::SetRepeat(bool forever) {
  // libopenmpt counts repeats after the first pass: -1 repeats without end, 0 plays once.
  openmpt_module_set_repeat_count(static_cast<openmpt_module*>(module_), forever ? -1 : 0);
}

void ModulePlayer::SetOrder(int order, int row) {
  openmpt_module_set_position_order_row(static_cast<openmpt_module*>(module_), order, row);
}

int ModulePlayer::Order() const {
  return openmpt_module_get_current_order(static_cast<openmpt_module*>(module_));
}

int ModulePlayer::OrderCount() const {
  return openmpt_module_get_num_orders(static_cast<openmpt_module*>(module_));
}

void ModulePlayer::Rewind() {
  openmpt_module_set_position_seconds(static_cast<openmpt_module*>(module_), 0.0);
}

// Moves ahead by rendering into a scratch buffer and discarding it: 2500 frames take passes of
// 1024, 1024 and 452. False means the module ended first.
bool ModulePlayer::Drop(uint64_t frames) {
  int16_t drop[2 * 1024];
  while (frames > 0) {
    const size_t n = Render(drop, static_cast<size_t>(std::min<uint64_t>(frames, 1024)));
    if (n == 0) return false;
    frames -= n;
  }
  return true;
}

bool ModulePlayer::EndsWithin(uint64_t frames) const {
  auto* module = static_cast<openmpt_module*>(module_);
  // A repeating module has no end to reach, and a duration that is not finite gives nothing to
  // compare with.
  if (openmpt_module_get_repeat_count(module) != 0 || !std::isfinite(duration_)) return false;
  return openmpt_module_get_position_seconds(module) + static_cast<double>(frames) / 44100.0 >=
         duration_;
}

bool ModulePlayer::Advance(uint64_t frames) {
  // Up to a second is cheaper rendered than sought, and exact.
  constexpr uint64_t kRenderUpTo = 44100;
  if (frames <= kRenderUpTo) return Drop(frames);
  auto* module = static_cast<openmpt_module*>(module_);
  double target =
      openmpt_module_get_position_seconds(module) + static_cast<double>(frames) / 44100.0;
  if (std::isfinite(duration_) && duration_ > 0 && target >= duration_) {
    if (openmpt_module_get_repeat_count(module) == 0) {
      // Parks a module that plays once at its end and reports that it ran out, as Drop does.
      openmpt_module_set_position_seconds(module, duration_);
      return false;
    }
    // A repeating module wraps round: at 50 s of 60, advancing 20 s gives 70, which becomes 10.
    target = std::fmod(target, duration_);
  }
  // The seek lands on the start of the row that holds the target, with the
  // notes that sound there played up to it.
  openmpt_module_ctl_set_boolean(module, "seek.sync_samples", 1);
  const double at = openmpt_module_set_position_seconds(module, target);
  openmpt_module_ctl_set_boolean(module, "seek.sync_samples", 0);
  // Renders away the gap between the row start and the target: landing at 9.9 s for a target of 10
  // s leaves 4410 frames.
  return target <= at || Drop(static_cast<uint64_t>(std::llround((target - at) * 44100.0)));
}

// ---- StereoResampler ----

StereoResampler::StereoResampler(PcmDecoder* decoder)
    : decoder_(decoder),
      block_(2048),
      step_((static_cast<uint64_t>(decoder->Rate()) << 32) / 44100) {}

// Forgets buffered frames and the fraction but does not move the decoder; the next MixInto starts
// from wherever the decoder then stands.
void StereoResampler::Reset() {
  blockFrames_ = blockPos_ = 0;
  frac_ = 0;
  primed_ = false;
  ended_ = false;
  dry_ = false;
}

bool StereoResampler::Next(int16_t frame[2], bool loop) {
  if (blockPos_ >= blockFrames_) {
    // Room is counted as if for two channels, so a mono decoder fills only half of the block.
    const size_t capacity = block_.size() / 2;
    blockFrames_ = decoder_->Read(block_.data(), capacity);
    // Rewinds once at most, so a looping stream with no frames ends here instead of spinning.
    if (blockFrames_ == 0 && loop && decoder_->Seek(0)) {
      blockFrames_ = decoder_->Read(block_.data(), capacity);
    }
    blockPos_ = 0;
    if (blockFrames_ == 0) return false;
  }
  const int ch = decoder_->Channels();
  frame[0] = block_[blockPos_ * ch];
  // For mono, ch - 1 is 0 and both sides get the same sample; for stereo it picks the right one.
  frame[1] = block_[blockPos_ * ch + (ch - 1)];
  ++blockPos_;
  return true;
}

// Adds to accum without clearing it, so several sources can share one buffer. Gains have 16
// fractional bits, so 65536 leaves the level unchanged. False means the stream has ended, perhaps
// after part of the frames was mixed.
bool StereoResampler::MixInto(int32_t* accum, size_t frames, int32_t gainL, int32_t gainR,
                              bool loop) {
  if (ended_) return false;
  if (!primed_) {
    if (!Next(cur_, loop)) {
      ended_ = true;
      return false;
    }
    dry_ = !Next(next_, loop);
    // With no following frame the last one is repeated, so interpolation holds its level instead
    // of sliding towards old data.
    if (dry_) std::copy(cur_, cur_ + 2, next_);
    primed_ = true;
  }
  for (size_t i = 0; i < frames; ++i) {
    // Keeps the top 16 of the 32 fraction bits: halfway is 32768, which between samples 100 and
    // 200 gives 150.
    const int64_t f = static_cast<uint32_t>(frac_) >> 16;
    const int32_t l = cur_[0] + static_cast<int32_t>(((next_[0] - cur_[0]) * f) >> 16);
    const int32_t r = cur_[1] + static_cast<int32_t>(((next_[1] - cur_[1]) * f) >> 16);
    accum[2 * i] += static_cast<int32_t>((static_cast<int64_t>(l) * gainL) >> 16);
    accum[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(r) * gainR) >> 16);
    // step_ is source frames per output frame with 32 fractional bits: a 22050 Hz decoder adds one
    // half each time, so each source frame spans two outputs.
    frac_ += step_;
    // A loop, since a source above 44100 Hz can pass more than one frame per output: 88200 Hz
    // passes two.
    while (frac_ >= (uint64_t{1} << 32)) {
      frac_ -= uint64_t{1} << 32;
      if (dry_) {
        // The last frame has had its full span. The flag makes later calls return false until
        // Reset.
        ended_ = true;
        return false;
      }
      std::copy(next_, next_ + 2, cur_);
      dry_ = !Next(next_, loop);
      if (dry_) std::copy(cur_, cur_ + 2, next_);
    }
  }
  return true;
}

}  // namespace platform
