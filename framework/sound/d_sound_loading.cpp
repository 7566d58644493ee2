// Loading sound files into the manager's ids, and the decoded-sound cache.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/sound/d_sound_manager.h"
#include "framework/sound/pak_ogg.h"
#include "framework/util/damaged_data_file.h"
#include "framework/util/pak_interface.h"
#include "framework/util/path_utils.h"
#include "framework/util/system_folders.h"
#include "platform/file_names.h"
#include "platform/sample_engine.h"

namespace Quib {
namespace {

// Closes the pak file when it goes out of scope.
class PakFile {
 public:
  // A failed open leaves a null handle, so callers test the object before they read from it.
  explicit PakFile(const std::string& name) : file_(PakFileOpen(name.c_str(), "rb")) {}
  ~PakFile() { Close(); }
  // Copying is off because two owners would close the same handle twice.
  PakFile(const PakFile&) = delete;
  PakFile& operator=(const PakFile&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  PakFileHandle* get() { return file_; }
  // Gives the handle away and keeps null, so the destructor no longer closes it.
  PakFileHandle* release() { return std::exchange(file_, nullptr); }
  // Clears the handle as it closes, so the destructor finds nothing left to do after an early
  // call.
  void Close() {
    if (file_) PakFileClose(std::exchange(file_, nullptr));
  }

  bool Read(void* dest, size_t bytes) { return PakFileRead(dest, 1, bytes, file_) == bytes; }
  bool ReadU16(uint16_t* v) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  // Little-endian. The top byte is made unsigned before the shift, since a value of 0x80 or more
  // shifted by 24 would not fit a signed int.
  bool ReadU32(uint32_t* v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool ReadU32BigEndian(uint32_t* v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *v = (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
  }
  // Takes four bytes from the file whether or not they match, so a mismatch cannot be retried as
  // another tag without seeking back.
  bool ReadTag(const char* tag) {
    char b[4];
    return Read(b, 4) && std::memcmp(b, tag, 4) == 0;
  }
  // Bytes from the current position to the end, -1 when unknown.
  int64_t Remaining() {
    int32_t here = PakFileTell(file_);
    // Measures by seeking to the end, then puts the position back so the caller can go on reading
    // where it was.
    if (here < 0 || PakFileSeek(file_, 0, SEEK_END) != 0) return -1;
    int32_t end = PakFileTell(file_);
    if (PakFileSeek(file_, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
  }

 private:
  PakFileHandle* file_;
};

void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// A locked span of a buffer, unlocked on request or when it goes.
struct LockedBuffer {
  platform::AudioBuffer* buffer = nullptr;
  void* part1 = nullptr;
  uint32_t bytes1 = 0;
  void* part2 = nullptr;
  uint32_t bytes2 = 0;
  bool locked = false;

  // Locks from the start of the buffer. On failure `locked` stays false, and the destructor then
  // leaves the buffer alone.
  bool Lock(platform::AudioBuffer* b, uint32_t bytes) {
    buffer = b;
    locked = b->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2) == platform::AudioResult::Ok;
    return locked;
  }
  // Returns true only for the call that really unlocks, so a loader can return this result as part
  // of its own. A second call, or one without a lock, gives false.
  bool Unlock() {
    if (!locked) return false;
    locked = false;
    return buffer->Unlock(part1, bytes1, part2, bytes2) == platform::AudioResult::Ok;
  }
  ~LockedBuffer() { Unlock(); }
};

// The 16-bit sample of one mu-law byte.
int16_t MuLawSample(uint8_t b) {
  // Bytes with the top bit set are positive. Setting that bit in `c` lets both halves share one
  // magnitude table, so 0x00 gives the negative of 0x80.
  const int sign = b >= 0x80 ? 1 : -1;
  const int c = b | 0x80;
  int m;
  // Each range of 16 codes has twice the step of the one before and starts above its end. For 0x80
  // the last branch gives 15 * 256 + 0xFE0 = 7904, and times 4 that is 31616, the largest result,
  // which still fits 16 bits.
  if (c >= 0xF0) {
    m = (0xFF - c) * 2;
  } else if (c >= 0xE0) {
    m = (0xEF - c) * 4 + 0x20;
  } else if (c >= 0xD0) {
    m = (0xDF - c) * 8 + 0x60;
  } else if (c >= 0xC0) {
    m = (0xCF - c) * 16 + 0xE0;
  } else if (c >= 0xB0) {
    m = (0xBF - c) * 32 + 0x1E0;
  } else if (c >= 0xA0) {
    m = (0xAF - c) * 64 + 0x3E0;
  } else if (c >= 0x90) {
    m = (0x9F - c) * 128 + 0x7E0;
  } else {
    m = (0x8F - c) * 256 + 0xFE0;
  }
  return static_cast<int16_t>(sign * m * 4);
}

}  // namespace

int16_t MuLawToLinear(uint8_t b) { return MuLawSample(b); }

std::string DSoundManager::CachePath(const std::string& name) {
  // Only a name of at least three characters, with no leading slash and no colon in second place,
  // gets a cache path. For others the result is empty, which LoadSound and WriteCacheFile take as
  // no caching.
  const bool relative = name.size() > 2 && name[0] != '\\' && name[0] != '/' && name[1] != ':';
  if (!relative) return {};
  return GetDataFolder() + "cached\\" + name + ".wav";
}

// Tries the cache file first, then each source kind in turn, and the first that loads wins. The
// name is recorded only after a load, which is what lets LoadSoundByName find the id again.
bool DSoundManager::LoadSound(unsigned int id, const std::string& name) {
  if (id > kMaxSoundId) return false;
  // The old sound goes first, so a failed load leaves the id empty rather than holding its earlier
  // sound.
  ReleaseSound(id);
  // Without `dsound` the call reports success, but the id gets neither a buffer nor a name.
  if (!dsound) return true;

  // A failed attempt leaves the id free for the next one.
  auto attempt = [&](bool loaded) {
    // A loader can fail after it has made the buffer, for example on a short read, so the buffer
    // is dropped here.
    if (!loaded) soundBuffers[id].reset();
    return loaded;
  };
  auto loaded = [&](const std::string& cachePath, const std::string& source) {
    // An empty source means the sound came from a cache or wave file and needs no new cache file.
    // A failed cache write does not fail the load.
    if (!source.empty()) (void)WriteCacheFile(id, cachePath, source);
    soundNames[id] = name;
    return true;
  };

  const std::string cachePath = CachePath(name);
  if (!cachePath.empty()) {
    if (attempt(LoadWavSound(id, cachePath))) return loaded(cachePath, "");
    // Made before any source is tried, because opening the cache file for writing later does not
    // create its folders.
    CreateFolderPath(PathFolder(cachePath));
  }
  if (attempt(LoadWavSound(id, name + ".wav"))) return loaded(cachePath, "");
  if (UseFMod && attempt(LoadFModSound(id, name + ".mp3"))) return loaded(cachePath, name + ".mp3");
  if (attempt(LoadOggSound(id, name + ".ogg"))) return loaded(cachePath, name + ".ogg");
  if (attempt(LoadAUSound(id, name + ".au"))) return loaded(cachePath, name + ".au");
  // A file of the sound that is there but did not load is damaged, not missing.
  for (const char* suffix : {".wav", ".mp3", ".ogg", ".au"}) {
    const std::string file = name + suffix;
    // Without UseFMod an .mp3 was never tried, so its presence says nothing about damage.
    if ((UseFMod || std::strcmp(suffix, ".mp3") != 0) && PakFileExists(file.c_str())) {
      TellDamagedDataFile(file, "sound");
      break;
    }
  }
  return false;
}

// A name that is already loaded returns its id without touching any file. An empty name never
// matches, since unused ids have empty names too.
int DSoundManager::LoadSoundByName(const std::string& name) {
  for (int id = 0; id < kSoundCount; ++id) {
    if (soundNames[id] == name && !name.empty()) return id;
  }
  // Free ids are taken from the top down. A failed load gives -1 at once and does not go on to
  // another id.
  for (int id = kSoundCount - 1; id >= 0; --id) {
    if (!soundBuffers[id]) return LoadSound(id, name) ? id : -1;
  }
  return -1;
}

// Looks at the disk only. A source that exists just inside a pak gives false and a time of zero.
bool DSoundManager::GetFileWriteTime(const std::string& fileName, uint64_t* fileTime) {
  *fileTime = 0;
  FILE* file = platform::OpenFile(fileName, "rb");
  if (!file) return false;
  struct stat st {};
  bool ok = ::fstat(fileno(file), &st) == 0;
  std::fclose(file);
  if (!ok) return false;
  // Counts in units of 100 nanoseconds, so 1 second and 500 nanoseconds become 10000005 ticks
  // before the epoch offset is added.
  const int64_t ticks =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
  *fileTime = static_cast<uint64_t>(ticks + static_cast<int64_t>(platform::FileTimeUnixEpoch));
  return true;
}

// Reads both plain wave files and the cache files of WriteCacheFile, whose extra "dep " and "xor "
// chunks carry the source's time and the sample mask. Chunks are taken in file order, so format
// and mask count only if they come before the data.
bool DSoundManager::LoadWavSound(unsigned int id, const std::string& fileName) {
  if (id > kMaxSoundId || !dsound) return false;
  PakFile file(fileName);
  if (!file) return false;
  uint32_t riffLength = 0;
  if (!file.ReadTag("RIFF") || !file.ReadU32(&riffLength) || !file.ReadTag("WAVE")) return false;

  platform::AudioFormat format{1, 22050, 16};
  uint8_t mask = 0;
  while (!PakFileEof(file.get())) {
    char chunk[4];
    uint32_t size = 0;
    if (!file.Read(chunk, 4) || !file.ReadU32(&size)) return false;
    const int32_t start = PakFileTell(file.get());
    const int64_t left = file.Remaining();
    // This also keeps the later seek target within the file, so adding the size to the start
    // cannot overflow.
    if (left < 0 || size > left) return false;  // the chunk runs past the end
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
      uint32_t rate = 0, bytesPerSecond = 0;
      if (!file.ReadU16(&tag) || !file.ReadU16(&channels) || !file.ReadU32(&rate) ||
          !file.ReadU32(&bytesPerSecond) || !file.ReadU16(&blockAlign) || !file.ReadU16(&bits)) {
        return false;
      }
      // Only plain PCM is accepted. The byte rate and block align are read just to move past them.
      if (tag != 1) return false;
      format = platform::AudioFormat{channels, rate, bits};
    } else if (std::memcmp(chunk, "dep ", 4) == 0) {
      // The chunk holds a 16-bit length, the source name, then the low and high halves of the
      // source's write time.
      uint16_t length = 0;
      if (!file.ReadU16(&length)) return false;
      if (length > 255) length = 255;
      std::string source(length, '\0');
      uint32_t low = 0, high = 0;
      if (!file.Read(source.data(), length) || !file.ReadU32(&low) || !file.ReadU32(&high)) {
        return false;
      }
      // Stays zero when the source cannot be opened from disk. That equals the zero stored for a
      // source out of a pak, so such a cache file remains valid.
      uint64_t now = 0;
      (void)GetFileWriteTime(source, &now);
      if (low != static_cast<uint32_t>(now) || high != static_cast<uint32_t>(now >> 32)) {
        return false;  // the source changed since the cache file was written
      }
    } else if (std::memcmp(chunk, "xor ", 4) == 0) {
      if (!file.Read(&mask, 1)) return false;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The first data chunk ends the load, and whatever follows it is not read.
      soundSizes[id] = size;
      if (!CreateSoundBuffer(id, format, size)) return false;
      LockedBuffer lock;
      if (!lock.Lock(soundBuffers[id].get(), size)) return false;
      const bool read = file.Read(lock.part1, lock.bytes1);
      file.Close();
      if (mask != 0) {
        auto* bytes = static_cast<uint8_t*>(lock.part1);
        for (uint32_t i = 0; i < lock.bytes1; ++i) bytes[i] ^= mask;
      }
      // Unlocks before looking at `read`, so a short read still leaves the buffer unlocked and
      // then fails the load.
      return lock.Unlock() && read;
    }
    // Skips unknown chunks and the unread rest of known ones. No pad byte is expected after an odd
    // size, which matches the one-byte "xor " chunk of the cache files.
    if (PakFileSeek(file.get(), start + static_cast<int32_t>(size), SEEK_SET) != 0) return false;
  }
  return false;
}

bool DSoundManager::LoadFModSound(unsigned int id, const std::string& fileName) {
  if (id > kMaxSoundId || !dsound || !sampleEngine) return false;
  // The engine reads the file from the disk by its name.
  platform::SampleEngine::Sample* sample = sampleEngine->SampleLoad(-1, fileName.c_str(), 0, 0, 0);
  if (!sample) return false;
  const uint32_t mode = sampleEngine->SampleGetMode(sample);
  int frequency = 0;
  sampleEngine->SampleGetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
  const uint16_t channels = (mode & platform::kSampleMono) ? 1 : 2;
  const uint16_t bits = (mode & platform::kSample8Bits) ? 8 : 16;
  const platform::AudioFormat format{channels, static_cast<uint32_t>(frequency), bits};
  // Length in frames times bytes per frame, worked out in 64 bits so that a size too large for the
  // buffer is refused instead of wrapping.
  const uint64_t length =
      static_cast<uint64_t>(sampleEngine->SampleGetLength(sample)) * format.BlockAlign();
  if (length > UINT32_MAX || !CreateSoundBuffer(id, format, static_cast<uint32_t>(length))) {
    sampleEngine->SampleFree(sample);
    return false;
  }
  soundSizes[id] = static_cast<uint32_t>(length);
  LockedBuffer lock;
  bool copied = false;
  if (lock.Lock(soundBuffers[id].get(), soundSizes[id])) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t length1 = 0, length2 = 0;
    if (sampleEngine->SampleLock(sample, 0, static_cast<int>(length), &part1, &part2, &length1,
                                 &length2)) {
      // The two spans may differ in length, so the shorter one sets the copy.
      std::memcpy(lock.part1, part1, std::min(length1, lock.bytes1));
      sampleEngine->SampleUnlock(sample, part1, part2, length1, length2);
      copied = true;
    }
    copied = lock.Unlock() && copied;
  }
  sampleEngine->SampleFree(sample);
  // A sound that could not be copied is reported as not loaded rather than silent.
  return copied;
}

bool DSoundManager::LoadOggSound(unsigned int id, const std::string& fileName) {
  if (id > kMaxSoundId || !dsound) return false;
  PakFile file(fileName);
  if (!file) return false;
  OggVorbis_File vf;
  // On failure `file` still owns the handle and closes it on return.
  if (PakOggOpen(file.get(), &vf) < 0) return false;
  file.release();  // the stream closes it from here on
  vorbis_info* info = ov_info(&vf, -1);
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  // Only mono and stereo are taken, and a stream whose length is unknown or zero is refused
  // because the buffer is sized up front.
  if (!info || info->channels < 1 || info->channels > 2 || total <= 0) {
    ov_clear(&vf);
    return false;
  }
  const uint16_t channels = static_cast<uint16_t>(info->channels);
  const platform::AudioFormat format{channels, static_cast<uint32_t>(info->rate), 16};
  const uint64_t length = static_cast<uint64_t>(total) * format.BlockAlign();
  if (length > UINT32_MAX) {
    ov_clear(&vf);
    return false;
  }
  soundSizes[id] = static_cast<uint32_t>(length);
  LockedBuffer lock;
  if (!CreateSoundBuffer(id, format, soundSizes[id]) ||
      !lock.Lock(soundBuffers[id].get(), soundSizes[id])) {
    ov_clear(&vf);
    return false;
  }
  char* out = static_cast<char*>(lock.part1);
  uint32_t left = lock.bytes1;
  // One ov_read call returns only part of the stream, so it is repeated until the span is full.
  // Zero means the end and a negative value an error, and either leaves `left` above zero, which
  // fails the load.
  while (left > 0) {
    int section = 0;
    long got = ov_read(&vf, out, static_cast<int>(std::min<uint32_t>(left, 1 << 30)), &section);
    if (got <= 0) break;
    out += got;
    left -= static_cast<uint32_t>(got);
  }
  lock.Unlock();
  ov_clear(&vf);
  return left == 0;
}

bool DSoundManager::LoadAUSound(unsigned int id, const std::string& fileName) {
  if (id > kMaxSoundId || !dsound) return false;
  PakFile file(fileName);
  if (!file) return false;
  uint32_t offset = 0, dataSize = 0, encoding = 0, rate = 0, channels = 0;
  if (!file.ReadTag(".snd") || !file.ReadU32BigEndian(&offset) ||
      !file.ReadU32BigEndian(&dataSize) || !file.ReadU32BigEndian(&encoding) ||
      !file.ReadU32BigEndian(&rate) || !file.ReadU32BigEndian(&channels)) {
    return false;
  }
  // An offset above INT32_MAX would turn negative in the cast. The position is checked after the
  // seek as well, to catch one that did not arrive.
  if (offset > INT32_MAX || PakFileSeek(file.get(), static_cast<int32_t>(offset), SEEK_SET) != 0 ||
      PakFileTell(file.get()) != static_cast<int32_t>(offset)) {
    return false;
  }
  uint16_t bits;
  // Mu-law bytes expand to 16-bit samples, while encoding 2 stays at 8 bits.
  if (encoding == 1) {
    bits = 16;
  } else if (encoding == 2) {
    bits = 8;
  } else {
    return false;
  }
  const int64_t left = file.Remaining();
  if (left < 0 || dataSize > left || channels > 2) return false;
  // 100 mu-law bytes need 200 bytes of buffer. The size was just checked against the rest of the
  // file, which is below 2^31, so doubling it fits.
  const uint32_t length = dataSize * (bits / 8);
  soundSizes[id] = length;
  const platform::AudioFormat format{static_cast<uint16_t>(channels), rate, bits};
  LockedBuffer lock;
  if (!CreateSoundBuffer(id, format, length) || !lock.Lock(soundBuffers[id].get(), length)) {
    return false;
  }
  // The file bytes go to a separate array because mu-law output is twice as long as its input.
  std::vector<uint8_t> data(dataSize);
  const bool read = file.Read(data.data(), dataSize);
  file.Close();
  if (encoding == 2) {
    // Signed 8-bit samples into the unsigned 8-bit format.
    auto* out = static_cast<uint8_t*>(lock.part1);
    for (uint32_t i = 0; i < dataSize; ++i) out[i] = data[i] ^ 0x80;
  } else {
    auto* out = static_cast<uint8_t*>(lock.part1);
    for (uint32_t i = 0; i < dataSize; ++i) {
      const uint16_t s = static_cast<uint16_t>(MuLawSample(data[i]));
      // Low byte first: 0x80 decodes to 31616, or 0x7B80, and is stored as 80 7B.
      out[2 * i] = static_cast<uint8_t>(s & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
  }
  return lock.Unlock() && read;
}

bool DSoundManager::WriteCacheFile(unsigned int id, const std::string& cachePath,
                                   const std::string& sourceName) {
  if (cachePath.empty() || id > kMaxSoundId || !soundBuffers[id]) return false;
  LockedBuffer lock;
  // Locked before the file is opened, since opening for writing would empty an existing cache file
  // even if the lock then failed.
  if (!lock.Lock(soundBuffers[id].get(), soundSizes[id])) return false;
  FILE* out = platform::OpenFile(cachePath, "wb");
  if (!out) return false;
  platform::AudioFormat format;
  (void)soundBuffers[id]->GetFormat(&format);
  const uint32_t blockAlign = format.BlockAlign();
  // Cut to 16 bits to fit the length field of the "dep " chunk.
  const uint32_t n = static_cast<uint16_t>(sourceName.size());
  const uint32_t dataSize = soundSizes[id];
  uint64_t writeTime = 0;
  (void)GetFileWriteTime(sourceName, &writeTime);

  std::string header = "RIFF";
  // 63 is the fixed part after this field: 4 for WAVE, 24 for the format chunk, 18 for "dep "
  // without the name, 9 for "xor " and 8 for the data header.
  PutU32(header, 63 + n + dataSize);
  header += "WAVEfmt ";
  PutU32(header, 16);
  PutU16(header, 1);
  PutU16(header, format.channels);
  PutU32(header, format.samplesPerSecond);
  PutU32(header, blockAlign * format.samplesPerSecond);
  PutU16(header, blockAlign);
  PutU16(header, format.bitsPerSample);
  header += "dep ";
  // The 10 bytes besides the name are its 2-byte length and the 8-byte time, so a 12-character
  // name gives 22.
  PutU32(header, n + 10);
  PutU16(header, n);
  header.append(sourceName, 0, n);
  PutU32(header, static_cast<uint32_t>(writeTime));
  PutU32(header, static_cast<uint32_t>(writeTime >> 32));
  // Has to come before the data chunk, because LoadWavSound unmasks with whatever mask it has read
  // by then.
  header += "xor ";
  PutU32(header, 1);
  header.push_back(static_cast<char>(kSoundCacheMask));
  header += "data";
  PutU32(header, dataSize);
  std::fwrite(header.data(), 1, header.size(), out);

  // The samples go out masked; the buffer keeps them plain.
  const auto* samples = static_cast<const uint8_t*>(lock.part1);
  std::vector<uint8_t> chunk(64 * 1024);
  for (uint32_t done = 0; done < lock.bytes1;) {
    const uint32_t count =
        std::min<uint32_t>(lock.bytes1 - done, static_cast<uint32_t>(chunk.size()));
    for (uint32_t i = 0; i < count; ++i) chunk[i] = samples[done + i] ^ kSoundCacheMask;
    std::fwrite(chunk.data(), 1, count, out);
    done += count;
  }
  std::fclose(out);
  return lock.Unlock();
}

}  // namespace Quib
