/*
 * Offers a JPEG 2000 decoder in the shape of a run-time library: a caller loads the module, looks
 * functions up by name and calls them through untyped addresses. Both ways of opening copy the
 * complete stream into memory and meet in Open, which parses the header and returns a Decoder as
 * an opaque handle. Size queries use that header, while the first Decode decompresses the picture
 * and later calls reuse its samples. Failures leave a code in a per-thread variable, and the
 * handle must end in Close.
 */
#include "platform/j2k_codec.h"

#include <fcntl.h>
#include <openjpeg.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_names.h"

namespace platform {

struct J2KCodecModule {
  int unused = 0;
};

namespace {

// Set by the functions at the end, these change what loading, the version query and the name
// lookup report. A module pointer or entry point obtained earlier keeps working.
bool gPresent = true;
uint32_t gVersion = 0x250000;
std::string gMissing;
// Opening a stream resets this to zero. The other calls write it only on failure, so after a
// success it can still hold an older code.
thread_local int gLastError = 0;

// Streams larger than this are refused.
constexpr size_t kMaxStreamBytes = 256u << 20;

enum Error { kOk = 0, kOpenFailed = 1, kBadHeader = 2, kDecodeFailed = 3, kBadArgument = 4 };

// Lives on the heap and does not move, because the OpenJPEG stream keeps a pointer to it and reads
// from bytes through the callbacks below.
struct Decoder {
  std::vector<uint8_t> bytes;
  opj_image_t* image = nullptr;
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  size_t at = 0;
  bool decoded = false;

