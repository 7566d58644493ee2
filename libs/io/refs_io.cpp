/*
 * Does the handle work that needs no object type: storing a count block with a neutral count, and
 * backing out of a refused read.
 */
#include "libs/io/refs_io.h"

#include "libs/io/io_log.h"
#include "libs/io/stream_messages.h"

namespace orvan::io::refs_detail {

void write_count_block(OStream& out, PtrRefs* block) {
  // The count is the writer's own business; the stream always holds 0.
  const int uses = block ? block->use_count : 0;
  // The stream is given the block's own address, so the count is changed in place and both exits
  // restore it.
  if (block) block->use_count = 0;
  try {
    out.write_shared_block(block ? static_cast<PtrRefsData*>(block) : nullptr, sizeof(std::int32_t),
                           "long");
  } catch (...) {
    if (block) block->use_count = uses;
    throw;
  }
  if (block) block->use_count = uses;
}

void drop_fresh(IStream& in, Object* object) {
  if (!object) return;
  if (Registry* registry = in.registry()) registry->forget_object(object);
  delete object;
}

void refuse(IStream& in, Object* object, bool fresh, const char* reason, const char* expected) {
  log_message(io_error_channel, reason, "`", expected, "'.");
  if (fresh) drop_fresh(in, object);
  // Comes last because it may throw, which would skip the drop and leak the object.
  in.setstate(Stream::failbit);
}

}  // namespace orvan::io::refs_detail
