#pragma once
// The fuzz targets that fuzz_replay knows, by name; the table is generated
// by the build from the project_fuzzer calls.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

struct ReplayTarget {
  const char* name;
  int (*test_one_input)(const std::uint8_t* data, std::size_t size);
  int (*initialize)(int* argc, char*** argv);  // null where the target has none
};

const std::vector<ReplayTarget>& replay_targets();

}  // namespace fuzzing