  // The null checks let Open delete a decoder that is only partly built.
  ~Decoder() {
    if (stream != nullptr) opj_stream_destroy(stream);
    if (codec != nullptr) opj_destroy_codec(codec);
    if (image != nullptr) opj_image_destroy(image);
  }
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* d = static_cast<Decoder*>(user);
  // The position never passes the end of the bytes, so this subtraction cannot wrap.
  const size_t n = std::min(count, d->bytes.size() - d->at);
  // OpenJPEG takes -1, not 0, as the end of the stream.
  if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(buffer, d->bytes.data() + d->at, n);
  d->at += n;
  return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
  auto* d = static_cast<Decoder*>(user);
  if (count < 0) return -1;
  // A skip past the end stops there and reports the distance really moved: at 90 of 100 bytes, a
  // skip of 20 returns 10.
  const size_t n = std::min(static_cast<size_t>(count), d->bytes.size() - d->at);
  d->at += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user) {
  auto* d = static_cast<Decoder*>(user);
  // An offset equal to the size is valid; the next read then reports the end.
  if (offset < 0 || static_cast<size_t>(offset) > d->bytes.size()) return OPJ_FALSE;
  d->at = static_cast<size_t>(offset);
  return OPJ_TRUE;
}

// OpenJPEG's messages are dropped; callers learn of a failure from the error code.
void Quiet(const char*, void*) {}

void* Open(std::vector<uint8_t> bytes) {
  auto* d = new Decoder;
  d->bytes = std::move(bytes);
  static const uint8_t kJp2[] = {0, 0, 0, 12, 'j', 'P', ' ', ' '};
  static const uint8_t kJ2k[] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT format;
  // OpenJPEG must be told the format before it reads, so the leading bytes choose between the JP2
  // container and a bare codestream. The length is tested first, to keep the comparison inside the
  // data.
  if (d->bytes.size() >= 8 && std::memcmp(d->bytes.data(), kJp2, 8) == 0) {
    format = OPJ_CODEC_JP2;
  } else if (d->bytes.size() >= 4 && std::memcmp(d->bytes.data(), kJ2k, 4) == 0) {
    format = OPJ_CODEC_J2K;
  } else {
    gLastError = kBadHeader;
    delete d;
    return nullptr;
  }
  d->codec = opj_create_decompress(format);
  opj_set_info_handler(d->codec, Quiet, nullptr);
  opj_set_warning_handler(d->codec, Quiet, nullptr);
  opj_set_error_handler(d->codec, Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  d->stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  // No free function is given, since the Decoder owns the stream and not the other way round.
  opj_stream_set_user_data(d->stream, d, nullptr);
  opj_stream_set_user_data_length(d->stream, d->bytes.size());
  opj_stream_set_read_function(d->stream, StreamRead);
  opj_stream_set_skip_function(d->stream, StreamSkip);
  opj_stream_set_seek_function(d->stream, StreamSeek);
  // Later code relies on these checks: at least one component exists, and width and height are at
  // least 1, so h - 1 in Decode cannot wrap.
  if (!opj_setup_decoder(d->codec, &parameters) ||
      !opj_read_header(d->stream, d->codec, &d->image) || d->image == nullptr ||
      d->image->numcomps == 0 || d->image->x1 <= d->image->x0 || d->image->y1 <= d->image->y0) {
    gLastError = kBadHeader;
    delete d;
    return nullptr;
  }
  return d;
}

uint32_t GetVersion() { return gVersion; }

// Drains the caller's stream completely before decoding starts, so the callbacks are not used
// after this returns. The close callback is optional; read and seek are required.
void* OpenCustom(void* user, const J2KStreamCallbacks* callbacks) {
  gLastError = kOk;
  if (callbacks == nullptr || callbacks->read == nullptr || callbacks->seek == nullptr) {
    gLastError = kBadArgument;
    return nullptr;
  }
  if (callbacks->seek(user, 0) != 0) {
    gLastError = kOpenFailed;
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  uint32_t got;
  while ((got = callbacks->read(chunk, sizeof(chunk), user)) > 0) {
    // The first test catches a callback that claims more than the chunk holds, before those bytes
    // are copied. The second applies the limit before the vector grows.
    if (got > sizeof(chunk) || bytes.size() + got > kMaxStreamBytes) {
      gLastError = kOpenFailed;
      return nullptr;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (callbacks->close != nullptr) callbacks->close(user);
  return Open(std::move(bytes));
}

void* J2kOpenFile(const char* fileName) {
  gLastError = kOk;
  // Read by its size, into the one copy; no picture of the game's is near
  // the limit.
  constexpr uint64_t kLargest = uint64_t{256} << 20;
  uint64_t size = 0;
  const int fd = OpenRegularFile(fileName != nullptr ? fileName : "", O_RDONLY, &size);
  std::vector<uint8_t> bytes;
  bool ok = fd >= 0 && size <= kLargest;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    // A read may return less than was asked, so the loop continues from where it stopped, and an
    // interrupted read is retried. Zero bytes before the expected size means the file became
    // shorter, and counts as a failure.
    for (size_t done = 0; ok && done < bytes.size();) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  if (fd >= 0) ::close(fd);
  if (!ok) {
    gLastError = kOpenFailed;
    return nullptr;
  }
  return Open(std::move(bytes));
}

void Close(void* handle) { delete static_cast<Decoder*>(handle); }

int GetInfo(void* handle, int* width, int* height, int* components) {
  auto* d = static_cast<Decoder*>(handle);
  // The assignment both records the code and returns it; the other handle functions use the same
  // form.
  if (d == nullptr) return gLastError = kBadArgument;
  if (width != nullptr) *width = static_cast<int>(d->image->x1 - d->image->x0);
  if (height != nullptr) *height = static_cast<int>(d->image->y1 - d->image->y0);
  if (components != nullptr) *components = static_cast<int>(d->image->numcomps);
  return kOk;
}

int GetResolutionDimensions(void* handle, int level, int* width, int* height) {
  auto* d = static_cast<Decoder*>(handle);
  // Shifting a 32-bit value by 32 or more is undefined, hence the upper bound of 31.
  if (d == nullptr || level < 0 || level > 31) return gLastError = kBadArgument;
  const uint32_t w = d->image->x1 - d->image->x0;
  const uint32_t h = d->image->y1 - d->image->y0;
  // Each level halves the size, rounding up: a width of 1025 gives (1025 + 1) >> 1 = 513 at level
  // 1 and (1025 + 31) >> 5 = 33 at level 5.
  if (width != nullptr) *width = static_cast<int>((w + (1u << level) - 1) >> level);
  if (height != nullptr) *height = static_cast<int>((h + (1u << level) - 1) >> level);
  return kOk;
}

// Fetches one component's value for a picture pixel, scaled to 0..255. A subsampled component is
// stretched by repeating samples: with dx = 2, pixels 4 and 5 both read column 2. The clamp to the
// last column and row keeps the index inside the data.
int Sample(const opj_image_comp_t& c, uint32_t x, uint32_t y) {
  const uint32_t cx = std::min(c.dx != 0 ? x / c.dx : x, c.w - 1);
  const uint32_t cy = std::min(c.dy != 0 ? y / c.dy : y, c.h - 1);
  int64_t v = c.data[static_cast<size_t>(cy) * c.w + cx];
  // Shifts signed samples to start at zero: with 8 bits, -128 becomes 0 and 127 becomes 255.
  if (c.sgnd && c.prec > 0) v += int64_t{1} << (c.prec - 1);
  // Deeper samples lose their low bits, so 12-bit 4095 becomes 4095 >> 4 = 255. Shallower ones are
  // stretched to the full range, so 4-bit 7 becomes 7 * 255 / 15 = 119.
  if (c.prec > 8) {
    v >>= (c.prec - 8);
  } else if (c.prec < 8 && c.prec > 0) {
    v = v * 255 / ((int64_t{1} << c.prec) - 1);
  }
  return static_cast<int>(std::clamp<int64_t>(v, 0, 255));
}

// Writes into memory the caller has already allocated; buffer, size and pitch are read and not
// changed, despite being pointers.
int Decode(void* handle, unsigned char** buffer, int* size, const char* options, int* pitch) {
  auto* d = static_cast<Decoder*>(handle);
  if (d == nullptr || buffer == nullptr || *buffer == nullptr || size == nullptr ||
      pitch == nullptr || options == nullptr || std::strstr(options, "bpp=4") == nullptr)
    return gLastError = kBadArgument;
  // Decompression consumes the stream, so it runs once per handle and the samples stay in the
  // image for further calls.
  if (!d->decoded) {
    if (!opj_decode(d->codec, d->stream, d->image) || !opj_end_decompress(d->codec, d->stream))
      return gLastError = kDecodeFailed;
    d->decoded = true;
  }
  const opj_image_t& im = *d->image;
  const uint32_t w = im.x1 - im.x0;
  const uint32_t h = im.y1 - im.y0;
  for (uint32_t i = 0; i < im.numcomps; ++i)
    if (im.comps[i].data == nullptr || im.comps[i].w == 0 || im.comps[i].h == 0)
      return gLastError = kDecodeFailed;
  // The last row needs only its pixels, not a full pitch: 100 by 10 pixels with a pitch of 512
  // need 512 * 9 + 400 = 5008 bytes. The sums use 64 bits so that large pictures do not wrap.
  if (*pitch < 0 || static_cast<uint64_t>(*pitch) < uint64_t{w} * 4 ||
      static_cast<uint64_t>(*pitch) * (h - 1) + uint64_t{w} * 4 > static_cast<uint64_t>(*size))
    return gLastError = kBadArgument;
  const uint32_t n = im.numcomps;
  // One component is grey, two are grey with alpha, three are colour, and four or more are colour
  // with the fourth as alpha. Missing alpha becomes opaque.
  const bool colour = n >= 3;
  const bool alpha = n == 2 || n >= 4;
  for (uint32_t y = 0; y < h; ++y) {
    auto* row =
        reinterpret_cast<uint32_t*>(*buffer + static_cast<size_t>(y) * static_cast<size_t>(*pitch));
    for (uint32_t x = 0; x < w; ++x) {
      const int r = Sample(im.comps[0], x, y);
      const int g = colour ? Sample(im.comps[1], x, y) : r;
      const int b = colour ? Sample(im.comps[2], x, y) : r;
      const int a = alpha ? Sample(im.comps[colour ? 3 : 1], x, y) : 255;
      row[x] = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
               static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
  }
  return kOk;
}

int GetLastError() { return gLastError; }

const char* GetErrorStr(int code) {
  switch (code) {
    case kOk:
      return "no error";
    case kOpenFailed:
      return "the stream cannot be read";
    case kBadHeader:
      return "not a JPEG 2000 stream";
    case kDecodeFailed:
      return "the image data cannot be decoded";
    default:
      return "bad argument";
  }
}

struct EntryPoint {
  const char* name;
  void* address;
};

// The addresses lose their types here, so the compiler cannot check them against the function
// types in the header. A changed signature must be changed in both places.
const EntryPoint kEntryPoints[] = {
    {"_J2K_getVersion@0", reinterpret_cast<void*>(&GetVersion)},
    {"_J2K_OpenCustom@8", reinterpret_cast<void*>(&OpenCustom)},
    {"_J2K_OpenFile@4", reinterpret_cast<void*>(&J2kOpenFile)},
    {"_J2K_Close@4", reinterpret_cast<void*>(&Close)},
    {"_J2K_GetInfo@16", reinterpret_cast<void*>(&GetInfo)},
    {"_J2K_GetResolutionDimensions@16", reinterpret_cast<void*>(&GetResolutionDimensions)},
    {"_J2K_Decode@20", reinterpret_cast<void*>(&Decode)},
    {"_J2K_getLastError@0", reinterpret_cast<void*>(&GetLastError)},
    {"_J2K_getErrorStr@4", reinterpret_cast<void*>(&GetErrorStr)},
};

J2KCodecModule gModule;

}  // namespace

J2KCodecModule* LoadJ2KCodecLibrary() { return gPresent ? &gModule : nullptr; }

// There is nothing to release, since loading hands out the address of one static object.
bool FreeJ2KCodecLibrary(J2KCodecModule* module) { return module != nullptr; }

void* GetJ2KCodecEntryPoint(J2KCodecModule* module, const char* name) {
  if (module == nullptr || name == nullptr || gMissing == name) return nullptr;
  for (const EntryPoint& e : kEntryPoints)
    if (std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;
}

void SetJ2KCodecPresent(bool present) { gPresent = present; }
void SetJ2KCodecVersion(uint32_t version) { gVersion = version; }
void SetJ2KCodecMissingEntryPoint(const char* name) { gMissing = name != nullptr ? name : ""; }

}  // namespace platform
