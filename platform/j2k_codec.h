#pragma once
#include <cstdint>

namespace platform {

// The JPEG 2000 codec library: loaded at run time when present, its entry
// points bound by name. Decoding goes through OpenJPEG.
struct J2KCodecModule;

// Null when the library is absent.
J2KCodecModule* LoadJ2KCodecLibrary();
// False when module is null.
bool FreeJ2KCodecLibrary(J2KCodecModule* module);
// The entry point of that name, null when the library has none.
void* GetJ2KCodecEntryPoint(J2KCodecModule* module, const char* name);

// For tests: make the library absent, report another version, or lack one
// entry point (null for none).
void SetJ2KCodecPresent(bool present);
void SetJ2KCodecVersion(uint32_t version);
void SetJ2KCodecMissingEntryPoint(const char* name);

// The stream a caller hands to OpenCustom: seek to an absolute offset (0 on
// success), read up to size bytes (the count read), close.
struct J2KStreamCallbacks {
  int (*seek)(void* user, uint32_t offset);
  uint32_t (*read)(void* buffer, uint32_t size, void* user);
  void (*close)(void* user);
};

// The entry points' types, by the names "_J2K_getVersion@0",
// "_J2K_OpenCustom@8", "_J2K_OpenFile@4", "_J2K_Close@4", "_J2K_GetInfo@16",
// "_J2K_GetResolutionDimensions@16", "_J2K_Decode@20", "_J2K_getLastError@0",
// "_J2K_getErrorStr@4". Results of int type are 0 on success.
using J2KGetVersionFn = uint32_t (*)();
using J2KOpenCustomFn = void* (*)(void* user, const J2KStreamCallbacks* callbacks);
using J2KOpenFileFn = void* (*)(const char* fileName);
using J2KCloseFn = void (*)(void* handle);
using J2KGetInfoFn = int (*)(void* handle, int* width, int* height, int* components);
using J2KGetResolutionDimensionsFn = int (*)(void* handle, int level, int* width, int* height);
// Decodes into *buffer (*size bytes, rows *pitch bytes apart). Options:
// "bpp=4" gives 0xAARRGGBB pixels; the full resolution ("rl=0") is decoded.
using J2KDecodeFn = int (*)(void* handle, unsigned char** buffer, int* size, const char* options,
                            int* pitch);
using J2KGetLastErrorFn = int (*)();
using J2KGetErrorStrFn = const char* (*)(int code);

}  // namespace platform
