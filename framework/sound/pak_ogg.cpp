/*
 * Adapts the pak file functions to the callbacks of the Vorbis decoder, which hands the file back
 * to them as an untyped pointer.
 */
#include "framework/sound/pak_ogg.h"

namespace Quib {
namespace {

size_t PakOggRead(void* dest, size_t size, size_t count, void* file) {
  return PakFileRead(dest, size, count, static_cast<PakFileHandle*>(file));
}

int PakOggClose(void* file) { return PakFileClose(static_cast<PakFileHandle*>(file)); }

long PakOggTell(void* file) { return PakFileTell(static_cast<PakFileHandle*>(file)); }

}  // namespace

int PakOggSeek(void* file, ogg_int64_t offset, int origin) {
  if (!file) return -1;
  return PakFileSeek(static_cast<PakFileHandle*>(file), static_cast<int32_t>(offset), origin);
}

int PakOggOpen(PakFileHandle* file, OggVorbis_File* stream) {
  ov_callbacks callbacks{PakOggRead, PakOggSeek, PakOggClose, PakOggTell};
  // The null buffer and zero length say that no bytes were read ahead, so decoding starts at the
  // file's current position.
  return ov_open_callbacks(file, stream, nullptr, 0, callbacks);
}

}  // namespace Quib
