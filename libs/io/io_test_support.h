/*
 * Writes and reads whole files in binary mode through the standard streams, so tests can compare
 * exact bytes without going through the classes they test.
 */
#pragma once
// Helpers shared by the tests of this folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/core/log_capture_test_support.h"
#include "platform/testing/temp_folder.h"

namespace orvan::testing_support {

using TempFolder = ::platform::test_support::TempFolder;

// Replaces any earlier contents, so a test can reuse one path for several cases.
inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace orvan::testing_support
