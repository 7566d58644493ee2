#pragma once
#include <tremor/ivorbisfile.h>

#include <cstdint>

#include "framework/util/pak_interface.h"

namespace Quib {

// Opens a Vorbis stream over a pak file: reads, seeks, tells and closes through
// the pak file interface. On success ov_clear closes the file; on failure the
// caller still owns it. Negative on failure.
int PakOggOpen(PakFileHandle* file, OggVorbis_File* stream);
// -1 without a file, else a pak seek to the low 32 bits of the offset.
int PakOggSeek(void* file, ogg_int64_t offset, int origin);

}  // namespace Quib
