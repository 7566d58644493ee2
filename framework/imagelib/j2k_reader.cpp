/*
 * Decodes JPEG 2000 files through a codec library whose functions are looked up by name at run
 * time. LoadJ2KCodec has to succeed first; the first image file opened after that binds the entry
 * points, and later images reuse them. The module pointer, the entry table and the pending flag
 * are shared state that must change together. If binding fails the module is freed, and images
 * give null until LoadJ2KCodec is called again.
 */
#include "framework/imagelib/j2k_reader.h"

#include <memory>

#include "framework/imagelib/image_file.h"
#include "framework/util/pak_interface.h"

namespace Quib::ImageLib {

namespace {

platform::J2KCodecModule* gModule = nullptr;

struct EntryPoints {
  platform::J2KGetVersionFn getVersion = nullptr;
  platform::J2KOpenCustomFn openCustom = nullptr;
  platform::J2KOpenFileFn openFile = nullptr;
  platform::J2KCloseFn close = nullptr;
  platform::J2KGetInfoFn getInfo = nullptr;
  platform::J2KGetResolutionDimensionsFn getResolutionDimensions = nullptr;
  platform::J2KDecodeFn decode = nullptr;
  platform::J2KGetLastErrorFn getLastError = nullptr;
  platform::J2KGetErrorStrFn getErrorStr = nullptr;
};

EntryPoints gEntry;

template <typename Fn>
bool Bind(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(platform::GetJ2KCodecEntryPoint(gModule, name));
  return fn != nullptr;
}

bool BindEntryPoints() {
  // Each Bind stands to the left of &&, so the remaining names are still looked up after one has
  // failed.
  bool ok = Bind(gEntry.getVersion, "_J2K_getVersion@0");
  ok = Bind(gEntry.openCustom, "_J2K_OpenCustom@8") && ok;
  ok = Bind(gEntry.openFile, "_J2K_OpenFile@4") && ok;
  ok = Bind(gEntry.close, "_J2K_Close@4") && ok;
  ok = Bind(gEntry.getInfo, "_J2K_GetInfo@16") && ok;
  ok = Bind(gEntry.getResolutionDimensions, "_J2K_GetResolutionDimensions@16") && ok;
  ok = Bind(gEntry.decode, "_J2K_Decode@20") && ok;
  ok = Bind(gEntry.getLastError, "_J2K_getLastError@0") && ok;
  ok = Bind(gEntry.getErrorStr, "_J2K_getErrorStr@4") && ok;
  // The version is asked for only when everything was bound, so a null getVersion is never called.
  return ok && gEntry.getVersion() >= 0x120000;
}

int StreamSeek(void* user, uint32_t offset) {
  if (offset > 0x7FFFFFFFu) return -1;
  return PakFileSeek(static_cast<PakFileHandle*>(user), static_cast<int32_t>(offset), SEEK_SET);
}

uint32_t StreamRead(void* buffer, uint32_t size, void* user) {
  return static_cast<uint32_t>(PakFileRead(buffer, 1, size, static_cast<PakFileHandle*>(user)));
}

// Does nothing because LoadJ2KImage owns the file and closes it when it returns.
void StreamClose(void*) {}

const platform::J2KStreamCallbacks kCallbacks = {StreamSeek, StreamRead, StreamClose};

struct FileCloser {
  void operator()(PakFileHandle* f) const { PakFileClose(f); }
};

}  // namespace

platform::J2KCodecModule* LoadJ2KCodec() {
  if (gModule == nullptr) {
    gModule = platform::LoadJ2KCodecLibrary();
    J2KEntryPointsPending = true;
  }
  return gModule;
}

bool FreeJ2KCodec() {
  if (gModule == nullptr) return false;
  platform::FreeJ2KCodecLibrary(gModule);
  gModule = nullptr;
  // The old pointers lead into the library just freed, so they are cleared along with the module.
  gEntry = EntryPoints();
  J2KEntryPointsPending = true;
  return true;
}

Image* LoadJ2KImage(const std::string& fileName) {
  if (gModule == nullptr) return nullptr;
  std::unique_ptr<PakFileHandle, FileCloser> file(PakFileOpen(fileName.c_str(), "rb"));
  if (!file) return nullptr;
  if (J2KEntryPointsPending) {
    J2KEntryPointsPending = false;
    if (!BindEntryPoints()) {
      // A codec that cannot serve stays unused for the rest of the run.
      FreeJ2KCodec();
      // FreeJ2KCodec has just set the flag again, so it is cleared a second time.
      J2KEntryPointsPending = false;
      return nullptr;
    }
  }
  void* handle = gEntry.openCustom(file.get(), &kCallbacks);
  if (handle == nullptr) {
    (void)gEntry.getErrorStr(gEntry.getLastError());
    return nullptr;
  }
  int width = 0;
  int height = 0;
  int unused = 0;
  // The second call overwrites the size with that of resolution level 0, the same level the decode
  // options select with rl=0.
  if (gEntry.getInfo(handle, &width, &height, &unused) != 0 ||
      gEntry.getResolutionDimensions(handle, 0, &width, &height) != 0) {
    gEntry.close(handle);
    return nullptr;
  }
  auto image = std::make_unique<Image>();
  if (!image->Allocate(width, height)) {
    gEntry.close(handle);
    return nullptr;
  }
  // The codec writes straight into the image's pixels. For 75 by 69 the pitch is 300 bytes and the
  // size 20700.
  auto* buffer = reinterpret_cast<unsigned char*>(image->bits);
  int size = width * height * 4;
  int pitch = width * 4;
  // Allocate caps the pixel count, so the byte count fits an int.
  if (gEntry.decode(handle, &buffer, &size, "bpp=4,rl=0", &pitch) != 0) {
    gEntry.close(handle);
    return nullptr;
  }
  gEntry.close(handle);
  // Setting the top byte makes every pixel opaque and leaves its colour alone.
  if (IgnoreJ2KAlpha) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) image->bits[i] |= 0xFF000000u;
  }
  return image.release();
}

}  // namespace Quib::ImageLib
