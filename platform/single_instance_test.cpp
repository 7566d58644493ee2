#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

class SingleInstanceTest : public testing::Test {
 protected:
  SingleInstanceTest() : folder_("single-instance"), env_("XDG_RUNTIME_DIR", folder_.Path()) {}
  test_support::TempFolder folder_;
  test_support::ScopedEnv env_;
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
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    EXPECT_LT(entry.path().filename().string().size(), 60u);
    ++files;
  }
  EXPECT_EQ(files, 2);  // the lock and the socket
  SingleInstanceLock again;
  EXPECT_FALSE(again.Acquire("../" + std::string(300, 'x') + "/Mutex"));
}

// A runtime folder named for one process (a test's) is made when missing,
// for the user only, and two such folders never meet.
TEST_F(SingleInstanceTest, AMissingRuntimeFolderIsMadeForTheUserAlone) {
  const std::string own = folder_.Path() + "/one/runtime";
  SingleInstanceLock first;
  {
    test_support::ScopedEnv env("XDG_RUNTIME_DIR", own);
    ASSERT_TRUE(first.Acquire("Product Mutex"));
  }
  EXPECT_EQ(first.LockPath(), own + "/Product_Mutex.lock");
  const auto permissions = std::filesystem::status(own).permissions();
  EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  SingleInstanceLock second;
  EXPECT_TRUE(second.Acquire("Product Mutex"));  // the fixture's folder is another place
}

}  // namespace
}  // namespace platform
