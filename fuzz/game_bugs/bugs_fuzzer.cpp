// Reads the input as a bug record followed by a bug mover record, writes both
// again and reads that back (the bytes must agree), then lets the bug live a
// few ticks on a small field with one plant.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/input_buf.h"
#include "game/objects/bug.h"
#include "game/objects/bug_mover.h"
#include "game/objects/bug_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::io::IStream;
using orvan::io::OStream;
using orvan::velmora::Bug;
using orvan::velmora::BugMover;
using orvan::velmora::test::BugField;
using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

std::string written(const Bug& bug, const BugMover& mover) {
  std::stringbuf buffer;
  OStream out(&buffer);
  out.exceptions(0);
  orvan::velmora::write_bug(out, bug);
  orvan::velmora::write_bug_mover(out, mover);
  if (out.fail()) __builtin_trap();
  return buffer.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BugField field(12, 10);
  field.add_ridge(6, 5, 40, 40, orvan::velmora::test::plant_of(3.0f));
  Bug bug(field);
  BugMover mover(&bug);
  InputBuf input(data, size);
  IStream in(&input);
  in.exceptions(0);
  orvan::velmora::read_bug(in, bug);
  if (in.fail()) return 0;
  orvan::velmora::read_bug_mover(in, mover);
  if (in.fail()) return 0;
  const std::string first = written(bug, mover);
  {
    Bug again(field);
    BugMover mover_again(&again);
    std::stringbuf buffer(first);
    IStream back(&buffer);
    back.exceptions(0);
    orvan::velmora::read_bug(back, again);
    orvan::velmora::read_bug_mover(back, mover_again);
    if (back.fail() || written(again, mover_again) != first) __builtin_trap();
  }
  for (int i = 0; i < 8 && !bug.is_gone(); ++i) bug.tick(0.05f);
  bug.draw_priority();
  bug.is_dead();
  return 0;
}
