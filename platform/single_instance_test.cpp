#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace platform {
namespace {

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("single-instance-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (had_old_) ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  bool had_old_ = false;
  std::string old_;
};

TEST_F(SingleInstanceTest, SecondHolderIsRefusedAndReachesTheFirst) {
  SingleInstanceLock first;
  ASSERT_TRUE(first.Acquire("Product Mutex"));
  EXPECT_FALSE(first.AlreadyExisted());
  EXPECT_EQ(first.TakeRaiseRequests(), 0);

  SingleInstanceLock second;
  EXPECT_FALSE(second.Acquire("Product Mutex"));
  EXPECT_TRUE(second.AlreadyExisted());
  EXPECT_TRUE(second.NotifyHolder());
  EXPECT_TRUE(second.NotifyHolder());
  EXPECT_EQ(first.TakeRaiseRequests(), 2);
  EXPECT_EQ(first.TakeRaiseRequests(), 0);

  SingleInstanceLock other;
  EXPECT_TRUE(other.Acquire("Other Mutex"));  // another name is another instance

  first.Release();
  EXPECT_FALSE(second.NotifyHolder());  // nobody listens any more
  EXPECT_TRUE(second.Acquire("Product Mutex"));
}

TEST_F(SingleInstanceTest, OddAndLongNamesStayInsideTheFolder) {
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.Acquire("../" + std::string(300, 'x') + "/Mutex"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_LT(entry.path().filename().string().size(), 60u);
    ++files;
  }
  EXPECT_EQ(files, 2);  // the lock and the socket
  SingleInstanceLock again;
  EXPECT_FALSE(again.Acquire("../" + std::string(300, 'x') + "/Mutex"));
}

}  // namespace
}  // namespace platform
