// Reads the input as a town's quest file and as its text file, writes the
// quests back as XML and reads that again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/scratch_folder.h"
#include "game/economy/quests.h"
#include "libs/core/log_channel.h"

namespace {

void write_file(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::EnterScratchFolder(argc, argv, "quest_file_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();

  write_file("quests.xml", std::string(reinterpret_cast<const char*>(data), size));
  orvan::velmora::Quests quests;
  const bool loaded = quests.load("quests.xml");
  if (!loaded && !quests.empty()) __builtin_trap();
  (void)quests.load_texts("quests.xml", "root/quests/town");
  (void)quests.load_texts("quests.xml", "");
  orvan::velmora::QuestsEvents events;
  quests.check_quests(events);

  std::ostringstream xml;
  quests.write_xml(xml, true);
  write_file("written.xml", xml.str());
  orvan::velmora::Quests again;
  (void)again.load("written.xml");
  return 0;
}
