// Reads the input as an object stream holding a profile's medal list, with
// and without exceptions. Whatever is read must complete to every kind,
// write, and read back to the same medals.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/input_buf.h"
#include "game/economy/medal.h"
#include "libs/core/exception.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::io::IStream;
using orvan::io::OStream;
using orvan::io::Stream;
using orvan::velmora::CountingMedal;
using orvan::velmora::Medal;
using orvan::velmora::MedalList;
using orvan::velmora::TargetClicksMedal;

// Each input passes through read_one twice, first with the stream's exceptions off and then with
// the default mask. read_one reads a list, fills in missing medals, writes it to memory and reads
// that copy into a second list. This function turns both lists into text, so one string comparison
// covers names, levels and the extra fields of the derived kinds, in list order. A difference
// aborts the run.
std::string picture(const MedalList& medals) {
  std::string out;
  for (const auto& medal : medals) {
    if (!medal) std::abort();  // the reader keeps no holes
    out += medal->name() + ":" + std::to_string(medal->level()) + (medal->is_new() ? "n" : "");
    // A counting medal at level 2, new, with a count of 5 adds "name:2n:5;". A field that write
    // and read should keep is only checked once it is part of this text.
    if (auto* counting = dynamic_cast<const CountingMedal*>(medal.get()))
      out += ":" + std::to_string(counting->count());
    if (auto* clicks = dynamic_cast<const TargetClicksMedal*>(medal.get()))
      out += ":" + std::to_string(clicks->hits()) + (clicks->missed() ? "m" : "");
    out += ";";
  }
  return out;
}

void read_one(const std::uint8_t* data, std::size_t size, Stream::State mask) {
  MedalList medals;
  {
    fuzzing::InputBuf<std::streambuf> buf(data, size);
    IStream in(&buf);
    // With a mask of 0 a failed read shows only in the stream's state; otherwise it may throw.
    // Either way the medals read so far go on to the steps below.
    in.exceptions(mask);
    try {
      in.read_header();
      orvan::velmora::read_medals(in, medals);
    } catch (const orvan::Exception&) {
    }
  }
  orvan::velmora::fill_missing_medals(medals);
  if (medals.size() < orvan::velmora::medal_kind_names().size()) std::abort();

  std::stringbuf bytes;
  {
    OStream out(&bytes);
    // Exceptions are off so that a failed write reaches the fail() check instead of leaving the
    // function as a throw.
    out.exceptions(0);
    out.write_header();
    orvan::velmora::write_medals(out, medals);
    if (out.fail()) std::abort();
  }
  MedalList again;
  IStream in(&bytes);
  in.exceptions(0);
  in.read_header();
  // The second list is not filled up, so the written one must come back complete by itself.
  orvan::velmora::read_medals(in, again);
  if (in.fail() || picture(again) != picture(medals)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();
  read_one(data, size, 0);
  read_one(data, size, Stream::default_exceptions);
  return 0;
}
