// Reads the input as the stored quests of a town, then uses what was read:
// enabling, every action, the XML writer, and a second write and read that
// must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/input_buf.h"
#include "game/economy/quest_dialog.h"
#include "game/economy/quests.h"
#include "libs/core/exception.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::io::IStream;
using orvan::io::OStream;
using orvan::io::Stream;
using orvan::velmora::Quests;

using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

// Conditions hold for every other call, so enabling goes both ways.
class Events : public orvan::velmora::QuestsEvents {
 public:
  // The counter is raised before the test, so the first call returns true, the second false, and
  // so on.
  bool check_condition(const orvan::velmora::QuestElement&) override { return (++calls_ & 1) != 0; }

 private:
  unsigned calls_ = 0;
};

std::string written(const Quests& quests) {
  std::stringbuf buffer;
  OStream out(&buffer);
  out.exceptions(0);
  quests.write(out);
  if (out.fail()) __builtin_trap();
  return buffer.str();
}

// Walks the dialog tree depth first. An answer's actions run only if it is active, but its nested
// dialog is visited either way, so inactive branches are covered too.
void run_answers(const orvan::velmora::QuestDialog& dialog, Events& events) {
  for (const auto& item : dialog.items()) {
    if (!item.question) continue;
    for (std::size_t i = 0; i < item.question->answer_count(); ++i) {
      const auto answer = item.question->answer(i);
      if (answer->is_active(events)) answer->run_actions(events);
      if (answer->dialog()) run_answers(*answer->dialog(), events);
    }
  }
}

// A new Events object starts the alternation afresh, so the same quests always see the same
// sequence of conditions.
void use(Quests& quests) {
  Events events;
  quests.check_quests(events);
  for (const auto& [name, quest] : quests.quests()) {
    for (const auto& [sub_name, sub] : quest->sub_quests()) {
      sub->run_actions(events);
      if (sub->dialog()) run_answers(*sub->dialog(), events);
    }
  }
  // Written after the actions, so the XML writer meets the states they left. The text itself is
  // dropped.
  std::ostringstream xml;
  quests.write_xml(xml, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();

  for (Stream::State mask : {Stream::State{0}, Stream::default_exceptions}) {
    InputBuf buffer(data, size);
    IStream in(&buffer);
    in.exceptions(mask);
    // Declared outside the try block so that quests read before an exception can still be used.
    Quests quests;
    bool sound = false;
    try {
      quests.read(in);
      sound = !in.fail();
    } catch (const orvan::Exception&) {
    }
    if (!sound) {
      // A failed read has no complete state to compare, but the part that was read must still
      // stand up to use.
      use(quests);
      continue;
    }
    // Taken before use(), whose actions may change the quests. The copy is read from these bytes
    // and must write them again exactly; the input itself is not compared.
    const std::string first = written(quests);
    std::stringbuf again(first);
    IStream reread(&again);
    reread.exceptions(0);
    Quests copy;
    copy.read(reread);
    if (reread.fail() || written(copy) != first) __builtin_trap();
    use(quests);
  }
  return 0;
}
