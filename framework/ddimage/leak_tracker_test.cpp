/*
 * Checks the leak report by running a tracker in a scratch folder and reading back the file it
 * writes there. The fixture changes the current folder because the report's name is relative, and
 * changes it back afterwards.
 */
#include "framework/ddimage/leak_tracker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Quib {
namespace {

class LeakTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("leak_tracker_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The old folder is restored first, so that the process isn't standing in the folder being
    // removed.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static std::string Report() {
    std::ifstream in("mem_leaks.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path old_, dir_;
};

TEST_F(LeakTrackerTest, EmptyReport) {
  LeakTracker tracker;
  testing::internal::CaptureStderr();
  tracker.WriteReport();
  const std::string debug = testing::internal::GetCapturedStderr();
  const std::string text = Report();
  ASSERT_EQ(text.rfind("Memory Leak Report for ", 0), 0u);
  // asctime: 24 characters and a line feed, then the line feed of the header.
  const size_t header = std::string("Memory Leak Report for ").size() + 25 + 1;
  EXPECT_EQ(text.substr(header), std::string(59, '-') + "\nTotal Unfreed: 0 bytes (0KB)\n\n");
  // The debugger output begins with an extra line feed that the file doesn't have.
  EXPECT_EQ(debug.rfind("\nMemory Leak Report for ", 0), 0u);
}

TEST_F(LeakTrackerTest, LinesInAddressOrderWithTotal) {
  LeakTracker tracker;
  tracker.Add(0x2000, "b.cpp", 7, 3000);
  tracker.Add(0x1000, "a.cpp", 12, 1);
  tracker.Add(0x3000, "c.cpp", 1, 5);
  // A removed block must show up neither in the lines nor in the total.
  tracker.Remove(0x3000);
  testing::internal::CaptureStderr();
  tracker.WriteReport();
  testing::internal::GetCapturedStderr();
  const std::string text = Report();
  const size_t body = text.find("\n\n") + 2;
  // The total is 1 + 3000 = 3001, and 3001 / 1024 gives 2.
  EXPECT_EQ(text.substr(body), "a.cpp(12) : Leak 1 byte\nb.cpp(7) : Leak 3000 bytes\n" +
                                   std::string(59, '-') + "\nTotal Unfreed: 3001 bytes (2KB)\n\n");
}

TEST_F(LeakTrackerTest, InactiveWritesNothing) {
  LeakTracker tracker;
  tracker.active = false;
  tracker.WriteReport();
  EXPECT_FALSE(std::filesystem::exists("mem_leaks.txt"));
}

}  // namespace
}  // namespace Quib
