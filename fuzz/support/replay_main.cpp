// Runs a fuzz target over saved inputs without libFuzzer, so that the corpus
// (and every crash input kept in it) is a regression test of the ordinary
// build. Arguments: the target's name, then files or folders of inputs
// (searched with their subfolders). Every target is linked into this one
// program; the target's own initialisation sees the command line without
// the name, as under libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/replay_targets.h"

namespace {

namespace fs = std::filesystem;

bool run_file(const fuzzing::ReplayTarget& target, const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  std::fprintf(stderr, "running %s (%zu bytes)\n", path.c_str(), bytes.size());
  target.test_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

const fuzzing::ReplayTarget* find_target(const char* name) {
  for (const fuzzing::ReplayTarget& target : fuzzing::replay_targets()) {
    if (std::strcmp(target.name, name) == 0) return &target;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const fuzzing::ReplayTarget* target = argc > 1 ? find_target(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: %s <target> <inputs>...; the targets:", argv[0]);
    for (const fuzzing::ReplayTarget& known : fuzzing::replay_targets())
      std::fprintf(stderr, " %s", known.name);
    std::fprintf(stderr, "\n");
    return 1;
  }
  // The target's name leaves the command line.
  std::vector<char*> args(argv, argv + argc);
  args.erase(args.begin() + 1);
  args.push_back(nullptr);
  int count = argc - 1;
  char** rest = args.data();
  if (target->initialize) target->initialize(&count, &rest);
  int runs = 0;
  int failures = 0;
  for (int i = 1; i < count; ++i) {
    const std::string arg = rest[i];
    if (!arg.empty() && arg.front() == '-') continue;  // a flag added for libFuzzer
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::recursive_directory_iterator(arg, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) (run_file(*target, file) ? runs : failures)++;
    } else {
      (run_file(*target, arg) ? runs : failures)++;
    }
  }
  std::printf("%s: %d inputs run, %d unreadable\n", target->name, runs, failures);
  return failures == 0 && runs > 0 ? 0 : 1;
}
