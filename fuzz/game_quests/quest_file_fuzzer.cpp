// Reads the input as a town's quest file and as its text file, writes the
// quests back as XML and reads that again. Both files are held in memory.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/memory_file.h"
#include "fuzz/support/quiet_log.h"
#include "game/economy/quests.h"
#include "libs/core/log_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();
  static fuzzing::MemoryFile input("quest_file_fuzz");
  static fuzzing::MemoryFile written("quest_file_fuzz_written");

  const std::string& path = input.Hold(data, size);
  orvan::velmora::Quests quests;
  const bool loaded = quests.load(path);
  if (!loaded && !quests.empty()) __builtin_trap();
  (void)quests.load_texts(path, "root/quests/town");
  (void)quests.load_texts(path, "");
  orvan::velmora::QuestsEvents events;
  quests.check_quests(events);

  std::ostringstream xml;
  quests.write_xml(xml, true);
  const std::string bytes = xml.str();
  orvan::velmora::Quests again;
  (void)again.load(written.Hold(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return 0;
}
